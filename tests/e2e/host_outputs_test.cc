// The real binary's outputs outside the board (--json, --log, --html):
// only plain files are written, never through another account's link,
// never into the board, and board bytes in error lines come out as text.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

ProgramOutput RunWith(const BuiltBoard& board, std::vector<std::string> words,
                      std::vector<std::string> environment = {}) {
  for (const std::string& word : board.Arguments()) words.push_back(word);
  std::vector<std::string> env = board.Environment();
  env.insert(env.end(), environment.begin(), environment.end());
  RunOptions options;
  options.working_dir = board.root();
  options.time_limit_seconds = 30;
  return RunProgram(VANTREL_BINARY, words, env, options);
}

std::string KindOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISDIR(st.st_mode)) return "directory";
  return S_ISREG(st.st_mode) ? "file" : "other";
}

void Symlink(const std::string& target, const std::string& link, int owner) {
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str())) << link;
  if (owner >= 0) {
    ASSERT_EQ(0, ::lchown(link.c_str(), owner, owner)) << link;
  }
}

// What is at an output's name and is not a plain file of the caller's is
// refused with one line and exit code 1 before the board is touched:
// never replaced, never waited on.  The caller's own link is followed and
// stays a link.  Rows with another account's link run as root only.
TEST(HostOutputsTest, OnlyPlainFilesAndTheCallersOwnLinksAreWritten) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ScratchDirectory out;
  const std::string o = out.path();
  ASSERT_EQ(0, ::mkfifo((o + "/fifo").c_str(), 0644));
  std::ofstream(o + "/target") << "kept\n";
  std::ofstream(o + "/mine-target") << "";
  fs::create_directory(o + "/real");
  Symlink(o + "/mine-target", o + "/mine", -1);
  const bool root = ::geteuid() == 0;
  if (root) {
    Symlink(o + "/target", o + "/others", 65534);
    Symlink(o + "/real", o + "/others-dir", 65534);
  }
  const std::string not_regular = ": not a regular file";
  const std::string others_link = ": a link another account owns";
  struct Case {
    std::string option, path;
    bool needs_root;
    int exit_code;
    std::string message;  // the line, after "vantrel: "
  } cases[] = {
      {"--json", "/dev/null", false, 1, "cannot write /dev/null" + not_regular},
      {"--log", "/dev/null", false, 1,
       "the log /dev/null cannot be opened for appending" + not_regular},
      {"--json", o + "/fifo", false, 1,
       "cannot write " + o + "/fifo" + not_regular},
      {"--log", o + "/fifo", false, 1,
       "the log " + o + "/fifo cannot be opened for appending" + not_regular},
      {"--json", o + "/others", true, 1,
       "cannot write " + o + "/others" + others_link},
      {"--log", o + "/others", true, 1,
       "the log " + o + "/others cannot be opened for appending" + others_link},
      {"--log", o + "/others-dir/run.log", true, 1,
       "the log " + o + "/others-dir/run.log cannot be opened for appending" +
           others_link},
      {"--json", o + "/mine", false, 0, ""},
      {"--log", o + "/mine", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    if (c.needs_root && !root) continue;
    const std::string kind = KindOf(c.path);
    const BoardTree before = ReadBoardTree(board.root());
    ProgramOutput run = RunWith(board, {c.option, c.path});
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    EXPECT_EQ(kind, KindOf(c.path));
    if (c.exit_code != 0) {
      EXPECT_EQ("vantrel: " + c.message + "\n", run.err);
      EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
    }
  }
  EXPECT_EQ("kept\n", ReadWholeFile(o + "/target"));
  EXPECT_FALSE(fs::exists(o + "/real/run.log"));
  // The own link led to the file: the JSON replaced it, the log followed.
  const std::string mine = ReadWholeFile(o + "/mine-target");
  EXPECT_EQ(0u, mine.find("{\"board\":")) << mine.substr(0, 80);
  EXPECT_NE(std::string::npos, mine.find("\nvantrel run ")) << mine.size();
}

// Something at a page's name that is not a plain file stops the site with
// one line; the run goes on to the end and exits with 101.
TEST(HostOutputsTest, APipeAtAPageNameStopsTheSite) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ScratchDirectory out;
  const std::string site = out.path() + "/site";
  fs::create_directory(site);
  ASSERT_EQ(0, ::mkfifo((site + "/area-1.html").c_str(), 0644));
  ProgramOutput run = RunWith(board, {"--html", site});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(1u, Occurrences(run.err, "vantrel: cannot write " + site +
                                         "/area-1.html: not a regular file\n"))
      << run.err;
  EXPECT_EQ("fifo", KindOf(site + "/area-1.html"));
  EXPECT_FALSE(fs::exists(site + "/index.html"));
  EXPECT_NE(std::string::npos,
            board.Read("C:\\FILES\\MASTER\\SFFILES.BBS").find(kCredit));
}

// An output in the board is a usage error, found as the kernel resolves
// the path (".." after a link is the target's parent), for the
// configuration file and the message-pointer directory too, and for the
// log; the refused file is never created.
TEST(HostOutputsTest, OutputsInTheBoardAreRefusedAndNeverCreated) {
  BoardDescription description = SampleBoard();
  description.node.msg_ptr_dir = "C:\\MSGS\\";
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  const std::string area = board.Host("C:\\FILES\\DOORS\\");
  fs::create_directory(area + "/SUB");
  ScratchDirectory out;
  Symlink(area + "/SUB", out.path() + "/LINK", -1);
  const std::string config = board.Host("C:\\VANTREL.CFG");
  struct Case {
    std::string option, path, created;  // `created`: must not appear
  } cases[] = {
      // A caller's download, kept byte for byte.
      {"--json", out.path() + "/LINK/../1LINE14B.ZIP", ""},
      {"--json", out.path() + "/LINK/../NEW.JSN", area + "/NEW.JSN"},
      {"--log", out.path() + "/LINK/../RUN.LOG", area + "/RUN.LOG"},
      {"--json", config, ""},
      {"--log", config, ""},
      {"--log", board.Host("C:\\MSGS\\") + "/run.log",
       board.Host("C:\\MSGS\\") + "/run.log"},
      {"--html", board.Host("C:\\SF\\") + "/site",
       board.Host("C:\\SF\\") + "/site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    const BoardTree before = ReadBoardTree(board.root());
    ProgramOutput run = RunWith(board, {c.option, c.path});
    EXPECT_EQ(64, run.exit_code);
    EXPECT_EQ(0u, run.err.find("vantrel: " + c.path)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("; usage: ")) << run.err;
    EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;
    EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
    if (!c.created.empty()) {
      EXPECT_FALSE(fs::exists(c.created));
    }
  }
}

// "--json -" writes the document to standard output, and nothing else
// goes there.
TEST(HostOutputsTest, JsonOnStandardOutput) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::vector<std::string> before = TreeListing(board.root());
  ProgramOutput run = RunWith(board, {"--json", "-"});
  EXPECT_EQ(0, run.exit_code) << run.err;
  nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run.out.substr(0, 200);
  EXPECT_EQ("The Vantrel Sample Board", document["board"]);
  EXPECT_FALSE(document["areas"].empty());
  EXPECT_FALSE(fs::exists(board.root() + "/-"));
}

// Board bytes in an error line: CP437 shown as UTF-8 in a UTF-8 locale,
// as \xNN otherwise; a control byte is never written raw.
TEST(HostOutputsTest, BoardBytesInErrorLinesAreText) {
  BoardDescription description = SampleBoard();
  FileAreaDescription odd = Area("Odd", "C:\\FILES\\Caf\x82\x1b[2J\x07\\");
  odd.has_listing = false;
  description.areas.push_back(odd);
  // A listing that is a named pipe: the file layer's notice names it.
  FileAreaDescription pipe = Area("Pipe", "C:\\FILES\\P\x1b]0;t\x07\\");
  pipe.has_listing = false;
  description.areas.push_back(pipe);
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  const std::string pipe_dir = board.Host(pipe.directory);
  fs::create_directories(pipe_dir);
  ASSERT_EQ(0, ::mkfifo((pipe_dir + "/SFFILES.BBS").c_str(), 0644));
  struct Case {
    std::string locale, shown;
  } cases[] = {
      {"LANG=C.UTF-8", "Caf\xC3\xA9\\x1B[2J\\x07"},
      {"LC_ALL=C", "Caf\\x82\\x1B[2J\\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ProgramOutput run = RunWith(board, {}, {c.locale});
    EXPECT_NE(std::string::npos, run.err.find("C:\\FILES\\" + c.shown))
        << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("C:\\FILES\\P\\x1B]0;t\\x07\\SFFILES.BBS is"))
        << run.err;
    for (char ch : run.err)
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20)
          << run.err;
  }
}

}  // namespace
}  // namespace vantrel
