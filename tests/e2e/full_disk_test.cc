// The real binary on boards written by the builder, when the disk fills up
// in the middle of any output: a bulletin, the master list, a backup or a
// listing.  No listing is ever lost or left half-written, every failure is
// reported and the exit code says which kind it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/fault_helpers.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

using namespace fault_tests;

namespace fs = std::filesystem;

using FullDiskTest = BoardRunTest;

std::string RunTimeError(const std::string& path) {
  return "vantrel: runtime error 101 writing " + path + ": write failure\n";
}

// The end of the row of keys[row] (counted from 0) in a bulletin.
size_t RowEnd(const std::string& bulletin, const std::vector<std::string>& keys,
              size_t row) {
  return BulletinAfterRows(bulletin, keys, row + 1).size();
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
  const BoardTree now = ReadBoardTree(test.test_board->root());
  EXPECT_TRUE(SameBytes(test.reference_tree.at(files[named]).substr(0, limit),
                        now.at(files[named])));
  for (const auto& [path, bytes] : now) {
    SCOPED_TRACE(path);
    auto ref = test.reference_tree.find(path);
    auto old = test.original_tree.find(path);
    const std::string name = fs::path(path).filename().string();
    if (std::find(files.begin(), files.end(), path) != files.end()) {
      ASSERT_NE(ref, test.reference_tree.end());
      EXPECT_TRUE(SameBytes(ref->second.substr(0, bytes.size()), bytes));
    } else if (complete.count(path)) {
      ASSERT_NE(ref, test.reference_tree.end());
      EXPECT_TRUE(SameBytes(ref->second, bytes));
    } else if (name == "SFFILES.BBS") {
      ASSERT_NE(old, test.original_tree.end());
      EXPECT_TRUE(bytes == old->second || bytes == ref->second);
    } else if (name == "SFFILES.BAK") {
      const std::string listing =
          (fs::path(path).parent_path() / "SFFILES.BBS").string();
      EXPECT_TRUE(SameBytes(test.original_tree.at(listing), bytes));
    } else {
      ASSERT_NE(old, test.original_tree.end());
      EXPECT_TRUE(SameBytes(old->second, bytes));
    }
  }
}

TEST_F(FullDiskTest, MessageBulletinRowEndsTheRunBeforeTheFilePass) {
  Prepare(FaultBoard(30, 3));
  const std::vector<std::string> files =
      BulletinFiles(*test_board, Family::kMessages);
  std::vector<std::string> keys;
  for (int c = 1; c <= 30; ++c) keys.push_back(ConferenceKey(c));
  for (size_t limit : RowLimits(reference_tree, files, keys, 0)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ASSERT_TRUE(Restore());
    ProgramOutput run = RunWithLimit(limit);
    ExpectEndedByBulletin(*this, run, files, limit, {});
    // The file pass never began: no listing, backup or file-area bulletin.
    EXPECT_TRUE(SameTree(original_tree, [&] {
      BoardTree now = ReadBoardTree(test_board->root());
      for (const std::string& file : files) {
        auto old = original_tree.find(file);
        if (old == original_tree.end())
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
  const std::vector<std::string> files =
      BulletinFiles(*test_board, Family::kFiles);
  std::vector<std::string> keys;
  for (int a = 1; a <= 30; ++a) keys.push_back(AreaKey(a));
  // Everything else the run writes fits: the message bulletins, the
  // listings and their backups.
  size_t floor = 0;
  for (const auto& [path, bytes] : reference_tree) {
    auto before = original_tree.find(path);
    if (std::find(files.begin(), files.end(), path) == files.end() &&
        (before == original_tree.end() || before->second != bytes))
      floor = std::max(floor, bytes.size());
  }
  std::set<std::string> message_bulletins;
  for (const std::string& path : BulletinFiles(*test_board, Family::kMessages))
    message_bulletins.insert(path);
  for (size_t limit : RowLimits(reference_tree, files, keys, floor)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ASSERT_TRUE(Restore());
    ProgramOutput run = RunWithLimit(limit);
    ExpectEndedByBulletin(*this, run, files, limit, message_bulletins);
  }
}

TEST_F(FullDiskTest, MasterListBlockKeepsTheAreaBeingCopied) {
  Prepare(FaultBoard(2, 30));
  const std::string master = Path(std::string(kMasterDir) + "ALLFILES.TXT");
  const std::string& full_list = reference_tree.at(master);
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
    // The list is written beside the old one, which stays as it was.
    if (original_tree.count(master))
      expected[master] = original_tree.at(master);
    else
      expected.erase(master);
    for (const std::string& path : BulletinFiles(*test_board, Family::kFiles))
      expected[path] =
          BulletinAfterRows(reference_tree.at(path), keys,
                            static_cast<size_t>(failed - (in_block ? 1 : 0)));
    EXPECT_TRUE(SameTree(expected, ReadBoardTree(test_board->root())));
  }
  // The board above fails in a block and in a line.
  EXPECT_EQ(2u, seen_in_block.size());
}

// The fault board with an end mark behind the big area's last line: its
// backup, which holds the lines alone, is then a copy on the disk, not a
// second name of the listing, and can meet a full disk.
BoardDescription CopiedBackupBoard() {
  BoardDescription board =
      FaultBoard(2, 4, /*big_area=*/2, /*big_entries=*/800);
  board.areas[1].listing_lines.back() += "\x1A";
  return board;
}

TEST_F(FullDiskTest, BackupEndsTheRunAndKeepsItsListing) {
  Prepare(CopiedBackupBoard());
  // Everything fits but the big listing's backup.
  const std::string& big = original_tree.at(Listing(2));
  const size_t limit = 20000;
  ASSERT_GT(big.size(), limit);

  ProgramOutput run = RunWithLimit(limit);
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(RunTimeError("C:\\FILES\\A02\\SFFILES.BAK"), run.err);
  BoardTree expected = TreeEndedInArea(2, 4);
  expected[Backup(2)] = big.substr(0, limit);
  std::vector<std::string> keys = {AreaKey(1), AreaKey(2)};
  for (const std::string& path : BulletinFiles(*test_board, Family::kFiles))
    expected[path] = BulletinAfterRows(reference_tree.at(path), keys, 1);
  // The master list is written beside the old one, which stays as it was.
  const std::string master = Path(std::string(kMasterDir) + "ALLFILES.TXT");
  if (original_tree.count(master))
    expected[master] = original_tree.at(master);
  else
    expected.erase(master);
  EXPECT_TRUE(SameTree(expected, ReadBoardTree(test_board->root())));
}

TEST_F(FullDiskTest, ListingThatDoesNotFitIsKeptAndTheRunGoesOn) {
  // The big listing is left out of the master list, so that everything
  // else fits below the limit; its backup fits, its new listing does not.
  BoardDescription description =
      FaultBoard(2, 4, /*big_area=*/2, /*big_entries=*/800);
  SetLine(&description, kMasterSkipLine, "2");
  Prepare(description);
  const std::string& big = original_tree.at(Listing(2));

  ProgramOutput run = RunWithLimit(big.size() + 200);
  EXPECT_EQ(101, run.exit_code);
  EXPECT_EQ(
      "vantrel: File Error.... C:\\FILES\\A02\\SFFILES.BBS Cannot Write\n" +
          reference_run.err,
      run.err);
  BoardTree expected = reference_tree;
  expected[Listing(2)] = big;
  EXPECT_TRUE(SameTree(expected, ComparableTree(test_board->root())));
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
      {"backup", CopiedBackupBoard(), AreaDir(2), "C:\\FILES\\A02\\SFFILES.BAK",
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

}  // namespace
}  // namespace vantrel
