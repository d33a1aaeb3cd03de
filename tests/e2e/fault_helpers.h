// What the fault tests share (full_disk_test.cc, kill_point_test.cc,
// board_at_work_test.cc, permission_test.cc): the board they run on, the
// names of its files and bulletin rows, the trees they compare and the
// fixture that keeps a reference run beside the board under test.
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

#ifndef VANTREL_TESTS_E2E_FAULT_HELPERS_H_
#define VANTREL_TESTS_E2E_FAULT_HELPERS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace fault_tests {

// VANTREL_FAULT_SCALE, at least 1.
int FaultScale();

// Configuration lines by number, counted from 1.
enum ConfigLine {
  kVerifyLine = 3,
  kMasterListLine = 6,
  kMasterSkipLine = 15,
};

std::string TwoDigits(int n);

// The key that finds the row of conference or area `n` in a bulletin: its
// description, unique because every number has two digits.
std::string ConferenceKey(int n);
std::string AreaKey(int n);
std::string AreaDir(int n);
inline constexpr const char* kMasterDir = "C:\\FILES\\MASTER\\";
inline constexpr const char* kTextDir = "C:\\SF\\TEXT\\";

// The name of entry e of area a's listing.
std::string ListedFile(int area, int entry);

// A board with every output switched on (style 1, lists for the levels 10
// and 20, the master list in the last area) and `conferences` message
// conferences and `areas` file areas of level 0, which every list takes.
// Area n's listing holds three entries and a continuation line; area
// `big_area` (none when 0) holds `big_entries` entries instead.  The files
// are not looked up (VerifyFiles off), so every line stays as it is.
BoardDescription FaultBoard(int conferences, int areas, int big_area = 0,
                            int big_entries = 0);

// The path of a board file relative to the board's root, as the trees key
// it.
std::string TreePath(const BuiltBoard& board, const std::string& dos_path);

// The tree with the master list's archive replaced by the names and the
// bytes it holds: zip stores the time the master list was written, so two
// runs never give the same archive bytes, but they must give the same
// content.  Without unzip only the archive's size is compared.
BoardTree ComparableTree(const std::string& root);

// A bulletin as the run leaves it after the header and the first `rows` of
// its rows, which stand one to a line and are found by `keys`, in order.
std::string BulletinAfterRows(const std::string& bulletin,
                              const std::vector<std::string>& keys,
                              size_t rows);

enum class Family { kMessages, kFiles };

// The bulletins of a family in the order a row goes to them.
std::vector<std::string> BulletinFiles(const BuiltBoard& board, Family family);

// Where the master list holds the block of area n (counted from 1), the
// seven lines the area's own lines follow, and where the area's lines end.
struct MasterListArea {
  size_t block_start, block_end, end;
};

std::vector<MasterListArea> MasterListAreas(const std::string& master_list);

// Two copies of one board: the reference, run once as it is, and the board
// the test runs, as it was built.
class BoardRunTest : public ::testing::Test {
 public:
  void Prepare(const BoardDescription& description) {
    reference_board = std::make_unique<BuiltBoard>(description);
    test_board = std::make_unique<BuiltBoard>(description);
    ASSERT_TRUE(reference_board->built()) << reference_board->error();
    ASSERT_TRUE(test_board->built()) << test_board->error();
    original_tree = ReadBoardTree(test_board->root());
    reference_run = reference_board->Run();
    ASSERT_EQ(0, reference_run.exit_code) << reference_run.err;
    reference_tree = ComparableTree(reference_board->root());
  }

  // Puts the board back as it was built.
  bool Restore() {
    std::string error;
    bool ok = RestoreBoardTree(test_board->root(), original_tree, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Runs the board with every write failing beyond `limit` bytes.
  ProgramOutput RunWithLimit(size_t limit) {
    RunOptions options;
    options.file_size_limit = static_cast<int64_t>(limit);
    return test_board->Run(false, options);
  }

  std::string Path(const std::string& dos_path) const {
    return TreePath(*test_board, dos_path);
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
    BoardTree expected = original_tree;
    for (const std::string& path :
         BulletinFiles(*test_board, Family::kMessages))
      expected[path] = reference_tree.at(path);
    for (int a = 1; a < failed; ++a)
      expected[Listing(a)] = reference_tree.at(Listing(a));
    for (int a = 1; a <= failed && a <= areas; ++a)
      expected[Backup(a)] = original_tree.at(Listing(a));
    return expected;
  }

  std::unique_ptr<BuiltBoard> reference_board, test_board;
  ProgramOutput reference_run;
  // The test board's tree as built, and the reference's after its run.
  BoardTree original_tree, reference_tree;
};

}  // namespace fault_tests
}  // namespace vantrel

#endif  // VANTREL_TESTS_E2E_FAULT_HELPERS_H_
