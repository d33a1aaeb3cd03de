// The real binary on a board that appends records and rewrites pointer
// files while the run reads them: the run visits what the board added and
// counts what the board wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/run_context.h"
#include "e2e/fault_helpers.h"
#include "files/real_disk_interface.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"
#include "host/real_process.h"
#include "host/screen.h"
#include "run/driver.h"
#include "support/clock.h"
#include "support/format.h"

namespace vantrel {
namespace {

using namespace fault_tests;

namespace fs = std::filesystem;

// A board for the tests in which the board adds conferences and areas
// while the run reads: a conference for each of the message counts in
// `messages`, and `areas` file areas, of which area 1 holds the master list
// (so that it is found before anything is added).  Every conference and
// area is of level 0, in both lists.
BoardDescription WorkBoard(const std::vector<int>& messages, int areas) {
  BoardDescription board = FaultBoard(static_cast<int>(messages.size()), 0);
  SetLine(&board, kMasterListLine, "Y 1");
  for (size_t c = 0; c < messages.size(); ++c)
    board.conferences[c].message_count = messages[c];
  board.areas.clear();
  board.areas.push_back(
      Area("Master Lists", kMasterDir,
           {Entry("README.TXT", "0,100", "03-01-96  Read me")}));
  for (int a = 2; a <= areas; ++a) {
    FileAreaDescription area =
        Area(AreaKey(a), AreaDir(a),
             {Entry("F" + TwoDigits(a) + ".ZIP", "1,000",
                    "03-01-96  The file of area " + TwoDigits(a)),
              "\x02"
              "and its second line"});
    board.areas.push_back(area);
  }
  return board;
}

// The file layer of a run on a board that is at work: when the run first
// opens one of the given board paths for reading, another process (a
// shell script) changes the board's files while the run holds that file
// open, and the run goes on once it is done.  Everything else goes to the
// host's own file layer unchanged, and the hints go straight to it
// (hints()).  Of the host's tools it hands on the host paths, the work
// directory and the word of files changed; it takes no lock and names no
// drive.
class BoardAtWorkDisk : public DiskInterface, public HostTools {
 public:
  explicit BoardAtWorkDisk(DriveMap drives) : real_(std::move(drives)) {}

  void When(const std::string& dos_path, const std::string& script) {
    triggers_.push_back(Trigger{dos_path, script, false, ProgramOutput()});
  }
  bool AllFired() const {
    return std::all_of(triggers_.begin(), triggers_.end(),
                       [](const Trigger& t) { return t.fired; });
  }
  std::string Reports() const {
    std::string out;
    for (const Trigger& t : triggers_)
      out += t.dos_path + (t.fired ? " fired, " : " never opened, ") + "exit " +
             std::to_string(t.run.exit_code) + " " + t.run.err + "\n";
    return out;
  }
  bool AllSucceeded() const {
    return std::all_of(triggers_.begin(), triggers_.end(),
                       [](const Trigger& t) { return t.run.exit_code == 0; });
  }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override {
    std::unique_ptr<InputFile> file = real_.OpenForReading(path, dos_error);
    for (Trigger& t : triggers_) {
      if (t.fired || !SameDosPath(t.dos_path, path)) continue;
      t.fired = true;
      t.run = RunProgram("/bin/sh", {"-c", "set -e\n" + t.script}, {});
    }
    return file;
  }
  std::unique_ptr<OutputFile> Create(const std::string& path,
                                     int* dos_error) override {
    return real_.Create(path, dos_error);
  }
  std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                            int* dos_error) override {
    return real_.OpenForAppend(path, dos_error);
  }
  std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                int* dos_error) override {
    return real_.CreateReplacement(path, dos_error);
  }
  bool FileExists(const std::string& path) override {
    return real_.FileExists(path);
  }
  int64_t FileSizeOf(const std::string& path) override {
    return real_.FileSizeOf(path);
  }
  void ProbeFilesIn(const std::string& dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* probes) override {
    real_.ProbeFilesIn(dir, names, probes);
  }
  std::string HostPath(const std::string& path) override {
    return real_.HostPath(path);
  }
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override {
    return real_.MakeWorkDirectoryBeside(host_file, dos_error);
  }
  void FilesChangedByOthers() override { real_.FilesChangedByOthers(); }

  DiskHints& hints() { return real_; }

 private:
  struct Trigger {
    std::string dos_path, script;
    bool fired;
    ProgramOutput run;
  };
  static bool SameDosPath(const std::string& a, const std::string& b) {
    return SameIgnoringAsciiCase(a, b);
  }

  RealDiskInterface real_;
  std::vector<Trigger> triggers_;
};

// Runs the whole job in this process over `disk`, as the binary does.
int RunInProcess(const BuiltBoard& board, BoardAtWorkDisk& disk,
                 std::string* err) {
  Screen screen;
  const char* path = std::getenv("PATH");
  RealProcessRunner processes(path ? path : "");
  SystemClock clock;
  std::ostringstream err_stream;
  RunContext ctx(screen, disk, disk.hints(), disk, processes, clock,
                 err_stream);
  int code = RunVantrel(ctx, board.Arguments());
  *err = err_stream.str();
  return code;
}

DriveMap DrivesOf(const BuiltBoard& board) {
  DriveMap drives;
  drives.drives['C'] = board.root();
  return drives;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The shell command that appends to the board's record file `dos_path` the
// records that `done` holds beyond the board's own.
std::string AppendRecords(const BuiltBoard& board, const BuiltBoard& done,
                          const std::string& dos_path) {
  const std::string from = done.Host(dos_path);
  const size_t have = ReadWholeFile(board.Host(dos_path)).size();
  return "tail -c +" + std::to_string(have + 1) + " " + Quoted(from) + " >> " +
         Quoted(board.Host(dos_path)) + "\n";
}

TEST(BoardAtWorkTest, RecordsAddedAndPointersRewrittenWhileTheRunReads) {
  // The board as the run finds it, and as the board leaves it: two more
  // conferences and three more file areas; pointer file 2 rewritten in
  // place (as the board writes it) just as the run opens it for its first
  // list, 3 grown while the run has it open, 4 cut short.  A pointer file
  // is held open for all the lists of its conference and measured afresh
  // for each, so every list sees what the board wrote.
  const BoardDescription before = WorkBoard({2, 5, 3, 9}, 3);
  const BoardDescription after = WorkBoard({2, 7, 8, 4, 6, 3}, 6);
  BuiltBoard board(before), done(after), expected(after);
  for (const BuiltBoard* b : {&board, &done, &expected})
    ASSERT_TRUE(b->built()) << b->error();
  ProgramOutput expected_run = expected.Run();
  ASSERT_EQ(0, expected_run.exit_code) << expected_run.err;

  auto pointer = [](const BuiltBoard& b, int n) {
    return Quoted(b.Host("C:\\SF\\MSGS\\SFMSG" + TwoDigits(n) + ".PTR"));
  };
  auto size_of = [&](int n) {
    return std::to_string(fs::file_size(
        done.Host("C:\\SF\\MSGS\\SFMSG" + TwoDigits(n) + ".PTR")));
  };
  BoardAtWorkDisk disk(DrivesOf(board));
  disk.When("C:\\SF\\MSGS\\SFMSG02.PTR",
            "cp " + pointer(done, 2) + " " + pointer(board, 2) + "\n" +
                "truncate -s " + size_of(4) + " " + pointer(board, 4) + "\n" +
                "cp " + pointer(done, 5) + " " + pointer(done, 6) + " " +
                Quoted(board.Host("C:\\SF\\MSGS\\")) + "\n" +
                AppendRecords(board, done, "C:\\SF\\SFMConf.DAT"));
  disk.When("C:\\SF\\MSGS\\SFMSG03.PTR",
            "truncate -s " + size_of(3) + " " + pointer(board, 3) + "\n");
  disk.When(AreaDir(2) + "SFFILES.BBS",
            "cp -R " + Quoted(done.Host(AreaDir(4))) + " " +
                Quoted(done.Host(AreaDir(5))) + " " +
                Quoted(done.Host(AreaDir(6))) + " " +
                Quoted(board.Host("C:\\FILES\\")) + "\n" +
                AppendRecords(board, done, "C:\\SF\\SFFArea.DAT"));

  std::string err;
  EXPECT_EQ(0, RunInProcess(board, disk, &err)) << err;
  EXPECT_EQ(expected_run.err, err);
  EXPECT_TRUE(disk.AllFired()) << disk.Reports();
  EXPECT_TRUE(disk.AllSucceeded()) << disk.Reports();
  // Everything as on a board that held the new records and pointer files
  // from the start: the added conferences and areas are in the bulletins,
  // the areas' listings have their headers, the master list holds them.
  EXPECT_TRUE(
      SameTree(ComparableTree(expected.root()), ComparableTree(board.root())));
}

// The rows of a style-1 bulletin that hold `key`: the number in front of
// the key (the conference's or area's number) and the numbers after it
// (a message count; a file count and a byte total).
struct BulletinRow {
  int number = 0;
  std::vector<int64_t> after;
};

int64_t NumberIn(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits.empty() ? -1 : std::stoll(digits);
}

std::vector<BulletinRow> RowsOf(const std::string& bulletin,
                                const std::string& key) {
  std::vector<BulletinRow> rows;
  for (const std::string& line : TextLines(bulletin)) {
    size_t at = line.find(key);
    if (at == std::string::npos) continue;
    BulletinRow row;
    row.number = static_cast<int>(NumberIn(line.substr(0, at)));
    // The rest of the description (its number), then the fields.
    std::istringstream words(line.substr(at + key.size()));
    std::string word;
    words >> word;
    while (words >> word)
      if (NumberIn(word) >= 0) row.after.push_back(NumberIn(word));
    rows.push_back(row);
  }
  return rows;
}

// The number that follows `label` in a bulletin's footer.
int64_t FooterNumber(const std::string& bulletin, const std::string& label) {
  size_t at = bulletin.rfind(label);
  if (at == std::string::npos) return -1;
  std::istringstream words(bulletin.substr(at + label.size()));
  std::string word;
  words >> word;
  return NumberIn(word);
}

// The free-running board: another process appends conference and area
// records and moves the pointer files between sizes (growing and cutting
// them in place, replacing them) as fast as it can, all through the run.
// No moment is chosen, so the checks are those that hold at every moment:
// the run completes; the bulletins list conferences and areas from the
// first on without a gap, each with a count the board gave it, and totals
// that add up; every visited area has its complete new listing and every
// other its old one.  Runs for two seconds by default, VANTREL_FAULT_SCALE
// times longer when that is set.
TEST(BoardAtWorkTest, FreeRunningBoardNeverBreaksTheRun) {
  const std::vector<int> record_counts = {0, 1, 3, 7};
  const BoardDescription before = WorkBoard({1, 3, 7}, 3);
  const BoardDescription after = WorkBoard({1, 3, 7, 0, 1, 3, 7, 0}, 8);
  BuiltBoard board(before), done(after);
  ASSERT_TRUE(board.built()) << board.error();
  ASSERT_TRUE(done.built()) << done.error();
  // The added areas' directories and the added conferences' pointer files
  // are there before their records, as the board makes them.
  for (int a = 4; a <= 8; ++a)
    fs::copy(done.Host(AreaDir(a)), board.root() + "/FILES/A" + TwoDigits(a),
             fs::copy_options::recursive);
  for (int c = 4; c <= 8; ++c)
    fs::copy_file(done.Host("C:\\SF\\MSGS\\SFMSG" + TwoDigits(c) + ".PTR"),
                  board.root() + "/SF/MSGS/SFMSG" + TwoDigits(c) + ".PTR");
  const BoardTree original = ReadBoardTree(board.root());
  ProgramOutput done_run = done.Run();
  ASSERT_EQ(0, done_run.exit_code) << done_run.err;
  const BoardTree complete = ReadBoardTree(done.root());

  const std::string conferences = done.Host("C:\\SF\\SFMConf.DAT");
  const std::string areas = done.Host("C:\\SF\\SFFArea.DAT");
  const std::string script =
      "c=" + std::to_string(fs::file_size(board.Host("C:\\SF\\SFMConf.DAT"))) +
      "; a=" +
      std::to_string(fs::file_size(board.Host("C:\\SF\\SFFArea.DAT"))) +
      "; i=0\n"
      "while [ ! -e STOP ]; do\n"
      "  if [ $c -lt " +
      std::to_string(fs::file_size(conferences)) +
      " ]; then\n"
      "    dd if=" +
      Quoted(conferences) +
      " bs=128 skip=$((c / 128)) count=1 status=none >> SF/SFMConf.DAT\n"
      "    c=$((c + 128))\n"
      "  fi\n"
      "  if [ $a -lt " +
      std::to_string(fs::file_size(areas)) +
      " ]; then\n"
      "    dd if=" +
      Quoted(areas) +
      " bs=256 skip=$((a / 256)) count=1 status=none >> SF/SFFArea.DAT\n"
      "    a=$((a + 256))\n"
      "  fi\n"
      "  n=$((i % 8 + 1))\n"
      "  case $((i / 8 % 4)) in 0) r=0;; 1) r=1;; 2) r=3;; *) r=7;; esac\n"
      "  case $((i % 3)) in\n"
      "    2) truncate -s $((r * 256)) SF/MSGS/.new && mv SF/MSGS/.new SF/MSGS/SFMSG0$n.PTR;;\n"
      "    *) truncate -s $((r * 256)) SF/MSGS/SFMSG0$n.PTR;;\n"
      "  esac\n"
      "  i=$((i + 1))\n"
      "done\n";

  const auto duration = std::chrono::milliseconds(2000) * FaultScale();
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0, rounds_with_additions = 0;
  std::string error;
  while (rounds == 0 || std::chrono::steady_clock::now() - start < duration) {
    SCOPED_TRACE("round " + std::to_string(++rounds));
    ASSERT_TRUE(RestoreBoardTree(board.root(), original, &error)) << error;
    RunningProgram mutator("/bin/sh", {"-c", script}, {},
                           RunOptions{board.root(), -1, -1});
    ASSERT_TRUE(mutator.started());
    ProgramOutput run = board.Run();
    std::ofstream(board.root() + "/STOP") << "";
    ProgramOutput mutated = mutator.Wait();
    fs::remove(board.root() + "/STOP");
    ASSERT_EQ(0, mutated.exit_code) << mutated.err;
    ASSERT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ(done_run.err, run.err);
    const BoardTree now = ReadBoardTree(board.root());

    // The conferences 1 to c in both lists, each count one the board gave.
    size_t listed_conferences = 0;
    for (const char* list : {"SF/TEXT/MGlst10.BBS", "SF/TEXT/MGlst20.BBS"}) {
      SCOPED_TRACE(list);
      std::vector<BulletinRow> rows = RowsOf(now.at(list), "Conference ");
      ASSERT_GE(rows.size(), 3u);
      ASSERT_LE(rows.size(), 8u);
      if (listed_conferences != 0) {
        EXPECT_EQ(listed_conferences, rows.size());
      }
      listed_conferences = rows.size();
      int64_t total = 0;
      for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(static_cast<int>(r + 1), rows[r].number);
        ASSERT_EQ(1u, rows[r].after.size());
        EXPECT_EQ(1, std::count(record_counts.begin(), record_counts.end(),
                                rows[r].after[0]))
            << rows[r].after[0];
        total += rows[r].after[0];
      }
      EXPECT_EQ(total, FooterNumber(now.at(list), "Total Messages: "));
    }

    // The areas 1 to a, their listings rewritten, the others' as they were.
    // (The key's "0" keeps the header's "File Area Description" out.)
    std::vector<BulletinRow> rows =
        RowsOf(now.at("SF/TEXT/Filst10.BBS"), "File Area 0");
    const size_t visited = rows.size() + 1;  // and the master list's area
    ASSERT_GE(visited, 3u);
    ASSERT_LE(visited, 8u);
    int64_t files = 1;  // README.TXT in the master list's area
    for (size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(static_cast<int>(r + 2), rows[r].number);
      ASSERT_EQ(2u, rows[r].after.size());
      files += rows[r].after[0];
    }
    EXPECT_EQ(files, FooterNumber(now.at("SF/TEXT/Filst10.BBS"), "Totals: "));
    for (int a = 2; a <= 8; ++a) {
      const std::string listing = "FILES/A" + TwoDigits(a) + "/SFFILES.BBS";
      SCOPED_TRACE(listing);
      EXPECT_TRUE(SameBytes(static_cast<size_t>(a) <= visited
                                ? complete.at(listing)
                                : original.at(listing),
                            now.at(listing)));
    }
    EXPECT_EQ(visited,
              MasterListAreas(now.at("FILES/MASTER/ALLFILES.TXT")).size());
    if (listed_conferences > 3 || visited > 3) ++rounds_with_additions;
  }
  // The records the board adds are seen by the run that is going on.
  EXPECT_GT(rounds_with_additions, 0) << rounds << " rounds";
}

}  // namespace
}  // namespace vantrel
