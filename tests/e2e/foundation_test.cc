// The real binary on boards written by the builder: the command line, the
// fatal errors of the configuration and the node record with their exit
// codes, and a complete run on the sample board.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A board that passes the configuration and the node record, and switches
// everything else off.
BoardDescription SmallBoard() {
  BoardDescription board = BoardWithConfig(
      {"Test Board", "Test Sysop", "N", "C:\\SF\\", "N", "N 0", "ALLFILES.TXT",
       "Z", "N", "N 1", "N 1", "", "", "", "", "N"});
  FileAreaDescription area;
  area.name = "Uploads";
  area.directory = "C:\\FILES\\UPLOADS\\";
  area.listing_lines = {"NEW.ZIP        0,004  03-01-96  A new file"};
  area.files = {{"NEW.ZIP", 4}};
  board.areas.push_back(area);
  return board;
}

ProgramOutput RunOnBoard(const BoardDescription& board, const std::string& root,
                         const std::vector<std::string>& arguments) {
  return RunProgram(VANTREL_BINARY, arguments, DriveEnvironment(board, root),
                    root);
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLineTest, HelpAndVersionExitZero) {
  ProgramOutput help = RunProgram(VANTREL_BINARY, {"--help"}, {});
  EXPECT_EQ(0, help.exit_code);
  EXPECT_EQ(0u, help.out.find("Usage: vantrel [--log FILE] [--add-new] "
                              "[--join-continuations] [WEB]"));
  EXPECT_NE(std::string::npos, help.out.find("VANTREL_DRIVE_"));
  // A summary for one screen; the prose is in the man page.
  EXPECT_LE(LineCount(help.out), 45u);
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 79u) << line;
  const std::string last =
      "See vantrel(1) for the listing rules, root runs and signals, and\n"
      "vantrel-json.md (share/doc/vantrel) for the JSON documents' keys.\n";
  EXPECT_EQ(help.out.size() - last.size(), help.out.rfind(last));

  ProgramOutput version = RunProgram(VANTREL_BINARY, {"--version"}, {});
  EXPECT_EQ(0, version.exit_code);
  EXPECT_EQ("Vantrel Ver 1.14a\n", version.out);
}

TEST(CommandLineTest, NoArgumentsEndsWithOneErrorLine) {
  ProgramOutput run = RunProgram(VANTREL_BINARY, {}, {});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(1u, LineCount(run.err)) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("No Config File Specified on CmdLine"));
  EXPECT_NE(std::string::npos, run.err.find("Program Terminated...."));
  EXPECT_EQ("", run.out);
}

// Each fatal error ends the run with its own line on standard error and
// exit code 1, and leaves the board exactly as it was.
TEST(FatalErrorTest, EndsWithItsMessageAndLeavesTheBoardAlone) {
  struct Case {
    const char* name;
    std::function<void(BoardDescription*)> change;
    const char* config;  // the command-line word
    const char* message;
  } cases[] = {
      {"missing config", [](BoardDescription*) {}, "NOSUCH.CFG",
       "Config File Not Found..."},
      {"line 6 without a number",
       [](BoardDescription* b) { b->config_lines[5] = "Y"; }, "VANTREL.CFG",
       "Error in line 6"},
      {"missing SFNode.Dat",
       [](BoardDescription* b) { b->node.present = false; }, "VANTREL.CFG",
       "Error Resetting SFNode.Dat"},
  };
  // A master list named like its archive, or like the listing it is
  // entered in or its backup, would destroy that file.
  const char* const kLine7Cases[][2] = {
      {"ALLFILES.ZIP", "Z"},     {"allfiles.zip", "z"}, {"AllFiles.Arj", "A"},
      {"allfiles.arj", "a -jm"}, {"SFFILES.BBS", "Z"},  {"sffiles.bak", "A"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const auto& names : kLine7Cases) {
    const std::string line7 = names[0], line8 = names[1];
    all.push_back({names[0],
                   [line7, line8](BoardDescription* b) {
                     b->config_lines[5] = "Y 1";
                     b->config_lines[6] = line7;
                     b->config_lines[7] = line8;
                   },
                   "VANTREL.CFG", "Error With Config File... Error in Line 7"});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    BoardDescription board = SmallBoard();
    c.change(&board);
    ScratchDirectory root;
    std::string error;
    ASSERT_TRUE(BuildBoard(board, root.path(), &error)) << error;
    std::vector<std::string> before = TreeListing(root.path());

    ProgramOutput run =
        RunOnBoard(board, root.path(), {root.path() + "/" + c.config});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(1u, LineCount(run.err)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Program Terminated...."))
        << run.err;
    EXPECT_EQ(before, TreeListing(root.path()));
  }
}

void ExpectCompleteRun(const ProgramOutput& run) {
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("Program Terminated")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("runtime error")) << run.err;
}

// The two board trees hold the same files with the same bytes, but for
// the configuration.
void ExpectSameFiles(const std::string& expected, const std::string& actual) {
  std::vector<std::string> expected_tree = TreeListing(expected);
  std::vector<std::string> actual_tree = TreeListing(actual);
  ASSERT_EQ(expected_tree.size(), actual_tree.size());
  for (size_t i = 0; i < expected_tree.size(); ++i) {
    std::string name = expected_tree[i].substr(0, expected_tree[i].rfind(' '));
    if (name == "VANTREL.CFG") continue;
    EXPECT_EQ(expected_tree[i], actual_tree[i]);
    // Archives hold the time their contents were written.
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    if (ext == ".ZIP" || ext == ".ARJ") continue;
    EXPECT_EQ(ReadWholeFile(expected + "/" + name),
              ReadWholeFile(actual + "/" + name))
        << name;
  }
}

TEST(SampleBoardTest, RunsToTheEnd) {
  BoardDescription board = SampleBoard();
  ScratchDirectory root;
  std::string error;
  ASSERT_TRUE(BuildBoard(board, root.path(), &error)) << error;
  ExpectCompleteRun(
      RunOnBoard(board, root.path(), {root.path() + "/VANTREL.CFG"}));
}

// examples/vantrel.cfg, the annotated configuration, says the same as the
// sample board's own: a run with either gives the same files.
TEST(SampleBoardTest, AnnotatedConfigurationGivesTheSameRun) {
  BoardDescription board = SampleBoard();
  ScratchDirectory plain, annotated;
  std::string error;
  ASSERT_TRUE(BuildBoard(board, plain.path(), &error)) << error;
  ASSERT_TRUE(BuildBoard(board, annotated.path(), &error)) << error;
  fs::copy_file(std::string(VANTREL_SOURCE_DIR) + "/examples/vantrel.cfg",
                annotated.path() + "/VANTREL.CFG",
                fs::copy_options::overwrite_existing);

  ExpectCompleteRun(
      RunOnBoard(board, plain.path(), {plain.path() + "/VANTREL.CFG"}));
  ExpectCompleteRun(
      RunOnBoard(board, annotated.path(), {annotated.path() + "/VANTREL.CFG"}));
  ExpectSameFiles(plain.path(), annotated.path());
}

// With the file layer's helper threads switched off a run writes the same
// bytes: the listings put in place on the main thread, the record, the
// pages and the JSON document made from them.
TEST(SampleBoardTest, HelperThreadsOffGiveTheSameRun) {
  BoardDescription board = SampleBoard();
  for (bool outputs : {false, true}) {
    SCOPED_TRACE(outputs ? "with --log --html --json" : "plain");
    ScratchDirectory threads, alone;
    std::string error;
    ASSERT_TRUE(BuildBoard(board, threads.path(), &error)) << error;
    ASSERT_TRUE(BuildBoard(board, alone.path(), &error)) << error;
    auto arguments = [outputs](const std::string& root) {
      std::vector<std::string> words;
      if (outputs)
        words = {"--log",  root + "/OUT/run.log",
                 "--html", root + "/OUT/site",
                 "--json", root + "/OUT/board.json"};
      words.push_back(root + "/VANTREL.CFG");
      return words;
    };
    fs::create_directories(threads.path() + "/OUT");
    fs::create_directories(alone.path() + "/OUT");
    ProgramOutput with =
        RunOnBoard(board, threads.path(), arguments(threads.path()));
    std::vector<std::string> environment =
        DriveEnvironment(board, alone.path());
    environment.push_back("VANTREL_HELPER_THREADS=0");
    ProgramOutput without = RunProgram(VANTREL_BINARY, arguments(alone.path()),
                                       environment, alone.path());
    ExpectCompleteRun(with);
    ExpectCompleteRun(without);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    if (outputs) {
      // The log's first line is the run's time and board.
      auto body = [](const std::string& path) {
        const std::string log = ReadWholeFile(path);
        return log.substr(std::min(log.size(), log.find('\n')));
      };
      const std::string log = body(threads.path() + "/OUT/run.log");
      EXPECT_NE(std::string::npos, log.find("area 1 "));
      EXPECT_EQ(log, body(alone.path() + "/OUT/run.log"));
      fs::remove(threads.path() + "/OUT/run.log");
      fs::remove(alone.path() + "/OUT/run.log");
    }
    ExpectSameFiles(threads.path(), alone.path());
  }
}

}  // namespace
}  // namespace vantrel
