// The real binary on boards written by the builder, for the ways a night's
// run can go wrong: a disk that fills up in the middle of any output, a run
// killed at any of its file operations, a board that appends records and
// rewrites pointer files while the run reads them, and files and
// directories the program may not read or write.  Whatever happens, no
// listing is ever lost or left half-written, every failure is reported, the
// exit code says which kind it was, and the next run puts everything right.
//
// The expectations are worked out from the way the run writes (bulletin
// rows in batches, the master list in blocks of 4096 bytes, listings
// replaced whole) and from an uninterrupted run on the same board, never
// from the program's code.
//
// Longer variants: VANTREL_FAULT_SCALE=N (default 1) makes the kill test
// stop at N times as many points (at every system call from N = 10 on),
// the free-running board run N times longer and the full-disk tests try N
// times as many limits; see tests/e2e/README.md.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/run_context.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/other_users.h"
#include "fixtures/program_run.h"
#include "run/driver.h"
#include "support/clock.h"
#include "support/real_disk_interface.h"
#include "support/real_process.h"
#include "support/screen.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The sanitizers slow the program down several times; the loops below do
// fewer rounds there so that each test keeps to its time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int FaultScale() {
  const char* text = std::getenv("VANTREL_FAULT_SCALE");
  int scale = text ? std::atoi(text) : 1;
  return scale < 1 ? 1 : scale;
}

// Configuration lines by number, counted from 1.
enum ConfigLine {
  kVerifyLine = 3,
  kMasterListLine = 6,
  kMasterSkipLine = 15,
};

std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

// The key that finds the row of conference or area `n` in a bulletin: its
// description, unique because every number has two digits.
std::string ConferenceKey(int n) { return "Conference " + TwoDigits(n); }
std::string AreaKey(int n) { return "File Area " + TwoDigits(n); }
std::string AreaDir(int n) { return "C:\\FILES\\A" + TwoDigits(n) + "\\"; }
constexpr const char* kMasterDir = "C:\\FILES\\MASTER\\";
constexpr const char* kTextDir = "C:\\SF\\TEXT\\";

// The name of entry e of area a's listing.
std::string ListedFile(int area, int entry) {
  char name[32];
  std::snprintf(name, sizeof(name), "A%02d_%04d.ZIP", area, entry);
  return name;
}

// A board with every output switched on (style 1, lists for the levels 10
// and 20, the master list in the last area) and `conferences` message
// conferences and `areas` file areas of level 0, which every list takes.
// Area n's listing holds three entries and a continuation line; area
// `big_area` (none when 0) holds `big_entries` entries instead.  The files
// are not looked up (VerifyFiles off), so every line stays as it is.
BoardDescription FaultBoard(int conferences, int areas, int big_area = 0,
                            int big_entries = 0) {
  BoardDescription board;
  board.config_lines = {"Fault Test Board",
                        "Test Sysop",
                        "N",
                        "C:\\SF\\",
                        "N",
                        "Y " + std::to_string(areas + 1),
                        "ALLFILES.TXT",
                        "Z",
                        "Y 1",
                        "Y 1",
                        "Y 1",
                        "Every file on the board, one list",
                        "10 20",
                        "",
                        "",
                        "N"};
  board.node.text_dir = kTextDir;
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  for (int c = 1; c <= conferences; ++c) {
    ConferenceDescription conference;
    conference.description = ConferenceKey(c);
    conference.echo_mail = c % 2 == 0;
    conference.message_count = c % 5;
    board.conferences.push_back(conference);
  }
  for (int a = 1; a <= areas; ++a) {
    std::vector<std::string> lines;
    const int entries = a == big_area ? big_entries : 3;
    for (int e = 0; e < entries; ++e) {
      const std::string name = ListedFile(a, e);
      lines.push_back(Entry(name, "1," + std::to_string(100 + e % 900),
                            "03-01-96  File " + std::to_string(e) +
                                " of area " + std::to_string(a)));
    }
    lines.push_back("\x02"
                    "continued description of the last file");
    board.areas.push_back(Area(AreaKey(a), AreaDir(a), lines));
  }
  board.areas.push_back(
      Area("Master Lists", kMasterDir,
           {Entry("README.TXT", "0,100", "03-01-96  Read me")}));
  return board;
}

// The path of a board file relative to the board's root, as the trees key
// it.
std::string TreePath(const BuiltBoard& board, const std::string& dos_path) {
  return fs::relative(board.Host(dos_path), board.root()).string();
}

std::string UnzipOutput(const std::vector<std::string>& arguments) {
  static const std::string unzip =
      ::access("/usr/bin/unzip", X_OK) == 0 ? "/usr/bin/unzip" : "";
  if (unzip.empty()) return "";
  return RunProgram(unzip, arguments, {}).out;
}

// The tree with the master list's archive replaced by the names and the
// bytes it holds: zip stores the time the master list was written, so two
// runs never give the same archive bytes, but they must give the same
// content.  Without unzip only the archive's size is compared.
BoardTree ComparableTree(const std::string& root) {
  BoardTree tree = ReadBoardTree(root);
  const std::string path = "FILES/MASTER/ALLFILES.ZIP";
  auto archive = tree.find(path);
  if (archive == tree.end()) return tree;
  const std::string host = root + "/" + path;
  if (::access("/usr/bin/unzip", X_OK) == 0)
    archive->second = "archive of " + UnzipOutput({"-Z1", host}) + "holding\n" +
                      UnzipOutput({"-p", host});
  else
    archive->second =
        "archive of " + std::to_string(archive->second.size()) + " bytes";
  return tree;
}

// A bulletin as the run leaves it after the header and the first `rows` of
// its rows, which stand one to a line and are found by `keys`, in order.
std::string BulletinAfterRows(const std::string& bulletin,
                              const std::vector<std::string>& keys,
                              size_t rows) {
  if (rows == 0) {
    size_t first = bulletin.find(keys.at(0));
    size_t line_start = bulletin.rfind("\r\n", first);
    return bulletin.substr(
        0, line_start == std::string::npos ? 0 : line_start + 2);
  }
  size_t at = bulletin.find(keys.at(rows - 1));
  return bulletin.substr(0, bulletin.find("\r\n", at) + 2);
}

// The end of the row of keys[row] (counted from 0) in a bulletin.
size_t RowEnd(const std::string& bulletin, const std::vector<std::string>& keys,
              size_t row) {
  return BulletinAfterRows(bulletin, keys, row + 1).size();
}

enum class Family { kMessages, kFiles };

// The bulletins of a family in the order a row goes to them.
std::vector<std::string> BulletinFiles(const BuiltBoard& board, Family family) {
  const std::string plain = family == Family::kMessages ? "MGlst" : "Filst";
  const std::string colour = family == Family::kMessages ? "MGLst" : "Filst";
  std::vector<std::string> files;
  for (const char* level : {"10", "20"}) {
    files.push_back(TreePath(board, kTextDir + plain + level + ".BBS"));
    files.push_back(TreePath(board, kTextDir + colour + level + ".CLR"));
  }
  return files;
}

// Where the master list holds the block of area n (counted from 1), the
// seven lines the area's own lines follow, and where the area's lines end.
struct MasterListArea {
  size_t block_start, block_end, end;
};

std::vector<MasterListArea> MasterListAreas(const std::string& master_list) {
  std::vector<MasterListArea> areas;
  const std::string kBlockTop =
      "\r\n\xD5\xCD";  // the empty line, then D5 CD...
  const std::string kBlockBottom = "\r\n\xD4\xCD";
  for (size_t at = master_list.find(kBlockTop); at != std::string::npos;
       at = master_list.find(kBlockTop, at + 1)) {
    MasterListArea area;
    area.block_start = at;
    size_t bottom = master_list.find(kBlockBottom, at);
    area.block_end = master_list.find("\r\n", bottom + 2) + 2;
    if (!areas.empty()) areas.back().end = at;
    areas.push_back(area);
  }
  if (!areas.empty()) areas.back().end = master_list.size();
  return areas;
}

// --- A full disk -------------------------------------------------------------

// Two copies of one board: the reference, run once as it is, and the board
// the test runs, as it was built.
class BoardRunTest : public ::testing::Test {
 public:
  void Prepare(const BoardDescription& description) {
    reference_ = std::make_unique<BuiltBoard>(description);
    board_ = std::make_unique<BuiltBoard>(description);
    ASSERT_TRUE(reference_->built()) << reference_->error();
    ASSERT_TRUE(board_->built()) << board_->error();
    original_ = ReadBoardTree(board_->root());
    reference_run_ = reference_->Run();
    ASSERT_EQ(0, reference_run_.exit_code) << reference_run_.err;
    ref_ = ComparableTree(reference_->root());
  }

  // Puts the board back as it was built.
  bool Restore() {
    std::string error;
    bool ok = RestoreBoardTree(board_->root(), original_, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Runs the board with every write failing beyond `limit` bytes.
  ProgramOutput RunWithLimit(size_t limit) {
    RunOptions options;
    options.file_size_limit = static_cast<int64_t>(limit);
    return board_->Run(false, options);
  }

  std::string Path(const std::string& dos_path) const {
    return TreePath(*board_, dos_path);
  }
  std::string Listing(int area) const {
    return Path(AreaDir(area) + "SFFILES.BBS");
  }
  std::string Backup(int area) const {
    return Path(AreaDir(area) + "SFFILES.BAK");
  }

  // The tree of a run that ended in area `failed` (counted from 1) of
  // `areas` with the master list area after them: the areas before it are
  // rewritten, with their backups; area `failed` has its backup; the others
  // are as they were.  Message bulletins complete.
  BoardTree TreeEndedInArea(int failed, int areas) const {
    BoardTree expected = original_;
    for (const std::string& path : BulletinFiles(*board_, Family::kMessages))
      expected[path] = ref_.at(path);
    for (int a = 1; a < failed; ++a) expected[Listing(a)] = ref_.at(Listing(a));
    for (int a = 1; a <= failed && a <= areas; ++a)
      expected[Backup(a)] = original_.at(Listing(a));
    return expected;
  }

  std::unique_ptr<BuiltBoard> reference_, board_;
  ProgramOutput reference_run_;
  BoardTree original_, ref_;
};

using FullDiskTest = BoardRunTest;

std::string RunTimeError(const std::string& path) {
  return "vantrel: runtime error 101 writing " + path + ": write failure\n";
}

// Limits at which a row's write fails, spread over the bulletins' rows:
// from past the largest header (and past `floor`, the largest of the files
// written whole before them) to before the largest bulletin's last row
// ends.  Three by default, VANTREL_FAULT_SCALE times as many when set.
std::vector<size_t> RowLimits(const BoardTree& reference,
                              const std::vector<std::string>& files,
                              const std::vector<std::string>& keys,
                              size_t floor) {
  size_t first = floor, last = 0;
  for (const std::string& file : files) {
    first =
        std::max(first, BulletinAfterRows(reference.at(file), keys, 0).size());
    last = std::max(last, RowEnd(reference.at(file), keys, keys.size() - 1));
  }
  const size_t count = static_cast<size_t>(3 * FaultScale());
  std::vector<size_t> limits;
  for (size_t i = 1; i <= count; ++i)
    limits.push_back(first + (last - first) * i / (count + 1));
  return limits;
}

std::string FailingPath(const std::string& tree_path) {
  std::string dos = "C:\\" + tree_path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// A run ended by a bulletin that could not be written.  The rows reach the
// bulletins in batches, so the failure shows when the batch that holds the
// row is written: the run ends with the write error of one of the family's
// bulletins, which holds as much as fitted; every bulletin is a beginning
// of what the complete run writes into it; every listing is the old one or
// the complete new one, with the backup of the listing as it was; nothing
// else changes.
void ExpectEndedByBulletin(const BoardRunTest& test, const ProgramOutput& run,
                           const std::vector<std::string>& files, size_t limit,
                           const std::set<std::string>& complete) {
  EXPECT_EQ(101, run.exit_code);
  size_t named = files.size();
  for (size_t f = 0; f < files.size(); ++f)
    if (run.err == RunTimeError(FailingPath(files[f]))) named = f;
  ASSERT_LT(named, files.size()) << run.err;
  const BoardTree now = ReadBoardTree(test.board_->root());
  EXPECT_TRUE(SameBytes(test.ref_.at(files[named]).substr(0, limit),
                        now.at(files[named])));
  for (const auto& [path, bytes] : now) {
    SCOPED_TRACE(path);
    auto ref = test.ref_.find(path);
    auto old = test.original_.find(path);
    const std::string name = fs::path(path).filename().string();
    if (std::find(files.begin(), files.end(), path) != files.end()) {
      ASSERT_NE(ref, test.ref_.end());
      EXPECT_TRUE(SameBytes(ref->second.substr(0, bytes.size()), bytes));
    } else if (complete.count(path)) {
      ASSERT_NE(ref, test.ref_.end());
      EXPECT_TRUE(SameBytes(ref->second, bytes));
    } else if (name == "SFFILES.BBS") {
      ASSERT_NE(old, test.original_.end());
      EXPECT_TRUE(bytes == old->second || bytes == ref->second);
    } else if (name == "SFFILES.BAK") {
      const std::string listing =
          (fs::path(path).parent_path() / "SFFILES.BBS").string();
      EXPECT_TRUE(SameBytes(test.original_.at(listing), bytes));
    } else {
      ASSERT_NE(old, test.original_.end());
      EXPECT_TRUE(SameBytes(old->second, bytes));
    }
  }
}

TEST_F(FullDiskTest, MessageBulletinRowEndsTheRunBeforeTheFilePass) {
  Prepare(FaultBoard(30, 3));
  const std::vector<std::string> files =
      BulletinFiles(*board_, Family::kMessages);
  std::vector<std::string> keys;
  for (int c = 1; c <= 30; ++c) keys.push_back(ConferenceKey(c));
  for (size_t limit : RowLimits(ref_, files, keys, 0)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ASSERT_TRUE(Restore());
    ProgramOutput run = RunWithLimit(limit);
    ExpectEndedByBulletin(*this, run, files, limit, {});
    // The file pass never began: no listing, backup or file-area bulletin.
    EXPECT_TRUE(SameTree(original_, [&] {
      BoardTree now = ReadBoardTree(board_->root());
      for (const std::string& file : files) {
        auto old = original_.find(file);
        if (old == original_.end())
          now.erase(file);
        else
          now[file] = old->second;
      }
      return now;
    }()));
  }
}

TEST_F(FullDiskTest, FileBulletinRowKeepsEveryListingWhole) {
  BoardDescription description = FaultBoard(2, 30);
  SetLine(&description, kMasterListLine, "N 0");
  Prepare(description);
  const std::vector<std::string> files = BulletinFiles(*board_, Family::kFiles);
  std::vector<std::string> keys;
  for (int a = 1; a <= 30; ++a) keys.push_back(AreaKey(a));
  // Everything else the run writes fits: the message bulletins, the
  // listings and their backups.
  size_t floor = 0;
  for (const auto& [path, bytes] : ref_) {
    auto before = original_.find(path);
    if (std::find(files.begin(), files.end(), path) == files.end() &&
        (before == original_.end() || before->second != bytes))
      floor = std::max(floor, bytes.size());
  }
  std::set<std::string> message_bulletins;
  for (const std::string& path : BulletinFiles(*board_, Family::kMessages))
    message_bulletins.insert(path);
  for (size_t limit : RowLimits(ref_, files, keys, floor)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ASSERT_TRUE(Restore());
    ProgramOutput run = RunWithLimit(limit);
    ExpectEndedByBulletin(*this, run, files, limit, message_bulletins);
  }
}

TEST_F(FullDiskTest, MasterListBlockKeepsTheAreaBeingCopied) {
  Prepare(FaultBoard(2, 30));
  const std::string master = Path(std::string(kMasterDir) + "ALLFILES.TXT");
  const std::string& full_list = ref_.at(master);
  std::vector<MasterListArea> areas = MasterListAreas(full_list);
  ASSERT_EQ(31u, areas.size());
  std::vector<std::string> keys;
  for (int a = 1; a <= 31; ++a)
    keys.push_back(a <= 30 ? AreaKey(a) : "Master Lists");

  // Block b of 4096 bytes (counted from 0) cannot be written whole: it is
  // written when the list has grown to (b + 1) * 4096 bytes, in the area
  // that holds that byte, while its block or one of its lines is copied.
  // The area's block goes to the master list before its bulletin rows.
  std::set<bool> seen_in_block;
  for (size_t block = 1; (block + 1) * 4096 <= full_list.size(); ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const size_t limit = block * 4096 + 100;
    const size_t written_at = (block + 1) * 4096 - 1;
    size_t area = 0;
    while (areas[area].end <= written_at) ++area;
    const bool in_block = written_at < areas[area].block_end;
    seen_in_block.insert(in_block);
    const int failed = static_cast<int>(area) + 1;

    ASSERT_TRUE(Restore());
    ProgramOutput run = RunWithLimit(limit);
    EXPECT_EQ(101, run.exit_code);
    EXPECT_EQ(RunTimeError("C:\\FILES\\MASTER\\ALLFILES.TXT"), run.err);
    BoardTree expected = TreeEndedInArea(failed, 30);
    expected[master] = full_list.substr(0, limit);
    for (const std::string& path : BulletinFiles(*board_, Family::kFiles))
      expected[path] =
          BulletinAfterRows(ref_.at(path), keys,
                            static_cast<size_t>(failed - (in_block ? 1 : 0)));
    EXPECT_TRUE(SameTree(expected, ReadBoardTree(board_->root())));
  }
  // The board above fails in a block and in a line.
  EXPECT_EQ(2u, seen_in_block.size());
}

TEST_F(FullDiskTest, BackupEndsTheRunAndKeepsItsListing) {
  Prepare(FaultBoard(2, 4, /*big_area=*/2, /*big_entries=*/800));
  // Everything fits but the big listing's backup.
  const std::string& big = original_.at(Listing(2));
  const size_t limit = 20000;
  ASSERT_GT(big.size(), limit);

  ProgramOutput run = RunWithLimit(limit);
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(RunTimeError("C:\\FILES\\A02\\SFFILES.BAK"), run.err);
  BoardTree expected = TreeEndedInArea(2, 4);
  expected[Backup(2)] = big.substr(0, limit);
  std::vector<std::string> keys = {AreaKey(1), AreaKey(2)};
  for (const std::string& path : BulletinFiles(*board_, Family::kFiles))
    expected[path] = BulletinAfterRows(ref_.at(path), keys, 1);
  // Area 1's lines are still in the master list's buffer.
  expected[Path(std::string(kMasterDir) + "ALLFILES.TXT")] = "";
  EXPECT_TRUE(SameTree(expected, ReadBoardTree(board_->root())));
}

TEST_F(FullDiskTest, ListingThatDoesNotFitIsKeptAndTheRunGoesOn) {
  // The big listing is left out of the master list, so that everything
  // else fits below the limit; its backup fits, its new listing does not.
  BoardDescription description =
      FaultBoard(2, 4, /*big_area=*/2, /*big_entries=*/800);
  SetLine(&description, kMasterSkipLine, "2");
  Prepare(description);
  const std::string& big = original_.at(Listing(2));

  ProgramOutput run = RunWithLimit(big.size() + 200);
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(
      "vantrel: File Error.... C:\\FILES\\A02\\SFFILES.BBS Cannot Write\n" +
          reference_run_.err,
      run.err);
  BoardTree expected = ref_;
  expected[Listing(2)] = big;
  EXPECT_TRUE(SameTree(expected, ComparableTree(board_->root())));
}

// The same failures on a file system that is really full: a small tmpfs
// mounted where the output goes.  How much of the last write gets in
// depends on the file system's pages, so the outputs are checked to be
// prefixes of the complete ones, the listings old or new.
TEST(FullFileSystemTest, EveryKindOfOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  auto pages = [page](size_t bytes) { return (bytes + page - 1) / page; };
  struct Case {
    const char* what;
    BoardDescription description;
    std::string mount_dir;  // DOS path of the directory the tmpfs holds
    std::string failing;    // DOS path of the file whose write fails
    std::function<size_t(const BoardTree&, const BuiltBoard&)> pages_for;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"message bulletins", FaultBoard(60, 2), kTextDir, "C:\\SF\\TEXT\\MG",
       [&](const BoardTree& ref, const BuiltBoard& b) {
         size_t all = 0;
         for (const std::string& path : BulletinFiles(b, Family::kMessages))
           all += pages(ref.at(path).size());
         return all - 2;
       }});
  cases.push_back({"master list", FaultBoard(2, 30), kMasterDir,
                   "C:\\FILES\\MASTER\\ALLFILES.TXT",
                   [&](const BoardTree& ref, const BuiltBoard& b) {
                     return 1 +
                            pages(ref.at(TreePath(b, std::string(kMasterDir) +
                                                         "ALLFILES.TXT"))
                                      .size()) /
                                2;
                   }});
  cases.push_back(
      {"backup", FaultBoard(2, 4, 2, 800), AreaDir(2),
       "C:\\FILES\\A02\\SFFILES.BAK",
       [&](const BoardTree& ref, const BuiltBoard& b) {
         return pages(ref.at(TreePath(b, AreaDir(2) + "SFFILES.BBS")).size()) +
                pages(ref.at(TreePath(b, AreaDir(2) + "SFFILES.BAK")).size()) /
                    2;
       }});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltBoard reference(c.description);
    ASSERT_TRUE(reference.built()) << reference.error();
    const BoardTree original = ReadBoardTree(reference.root());
    ASSERT_EQ(0, reference.Run().exit_code);
    const BoardTree ref = ReadBoardTree(reference.root());

    BuiltBoard board(c.description, /*build_now=*/false);
    SmallFileSystem small_fs(
        board.Host(c.mount_dir),
        std::to_string(c.pages_for(ref, reference) * page));
    if (!small_fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(board.Build()) << board.error();
    ProgramOutput run = board.Run();
    EXPECT_EQ(101, run.exit_code) << run.err;
    EXPECT_EQ(0u,
              run.err.find("vantrel: runtime error 101 writing " + c.failing))
        << run.err;
    EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;

    // Listings old or new, the new ones a run of areas from the first;
    // everything else a prefix of what the complete run wrote.
    const BoardTree now = ReadBoardTree(board.root());
    bool rewritten_so_far = true;
    for (size_t a = 1; a <= c.description.areas.size(); ++a) {
      const std::string dir = c.description.areas[a - 1].directory;
      const std::string listing = TreePath(reference, dir + "SFFILES.BBS");
      SCOPED_TRACE(listing);
      ASSERT_EQ(1u, now.count(listing));
      if (now.at(listing) == ref.at(listing) && rewritten_so_far) continue;
      rewritten_so_far = false;
      EXPECT_TRUE(SameBytes(original.at(listing), now.at(listing)));
    }
    const std::map<std::string, std::string> listings = Listings(board.root());
    for (const auto& [path, bytes] : now) {
      SCOPED_TRACE(path);
      if (listings.count(path)) continue;
      if (ref.count(path) == 0) {
        EXPECT_EQ(1u, original.count(path));
        continue;
      }
      EXPECT_EQ(0, ref.at(path).compare(0, bytes.size(), bytes));
    }
  }
}

// --- Killed at any file operation
// ---------------------------------------------

// strace stops the program at a chosen system call: with
// -e inject=write:signal=SIGKILL:when=N the program is killed as it enters
// its Nth write, before the write is done.  Each system call has its own
// count.  The program's child (the archiver) is not traced.
const char* kStrace = "/usr/bin/strace";

// The calls by which the program changes files.  A leading "?" lets strace
// pass over a name its machine does not have.
const std::vector<std::string> kChangingCalls = {
    "write",  "pwrite64", "writev",    "openat",   "open",      "creat",
    "close",  "fsync",    "fdatasync", "rename",   "renameat",  "renameat2",
    "fchmod", "fchown",   "unlink",    "unlinkat", "ftruncate", "mkdir"};

std::string TracedSet(const std::vector<std::string>& names) {
  std::string set;
  for (const std::string& name : names)
    set += (set.empty() ? "?" : ",?") + name;
  return set;
}

// Whether strace can trace here: it may be missing, or the container may
// not allow ptrace.
bool StraceWorks(std::string* why) {
  if (::access(kStrace, X_OK) != 0) {
    *why = "strace is not installed (scripts/install-missing.sh)";
    return false;
  }
  ProgramOutput probe =
      RunProgram(kStrace, {"-qq", "-o", "/dev/null", "/bin/true"}, {});
  if (probe.exit_code != 0) {
    *why = "strace cannot trace here: " + probe.err;
    return false;
  }
  return true;
}

// One system call of a traced run: its name, its number among the calls
// of that name (from 1, as strace counts for `when`), and for a rename the
// file it replaced.
struct TracedCall {
  std::string name;
  int ordinal = 0;
  std::string renamed_to;  // host path, for rename calls
};

std::vector<TracedCall> ParseTrace(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 ||
        !std::isalpha(static_cast<unsigned char>(line[0])))
      continue;  // signals, the exit
    TracedCall call;
    call.name = line.substr(0, paren);
    call.ordinal = ++counts[call.name];
    if (call.name.rfind("rename", 0) == 0) {
      // The last quoted argument is the name replaced; renameat gives it in
      // the directory before it, which strace -y shows as "3</host/dir>".
      size_t last_open = std::string::npos;
      for (size_t open = line.find('"'); open != std::string::npos;) {
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        call.renamed_to = line.substr(open + 1, close - open - 1);
        last_open = open;
        open = line.find('"', close + 1);
      }
      const size_t dir_end = last_open == std::string::npos
                                 ? last_open
                                 : line.rfind(">, ", last_open);
      const size_t dir_start =
          dir_end == std::string::npos ? dir_end : line.rfind('<', dir_end);
      if (dir_start != std::string::npos && call.renamed_to[0] != '/' &&
          dir_end + 3 == last_open)
        call.renamed_to = line.substr(dir_start + 1, dir_end - dir_start - 1) +
                          "/" + call.renamed_to;
    }
    calls.push_back(call);
  }
  return calls;
}

// The sample board, its master-list area without the entries an earlier run
// left in its listing.  With them, a run killed after that area's listing
// was rewritten (which leaves the old entries out) and before the new
// entries were added leaves a listing with no entries at all; the next run
// then finds neither the old nor the new ones, and its counts and master
// list are those of neither one run nor two.  Nothing is lost by that (the
// entries are made afresh at the end), but the board is not that of an
// uninterrupted run, so the test's board starts without them.
BoardDescription KillBoard() {
  BoardDescription board;
  std::string error;
  EXPECT_TRUE(ReadSampleBoard(&board, &error)) << error;
  for (FileAreaDescription& area : board.areas) {
    if (area.directory != kMasterDir) continue;
    std::vector<std::string> kept;
    for (const std::string& line : area.listing_lines)
      if (line.rfind("ALLFILES.", 0) != 0) kept.push_back(line);
    area.listing_lines = kept;
  }
  return board;
}

// Runs the program on the board under strace with `strace_options`; the
// trace goes where they say, never into the program's standard error.
ProgramOutput RunTraced(const BuiltBoard& board,
                        std::vector<std::string> strace_options) {
  std::vector<std::string> env = board.Environment();
  // LeakSanitizer stops the program with ptrace at its end, which it cannot
  // while strace traces it.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<std::string> arguments = {"-qq", "-y", "-s", "4096"};
  arguments.insert(arguments.end(), strace_options.begin(),
                   strace_options.end());
  arguments.push_back(VANTREL_BINARY);
  for (const std::string& a : board.Arguments()) arguments.push_back(a);
  RunOptions options;
  options.working_dir = board.root();
  return RunProgram(kStrace, arguments, env, options);
}

// Makes this process the reaper of the program's orphans (an archiver
// whose parent was killed), so that the test can wait for them.
class OrphanReaper {
 public:
  OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphanReaper() {
    ReapAll();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  void ReapAll() {
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
  }
};

TEST(KillPointTest, EveryListingOldOrNewAndTheNextRunFinishesTheJob) {
  std::string why;
  if (!StraceWorks(&why)) GTEST_SKIP() << why;
  OrphanReaper reaper;

  // One root for every run, so that the calls of every run are those of the
  // traced one; the board is put back as built before each.
  BuiltBoard board(KillBoard());
  ASSERT_TRUE(board.built()) << board.error();
  // The download files of area 1 run to megabytes of zeros; only their
  // sizes matter, and reading them around every kill would take most of
  // the test's time.  They are made small (the listing shows the new sizes).
  for (const auto& entry :
       fs::directory_iterator(board.Host("C:\\FILES\\DOORS\\"))) {
    if (entry.path().filename() != "SFFILES.BBS" && entry.file_size() > 4096)
      fs::resize_file(entry.path(), entry.file_size() % 4093);
  }
  ScratchDirectory trace_dir;
  std::string error;
  const BoardTree original = ReadBoardTree(board.root());

  // The uninterrupted run, traced, and a second run after it.
  const std::string trace_path = trace_dir.path() + "/trace";
  ProgramOutput first = RunTraced(
      board, {"-o", trace_path, "-e", "trace=" + TracedSet(kChangingCalls)});
  ASSERT_EQ(0, first.exit_code) << first.err;
  const BoardTree once = ComparableTree(board.root());
  const std::map<std::string, std::string> new_listings =
      Listings(board.root());
  ProgramOutput second = board.Run();
  ASSERT_EQ(0, second.exit_code) << second.err;
  const BoardTree twice = ComparableTree(board.root());
  const std::vector<TracedCall> calls = ParseTrace(ReadWholeFile(trace_path));
  ASSERT_GT(calls.size(), 100u);

  // Each listing's replacements, by the index of the rename in the run.
  std::map<std::string, std::vector<size_t>> renames;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].renamed_to.empty()) continue;
    ASSERT_EQ(0u, calls[i].renamed_to.rfind(board.root() + "/", 0));
    const std::string renamed =
        calls[i].renamed_to.substr(board.root().size() + 1);
    // The new archive is moved into place too; only listings count here.
    if (new_listings.count(renamed) == 0) continue;
    renames[renamed].push_back(i);
  }
  const std::string master_listing =
      TreePath(board, std::string(kMasterDir) + "SFFILES.BBS");
  ASSERT_EQ(3u, renames[master_listing].size());
  for (const auto& [listing, bytes] : new_listings) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(listing == master_listing       ? 3u
              : original.at(listing) == bytes ? 0u
                                              : 1u,
              renames[listing].size());
  }
  // After the second replacement of the master-list area's listing, which
  // enters the master list and its archive, the next run is a second run.
  const size_t entries_added = renames[master_listing][1];

  // Kill points spread over the whole run: every k-th call, and the calls
  // right before and after each replacement.
  const size_t wanted =
      static_cast<size_t>((kSanitized ? 16 : 50) * FaultScale());
  const size_t step = std::max<size_t>(1, calls.size() / wanted);
  std::set<size_t> points;
  for (size_t i = 0; i < calls.size(); i += step) points.insert(i);
  for (const auto& [listing, at] : renames)
    for (size_t i : at) {
      points.insert(i);
      if (i + 1 < calls.size()) points.insert(i + 1);
    }

  // The master-list area's listing between its replacements: one version
  // for each number of replacements made, the same at every kill point.
  std::map<size_t, std::string> master_versions;
  for (size_t point : points) {
    const TracedCall& call = calls[point];
    SCOPED_TRACE("killed entering " + call.name + " number " +
                 std::to_string(call.ordinal) + " (call " +
                 std::to_string(point) + " of " + std::to_string(calls.size()) +
                 ")");
    ASSERT_TRUE(RestoreBoardTree(board.root(), original, &error)) << error;
    ProgramOutput killed = RunTraced(
        board, {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                "inject=" + call.name +
                    ":signal=SIGKILL:when=" + std::to_string(call.ordinal)});
    reaper.ReapAll();
    ASSERT_EQ(SIGKILL, killed.signal) << killed.exit_code << " " << killed.err;

    // Every listing is the old one or a complete new one: the one that the
    // replacements made so far put there.
    const std::map<std::string, std::string> listings = Listings(board.root());
    for (const auto& [listing, bytes] : new_listings) {
      SCOPED_TRACE(listing);
      const std::vector<size_t>& at = renames[listing];
      const size_t made = static_cast<size_t>(
          std::lower_bound(at.begin(), at.end(), point) - at.begin());
      ASSERT_EQ(1u, listings.count(listing));
      const std::string& now = listings.at(listing);
      if (made == 0) {
        EXPECT_TRUE(SameBytes(original.at(listing), now));
      } else if (made == at.size()) {
        EXPECT_TRUE(SameBytes(bytes, now));
      } else {
        auto [version, added] = master_versions.emplace(made, now);
        if (!added) {
          EXPECT_TRUE(SameBytes(version->second, now));
        }
      }
    }

    // Every bulletin and the master list is, at the kill, the beginning of
    // what the uninterrupted run writes into it.
    for (const auto& [path, bytes] : ReadBoardTree(board.root())) {
      const std::string name = fs::path(path).filename().string();
      const bool bulletin =
          path.rfind("SF/TEXT/", 0) == 0 &&
          (name.rfind("MGlst", 0) == 0 || name.rfind("MGLst", 0) == 0 ||
           name.rfind("Filst", 0) == 0);
      if (!bulletin && path != "FILES/MASTER/ALLFILES.TXT") continue;
      SCOPED_TRACE(path);
      ASSERT_EQ(1u, once.count(path));
      EXPECT_TRUE(SameBytes(once.at(path).substr(0, bytes.size()), bytes));
    }

    // The next run finishes the job.  A listing replaced before the kill is
    // the old listing the next run finds, so its backup holds the new one
    // (the backup keeps the listing as the run found it).  Once the
    // master-list area's listing holds the new entries, the next run is a
    // second run: its listing and the master list show those entries.
    ProgramOutput next = board.Run();
    EXPECT_EQ(0, next.exit_code) << next.err;
    EXPECT_EQ(first.err, next.err);
    BoardTree expected = point > entries_added ? twice : once;
    if (point <= entries_added) {
      for (const auto& [listing, at] : renames) {
        if (at.size() != 1 || at[0] >= point) continue;
        const std::string backup =
            (fs::path(listing).parent_path() / "SFFILES.BAK").string();
        expected[backup] = new_listings.at(listing);
      }
    }
    EXPECT_TRUE(SameTree(expected, ComparableTree(board.root())));
  }

  // The versions between: first the area rewritten in the loop, then the
  // same with the two new entries appended.
  ASSERT_EQ(2u, master_versions.size());
  const std::string& final_listing = new_listings.at(master_listing);
  const std::vector<std::string> final_lines = TextLines(final_listing);
  ASSERT_GE(final_lines.size(), 2u);
  const std::string entries = Crlf({final_lines.end() - 2, final_lines.end()});
  EXPECT_TRUE(SameBytes(master_versions[1] + entries, master_versions[2]));
  EXPECT_EQ(1u, Occurrences(master_versions[1], kCredit));
  const size_t body = final_listing.find("\r\nNEWFILES.TXT");
  const size_t rewritten_body = master_versions[1].find("\r\nNEWFILES.TXT");
  ASSERT_NE(std::string::npos, body);
  ASSERT_NE(std::string::npos, rewritten_body);
  EXPECT_EQ(
      final_listing.substr(body, final_listing.size() - body - entries.size()),
      master_versions[1].substr(rewritten_body));
}

// --- The board at work
// ---------------------------------------------------------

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
// host's own file layer unchanged.
class BoardAtWorkDisk : public DiskInterface {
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
  std::string HostPath(const std::string& path) override {
    return real_.HostPath(path);
  }
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override {
    return real_.MakeWorkDirectoryBeside(host_file, dos_error);
  }
  void FilesChangedByOthers() override { real_.FilesChangedByOthers(); }

 private:
  struct Trigger {
    std::string dos_path, script;
    bool fired;
    ProgramOutput run;
  };
  static bool SameDosPath(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) ==
                    std::toupper(static_cast<unsigned char>(y));
           });
  }

  RealDiskInterface real_;
  std::vector<Trigger> triggers_;
};

// Runs the whole job in this process over `disk`, as the binary does.
int RunInProcess(const BuiltBoard& board, DiskInterface& disk,
                 std::string* err) {
  Screen screen;
  const char* path = std::getenv("PATH");
  RealProcessRunner processes(path ? path : "");
  SystemClock clock;
  std::ostringstream err_stream;
  RunContext ctx{{}, {}, screen, disk, processes, clock, err_stream};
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

// --- Files the program may not read or write
// -----------------------------------

mode_t ModeOf(const std::string& host_path) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string NotFound(const std::string& path) {
  return "vantrel: File Error.... " + path + " Not Found\n";
}
std::string CannotOpen(const std::string& path) {
  return "vantrel: File Error.... " + path + " Cannot Open\n";
}

class PermissionTest : public BoardRunTest {
 public:
  // Three areas and the master list's, file checks on: every listed file
  // is on the disk, with a size other than the listed one.
  static BoardDescription PermissionBoard() {
    BoardDescription description = FaultBoard(2, 3);
    SetLine(&description, kVerifyLine, "Y Y");
    for (int a = 1; a <= 3; ++a)
      for (int e = 0; e < 3; ++e)
        description.areas[static_cast<size_t>(a - 1)].files.push_back(
            {ListedFile(a, e), 500 + 10 * a + e});
    return description;
  }

  // The tree that `description` gives after one run: what the rules give
  // for a board that lacks what the test takes away.
  static BoardTree TreeAfterRun(const BoardDescription& description) {
    BuiltBoard like(description);
    EXPECT_TRUE(like.built()) << like.error();
    EXPECT_EQ(0, like.Run().exit_code);
    return ComparableTree(like.root());
  }

  // Prepares the board for the unprivileged user (who owns it all) and
  // runs it as that user.
  ProgramOutput RunAsNobody() {
    RunOptions options;
    options.user_id = kNobody;
    return board_->Run(false, options);
  }

  std::string Host(const std::string& dos_path) const {
    return board_->Host(dos_path);
  }
};

// A listing the program cannot read is reported as not found, like a
// missing one, and the area gets nothing further: no row, no lines in the
// master list.  But unlike a missing listing it is never replaced, not even
// from an older backup beside it: the listing would lose whatever it holds
// beyond that backup.
TEST_F(PermissionTest, ListingsThatCannotBeReadAreNeverReplaced) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hand the board to another user";
  const std::string kListing = "C:\\FILES\\A02\\SFFILES.BBS";
  const std::string kBackup = "C:\\FILES\\A02\\SFFILES.BAK";
  const std::string kOldBackup =
      Crlf({Entry(ListedFile(2, 0), "0,999", "02-01-96  From an older run")});
  struct Case {
    const char* what;
    bool as_nobody;
    bool old_backup;
    std::function<void(PermissionTest&)> take_away;
  } cases[] = {
      {"listing without read permission", true, false,
       [&](PermissionTest& t) { ::chmod(t.Host(kListing).c_str(), 0); }},
      {"listing without read permission beside an older backup", true, true,
       [&](PermissionTest& t) { ::chmod(t.Host(kListing).c_str(), 0); }},
      {"area directory without any permission", true, false,
       [&](PermissionTest& t) {
         ::chmod(t.Host("C:\\FILES\\A02\\").c_str(), 0);
       }},
      {"listing that is a directory", false, false,
       [&](PermissionTest& t) {
         fs::remove(t.Host(kListing));
         fs::create_directory(t.Host(kListing));
         std::ofstream(t.Host(kListing) + "/INSIDE.TXT") << "kept";
       }},
      {"listing that is a directory beside an older backup", false, true,
       [&](PermissionTest& t) {
         fs::remove(t.Host(kListing));
         fs::create_directory(t.Host(kListing));
         std::ofstream(t.Host(kListing) + "/INSIDE.TXT") << "kept";
       }},
  };
  BoardDescription without_listing = PermissionBoard();
  without_listing.areas[1].has_listing = false;
  const BoardTree like_missing = TreeAfterRun(without_listing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(PermissionBoard());
    if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, board_->root());
        !why.empty())
      GTEST_SKIP() << why;
    const std::string listing = board_->Read(kListing);
    if (c.old_backup) board_->Write(kBackup, kOldBackup);
    c.take_away(*this);
    const mode_t mode = ModeOf(Host(kListing));
    if (c.as_nobody) GiveTo(board_->root(), kNobody);
    ProgramOutput run = c.as_nobody ? RunAsNobody() : board_->Run();

    EXPECT_EQ(0, run.exit_code) << run.err;
    // A directory is not read, and the sysop is told what it is.
    const std::string why = c.as_nobody
                                ? ""
                                : "vantrel: " + kListing +
                                      " is a directory, not a file: not read\n";
    EXPECT_EQ(why + NotFound(kListing) +
                  CannotOpen(c.old_backup ? kListing : kBackup) +
                  reference_run_.err,
              run.err);
    BoardTree expected = like_missing;
    if (fs::is_directory(Host(kListing)))
      expected[Path(kListing) + "/INSIDE.TXT"] = "kept";
    else
      expected[Path(kListing)] = listing;
    if (c.old_backup) expected[Path(kBackup)] = kOldBackup;
    EXPECT_TRUE(SameTree(expected, ComparableTree(board_->root())));
    EXPECT_EQ(mode, ModeOf(Host(kListing)));
  }
}

// A download file the program may not read or write is still measured,
// and keeps its mode: nothing needs more than reading a directory.  A
// read-only listing is not replaced, as DOS cannot create a read-only file
// anew: the area is reported as a listing that cannot be created is, and
// gets nothing further (no row, no block in the master list), while the
// run goes on and ends as a complete run.
TEST_F(PermissionTest, ReadOnlyAndUnreadableFilesAreMeasuredAndKeepTheirModes) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hand the board to another user";
  Prepare(PermissionBoard());
  if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, board_->root());
      !why.empty())
    GTEST_SKIP() << why;
  BoardDescription without_listing = PermissionBoard();
  without_listing.areas[2].has_listing = false;
  BoardTree expected = TreeAfterRun(without_listing);
  expected[Listing(3)] = board_->Read(AreaDir(3) + "SFFILES.BBS");
  expected[Backup(3)] = ref_.at(Backup(3));
  const std::string read_only = Host(AreaDir(1) + ListedFile(1, 0));
  const std::string unreadable = Host(AreaDir(1) + ListedFile(1, 1));
  const std::string listing = Host(AreaDir(3) + "SFFILES.BBS");
  GiveTo(board_->root(), kNobody);
  ::chmod(read_only.c_str(), 0444);
  ::chmod(unreadable.c_str(), 0);
  ::chmod(listing.c_str(), 0444);
  ProgramOutput run = RunAsNobody();
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(CannotOpen(AreaDir(3) + "SFFILES.BBS") + reference_run_.err,
            run.err);
  const BoardTree tree = ComparableTree(board_->root());
  EXPECT_TRUE(SameTree(expected, tree));
  EXPECT_EQ(ref_.at(Listing(1)), tree.at(Listing(1)));
  EXPECT_EQ(ref_.at(Listing(2)), tree.at(Listing(2)));
  EXPECT_EQ(0444u, ModeOf(read_only));
  EXPECT_EQ(0u, ModeOf(unreadable));
  EXPECT_EQ(0444u, ModeOf(listing));
}

// Where the program may not create or write an output, the run ends at
// once with the error its write gives (access denied is 5), or with the
// fatal box of a backup that cannot be created; whatever it had written
// before stays, and no listing changes after that.
TEST_F(PermissionTest, OutputsThatCannotBeWrittenEndTheRun) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hand the board to another user";
  std::vector<std::string> area_keys;
  for (int a = 1; a <= 4; ++a)
    area_keys.push_back(a <= 3 ? AreaKey(a) : "Master Lists");
  const std::string kOldBulletin = "an old bulletin\r\n";
  struct Case {
    const char* what;
    std::function<void(PermissionTest&)> take_away;
    int exit_code;
    std::string err;
    // From the board as built: what the run leaves.
    std::function<void(PermissionTest&, BoardTree*)> expect;
  } cases[] = {
      {"text directory without write permission",
       [](PermissionTest& t) { ::chmod(t.Host(kTextDir).c_str(), 0555); }, 5,
       "vantrel: runtime error 5 creating C:\\SF\\TEXT\\MGlst10.BBS: access denied\n",
       [](PermissionTest&, BoardTree*) {}},
      {"read-only bulletin",
       [&](PermissionTest& t) {
         t.board_->Write("C:\\SF\\TEXT\\Filst10.CLR", kOldBulletin);
         ::chmod(t.Host("C:\\SF\\TEXT\\Filst10.CLR").c_str(), 0444);
       },
       5,
       "vantrel: runtime error 5 creating C:\\SF\\TEXT\\Filst10.CLR: access denied\n",
       [&](PermissionTest& t, BoardTree* expected) {
         for (const std::string& path :
              BulletinFiles(*t.board_, Family::kMessages))
           (*expected)[path] = t.ref_.at(path);
         const std::string plain = t.Path("C:\\SF\\TEXT\\Filst10.BBS");
         (*expected)[plain] = BulletinAfterRows(t.ref_.at(plain), area_keys, 0);
         (*expected)[t.Path("C:\\SF\\TEXT\\Filst10.CLR")] = kOldBulletin;
       }},
      {"master list's directory without write permission",
       [](PermissionTest& t) { ::chmod(t.Host(kMasterDir).c_str(), 0555); }, 5,
       "vantrel: runtime error 5 creating C:\\FILES\\MASTER\\ALLFILES.TXT: access denied\n",
       [&](PermissionTest& t, BoardTree* expected) {
         for (const std::string& path :
              BulletinFiles(*t.board_, Family::kMessages))
           (*expected)[path] = t.ref_.at(path);
         for (const std::string& path :
              BulletinFiles(*t.board_, Family::kFiles))
           (*expected)[path] = BulletinAfterRows(t.ref_.at(path), area_keys, 0);
       }},
      {"area directory without write permission",
       [](PermissionTest& t) { ::chmod(t.Host(AreaDir(2)).c_str(), 0555); }, 1,
       "vantrel: File Error.... C:\\FILES\\A02\\SFFILES.BAK Cannot Create Program "
       "Terminated....\n",
       [&](PermissionTest& t, BoardTree* expected) {
         *expected = t.TreeEndedInArea(2, 3);
         expected->erase(t.Backup(2));
         for (const std::string& path :
              BulletinFiles(*t.board_, Family::kFiles))
           (*expected)[path] = BulletinAfterRows(t.ref_.at(path), area_keys, 1);
         (*expected)[t.Path(std::string(kMasterDir) + "ALLFILES.TXT")] = "";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(PermissionBoard());
    if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, board_->root());
        !why.empty())
      GTEST_SKIP() << why;
    GiveTo(board_->root(), kNobody);
    c.take_away(*this);
    BoardTree expected = ReadBoardTree(board_->root());
    c.expect(*this, &expected);
    ProgramOutput run = RunAsNobody();
    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(SameTree(expected, ReadBoardTree(board_->root())));
  }
}

}  // namespace
}  // namespace vantrel
