// The real binary making the master list of a board, packing it with the
// host's zip or arj or with a PKZIP.EXE or ARJ.EXE found on PATH, and
// entering both files in the master-list area's listing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const char kDescription[] = "Every file on this board";

// Two areas; the second receives the master list.  Its listing still holds
// the entries an earlier run made.  Area 1 has a description of three
// lines joined with 02h.
BoardDescription MasterBoard(const std::string& archiver_line,
                             const std::string& archive = "ALLFILES.ZIP") {
  BoardDescription board;
  board.config_lines = {"Test Board",
                        "Test Sysop",
                        "N",
                        "C:\\SF\\",
                        "N",
                        "Y 2",
                        "ALLFILES.TXT",
                        archiver_line,
                        "Y 1",
                        "N 1",
                        "N 1",
                        kDescription,
                        "",
                        "",
                        "",
                        "N"};
  board.node.text_dir = "C:\\SF\\TEXT\\";
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  FileAreaDescription uploads;
  uploads.name = "Uploads";
  uploads.directory = "C:\\FILES\\UPLOADS\\";
  uploads.listing_lines = {"NEW.ZIP         1,234  03-01-96  A new file\x02"
                           "with a second line\x02"
                           "and a third",
                           "TOOLS.ARJ      56,789  03-02-96  Some tools"};
  uploads.files = {{"NEW.ZIP", 1234}, {"TOOLS.ARJ", 56789}};
  FileAreaDescription master;
  master.name = "Master Lists";
  master.directory = "C:\\FILES\\MASTER\\";
  master.listing_lines = {
      "NEWFILES.TXT    4,096  03-04-96  Files new this week",
      "ALLFILES.TXT  201,113  02-01-96  Every file on the board",
      archive + "   61,520  02-01-96  Every file on the board"};
  master.files = {{"NEWFILES.TXT", 4096}};
  board.areas = {uploads, master};
  return board;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The listing's size form: a "," before the last three digits and at least
// one digit before it ("0,012", "30,356").
std::string ListingSize(int64_t size) {
  std::string digits = std::to_string(size);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits.substr(0, digits.size() - 3) + "," +
         digits.substr(digits.size() - 3);
}

std::string Grouped(int64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto two_digits = [](int n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) +
           static_cast<char>('0' + n % 10);
  };
  return two_digits(local.tm_mon + 1) + "-" + two_digits(local.tm_mday) + "-" +
         two_digits(local.tm_year % 100);
}

// The entry line the listing gets for a file: name in columns 1-13, size
// right-aligned in 14-21, date in 24-31, description from 34.
std::string EntryLine(const std::string& name, int64_t size,
                      const std::string& date) {
  std::string line = name;
  line.resize(13, ' ');
  std::string size_text = ListingSize(size);
  line += std::string(8 - size_text.size(), ' ') + size_text;
  return line + "  " + date + "  " + kDescription;
}

// Where Debian installed one of its tools; empty when it is not installed.
std::string HostTool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A board in a scratch directory, run with a PATH that holds only the
// directory host-bin/ of that scratch tree: the tools a test links or puts
// there, and nothing else of the host's.
class BoardRun {
 public:
  explicit BoardRun(const BoardDescription& board) : board_(board) {
    std::string error;
    built_ = BuildBoard(board_, root_.path(), &error);
    EXPECT_TRUE(built_) << error;
    fs::create_directories(bin_dir());
  }

  bool built() const { return built_; }
  const std::string& root() const { return root_.path(); }
  std::string bin_dir() const { return root_.path() + "/host-bin"; }
  std::string master_dir() const {
    return BoardHostPath(board_, root_.path(), "C:\\FILES\\MASTER\\");
  }
  std::string master_file(const std::string& name) const {
    return master_dir() + "/" + name;
  }

  // Makes Debian's `tool` reachable on the controlled PATH.
  bool ProvideHostTool(const std::string& tool) {
    std::string path = HostTool(tool);
    EXPECT_FALSE(path.empty())
        << tool << " is not installed (scripts/install-missing.sh)";
    if (path.empty()) return false;
    fs::create_symlink(path, bin_dir() + "/" + tool);
    return true;
  }

  // Puts an executable shell script on the controlled PATH.
  void ProvideScript(const std::string& name, const std::string& body) {
    std::string path = bin_dir() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }

  ProgramOutput Run() {
    std::vector<std::string> env = DriveEnvironment(board_, root_.path());
    env.push_back("PATH=" + bin_dir());
    return RunProgram(VANTREL_BINARY, {root_.path() + "/VANTREL.CFG"}, env,
                      root_.path());
  }

 private:
  ScratchDirectory root_;
  BoardDescription board_;
  bool built_ = false;
};

// Runs a host tool outside the program, for checking its results.
ProgramOutput Tool(const std::string& tool,
                   const std::vector<std::string>& args,
                   const std::string& dir = "") {
  return RunProgram(HostTool(tool), args, {}, dir);
}

// What an old archive the run finds is like.
enum class OldArchive { kHoldingAnotherFile, kDamaged, kEmpty };

// A real archive of the master list, made by the host's zip or arj over an
// old archive that held another file, or over one that is damaged or
// empty: it tests clean and holds exactly the new list, under its bare
// name.  The listing gets both entries in place of the old ones and its
// header counts them, standard error says which archiver ran, and nothing
// of the archiver's work is left beside the archive.
TEST(MasterListRunTest, HostArchiverPacksTheListAndBothAreEntered) {
  struct Case {
    const char* line8;
    const char* archive;
    const char* packer;
    const char* checker;            // tests and extracts
    std::vector<std::string> pack;  // packs a file under its bare name
    std::vector<std::string> test;
    std::vector<std::string> extract;
  } cases[] = {
      {"Z", "ALLFILES.ZIP", "zip", "unzip", {"-q", "-j"}, {"-t"}, {"-q"}},
      {"A",
       "ALLFILES.ARJ",
       "arj",
       "arj",
       {"a", "-e", "-y"},
       {"t"},
       {"e", "-y"}},
  };
  for (const Case& c : cases)
    for (OldArchive old : {OldArchive::kHoldingAnotherFile,
                           OldArchive::kDamaged, OldArchive::kEmpty}) {
      SCOPED_TRACE(std::string(c.packer) + " over old archive kind " +
                   std::to_string(static_cast<int>(old)));
      BoardRun board(MasterBoard(c.line8, c.archive));
      ASSERT_TRUE(board.built());
      ASSERT_TRUE(board.ProvideHostTool(c.packer));
      const std::string archive = board.master_file(c.archive);
      if (old == OldArchive::kHoldingAnotherFile) {
        const std::string old_file = board.root() + "/OLD.TXT";
        std::ofstream(old_file) << "an older list\r\n";
        std::vector<std::string> pack = c.pack;
        pack.insert(pack.end(), {archive, old_file});
        ASSERT_EQ(0, Tool(c.packer, pack).exit_code);
      } else {
        // Cut off by a full disk, say: the tools refuse to update it.
        std::ofstream(archive, std::ios::binary)
            << (old == OldArchive::kDamaged ? "PK\x03\x04 cut off here" : "");
      }
      const std::vector<std::string> names_before = NamesIn(board.master_dir());

      const std::string before = TodayText();
      ProgramOutput run = board.Run();
      const std::string after = TodayText();
      ASSERT_EQ(0, run.exit_code) << run.err;
      EXPECT_EQ("vantrel: archiver " + std::string(c.packer) + " (" +
                    board.bin_dir() + "/" + c.packer +
                    ") exited with status 0\n",
                run.err);

      const std::string list = ReadWholeFile(board.master_file("ALLFILES.TXT"));
      ASSERT_FALSE(list.empty());
      std::vector<std::string> test = c.test;
      test.push_back(archive);
      ProgramOutput tested = Tool(c.checker, test);
      EXPECT_EQ(0, tested.exit_code) << tested.out << tested.err;

      ScratchDirectory extracted;
      std::vector<std::string> extract = c.extract;
      extract.push_back(archive);
      ProgramOutput unpacked = Tool(c.checker, extract, extracted.path());
      ASSERT_EQ(0, unpacked.exit_code) << unpacked.out << unpacked.err;
      EXPECT_EQ(std::vector<std::string>{"ALLFILES.TXT " +
                                         std::to_string(list.size())},
                TreeListing(extracted.path()));
      EXPECT_EQ(list, ReadWholeFile(extracted.path() + "/ALLFILES.TXT"));

      const int64_t list_size = static_cast<int64_t>(list.size());
      const int64_t archive_size = static_cast<int64_t>(fs::file_size(archive));
      const std::string listing_text =
          ReadWholeFile(board.master_file("SFFILES.BBS"));
      std::vector<std::string> listing = CrlfLines(listing_text);
      // A run across midnight may have taken either date.
      const std::string date =
          HasLine(listing, EntryLine("ALLFILES.TXT", list_size, before))
              ? before
              : after;
      ASSERT_GE(listing.size(), 3u);
      EXPECT_EQ((std::vector<std::string>{
                    "NEWFILES.TXT    4,096  03-04-96  Files new this week",
                    EntryLine("ALLFILES.TXT", list_size, date),
                    EntryLine(c.archive, archive_size, date),
                }),
                std::vector<std::string>(listing.end() - 3, listing.end()));
      EXPECT_NE(std::string::npos, listing_text.find(" Total Files: 3 "))
          << listing_text;
      EXPECT_NE(
          std::string::npos,
          listing_text.find(
              "Total Bytes: " + Grouped(4096 + list_size + archive_size) + " "))
          << listing_text;
      // The list, the archive and the listing's backup; nothing else.
      std::vector<std::string> names = names_before;
      names.insert(names.end(), {"ALLFILES.TXT", "SFFILES.BAK"});
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, NamesIn(board.master_dir()));
    }
}

// A host archiver that fails (a stub called zip that writes part of an
// archive and exits with 3, as zip does for a damaged archive): the old
// archive stays as it was and gets no entry tonight, the failure is
// reported after the archiver's own line, nothing of the attempt is left
// (nor the work directory a killed run left), and the completed run ends
// with 101.
TEST(MasterListRunTest, FailingHostArchiverLeavesTheOldArchiveUnentered) {
  BoardRun board(MasterBoard("Z"));
  ASSERT_TRUE(board.built());
  board.ProvideScript("zip", "printf 'PK partial' >\"$4\"\nexit 3\n");
  const std::string archive = board.master_file("ALLFILES.ZIP");
  std::ofstream(archive, std::ios::binary) << "PK\x03\x04 an old archive";
  const std::string leftover =
      board.master_file(".ALLFILES.ZIP.vantrel-Q1w2E3");
  fs::create_directories(leftover + "/deeper");
  std::ofstream(leftover + "/ALLFILES.ZIP") << "from a killed run";
  std::vector<std::string> names = NamesIn(board.master_dir());
  names.erase(
      std::find(names.begin(), names.end(), ".ALLFILES.ZIP.vantrel-Q1w2E3"));

  ProgramOutput run = board.Run();
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(
      "vantrel: archiver zip (" + board.bin_dir() +
          "/zip) exited with status 3\n"
          "vantrel: Compression Type Error..... C:\\FILES\\MASTER\\ALLFILES.ZIP Not Made\n",
      run.err);
  EXPECT_EQ("PK\x03\x04 an old archive", ReadWholeFile(archive));
  names.insert(names.end(), {"ALLFILES.TXT", "SFFILES.BAK"});
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, NamesIn(board.master_dir()));

  const std::string listing_text =
      ReadWholeFile(board.master_file("SFFILES.BBS"));
  std::vector<std::string> listing = CrlfLines(listing_text);
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ("NEWFILES.TXT    4,096  03-04-96  Files new this week",
            listing[listing.size() - 2]);
  EXPECT_EQ(0u, listing.back().rfind("ALLFILES.TXT ", 0)) << listing.back();
  EXPECT_EQ(std::string::npos, listing_text.find("ALLFILES.ZIP"))
      << listing_text;
  EXPECT_NE(std::string::npos, listing_text.find(" Total Files: 2 "))
      << listing_text;
}

// A PKZIP.EXE or ARJ.EXE on PATH (any letter case) is run rather than the
// host's tools, with the board's command tail split at blanks.  It made no
// archive here, so only the master list is entered.
TEST(MasterListRunTest, DosArchiverOnPathGetsTheTailSplitAtBlanks) {
  struct Case {
    const char* line8;
    const char* program;
    const char* script;
    int status;
    std::vector<std::string> arguments;
  } cases[] = {
      {"Z -ex -k",
       "PKZIP.EXE",
       "pkzip.exe",
       0,
       {"C:\\FILES\\MASTER\\ALLFILES.ZIP", "-ex", "-k",
        "C:\\FILES\\MASTER\\ALLFILES.TXT", "<E:\\COMMENT.FIL"}},
      {"a -jm",
       "ARJ.EXE",
       "Arj.Exe",
       3,
       {"a", "C:\\FILES\\MASTER\\ALLFILES.ARJ", "-jm",
        "C:\\FILES\\MASTER\\ALLFILES.TXT", "<E:\\COMMENT.FIL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    BoardRun board(MasterBoard(c.line8));
    ASSERT_TRUE(board.built());
    ASSERT_TRUE(board.ProvideHostTool("zip"));
    ASSERT_TRUE(board.ProvideHostTool("arj"));
    const std::string record = board.root() + "/argv.txt";
    board.ProvideScript(
        c.script, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" +
                      record + "'\nexit " + std::to_string(c.status) + "\n");

    ProgramOutput run = board.Run();
    ASSERT_EQ(0, run.exit_code) << run.err;
    std::string expected;
    for (const std::string& a : c.arguments) expected += a + "\n";
    EXPECT_EQ(expected, ReadWholeFile(record));
    EXPECT_EQ("vantrel: archiver " + std::string(c.program) + " (" +
                  board.bin_dir() + "/" + c.script + ") exited with status " +
                  std::to_string(c.status) + "\n",
              run.err);

    std::vector<std::string> listing =
        CrlfLines(ReadWholeFile(board.master_file("SFFILES.BBS")));
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(0u, listing.back().rfind("ALLFILES.TXT ", 0)) << listing.back();
  }
}

// A DOS archiver may store its archive under a name of another letter
// case; the entry is made for it all the same, with its real size.
TEST(MasterListRunTest, ArchiveWrittenInAnotherCaseIsEntered) {
  BoardRun board(MasterBoard("Z"));
  ASSERT_TRUE(board.built());
  const std::string archive = board.master_dir() + "/allfiles.zip";
  board.ProvideScript("PKZIP.EXE", "printf 'PK-archive' >'" + archive + "'\n");

  ProgramOutput run = board.Run();
  ASSERT_EQ(0, run.exit_code) << run.err;
  std::vector<std::string> listing =
      CrlfLines(ReadWholeFile(board.master_file("SFFILES.BBS")));
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(0u, listing[listing.size() - 2].rfind("ALLFILES.TXT ", 0));
  EXPECT_EQ(0u, listing.back().rfind("ALLFILES.ZIP    0,010  ", 0))
      << listing.back();
}

// With line 9 "N" the master list holds its five top lines and the listing
// lines, joined description lines unfolded, and no area blocks.
TEST(MasterListRunTest, WithoutHeadersTheListHasNoAreaBlocks) {
  BoardDescription description = MasterBoard("Z");
  description.config_lines[8] = "N";
  BoardRun board(description);
  ASSERT_TRUE(board.built());
  ASSERT_TRUE(board.ProvideHostTool("zip"));
  ProgramOutput run = board.Run();
  ASSERT_EQ(0, run.exit_code) << run.err;

  const std::string list = ReadWholeFile(board.master_file("ALLFILES.TXT"));
  std::vector<std::string> lines = CrlfLines(list);
  ASSERT_EQ(12u, lines.size()) << list;
  auto centred = [](const std::string& line) {
    size_t first = line.find_first_not_of('-'),
           last = line.find_last_not_of('-');
    return line.size() == 77 && first != std::string::npos && first > 0 &&
                   last + 1 < line.size()
               ? line.substr(first, last - first + 1)
               : "not centred: " + line;
  };
  EXPECT_EQ("", lines[0]);
  EXPECT_EQ("Test Board", centred(lines[1]));
  EXPECT_EQ("Sysop: Test Sysop", centred(lines[2]));
  EXPECT_EQ(0u, centred(lines[3]).rfind("Vantrel Ver 1.14a", 0)) << lines[3];
  EXPECT_EQ("", lines[4]);
  const std::string indent(33, ' ');
  EXPECT_EQ((std::vector<std::string>{
                "NEW.ZIP         1,234  03-01-96  A new file",
                indent + "with a second line",
                indent + "and a third",
                "TOOLS.ARJ      56,789  03-02-96  Some tools",
                "NEWFILES.TXT    4,096  03-04-96  Files new this week",
                "ALLFILES.TXT  201,113  02-01-96  Every file on the board",
                "ALLFILES.ZIP   61,520  02-01-96  Every file on the board",
            }),
            std::vector<std::string>(lines.begin() + 5, lines.end()));
}

}  // namespace
}  // namespace vantrel
