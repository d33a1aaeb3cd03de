// The real binary on boards with files and directories the program may not
// read or write: no listing is ever lost or replaced, every failure is
// reported and the exit code says which kind it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/fault_helpers.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/other_users.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

using namespace fault_tests;

namespace fs = std::filesystem;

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
    return test_board->Run(false, options);
  }

  std::string Host(const std::string& dos_path) const {
    return test_board->Host(dos_path);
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
    if (std::string why =
            WhyOthersCannotRun(VANTREL_BINARY, test_board->root());
        !why.empty())
      GTEST_SKIP() << why;
    const std::string listing = test_board->Read(kListing);
    if (c.old_backup) test_board->Write(kBackup, kOldBackup);
    c.take_away(*this);
    const mode_t mode = ModeOf(Host(kListing));
    if (c.as_nobody) GiveTo(test_board->root(), kNobody);
    ProgramOutput run = c.as_nobody ? RunAsNobody() : test_board->Run();

    EXPECT_EQ(0, run.exit_code) << run.err;
    // A directory is not read, and the sysop is told what it is.
    const std::string why = c.as_nobody
                                ? ""
                                : "vantrel: " + kListing +
                                      " is a directory, not a file: not read\n";
    EXPECT_EQ(why + NotFound(kListing) +
                  CannotOpen(c.old_backup ? kListing : kBackup) +
                  reference_run.err,
              run.err);
    BoardTree expected = like_missing;
    if (fs::is_directory(Host(kListing)))
      expected[Path(kListing) + "/INSIDE.TXT"] = "kept";
    else
      expected[Path(kListing)] = listing;
    if (c.old_backup) expected[Path(kBackup)] = kOldBackup;
    EXPECT_TRUE(SameTree(expected, ComparableTree(test_board->root())));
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
  if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, test_board->root());
      !why.empty())
    GTEST_SKIP() << why;
  BoardDescription without_listing = PermissionBoard();
  without_listing.areas[2].has_listing = false;
  BoardTree expected = TreeAfterRun(without_listing);
  expected[Listing(3)] = test_board->Read(AreaDir(3) + "SFFILES.BBS");
  expected[Backup(3)] = reference_tree.at(Backup(3));
  const std::string read_only = Host(AreaDir(1) + ListedFile(1, 0));
  const std::string unreadable = Host(AreaDir(1) + ListedFile(1, 1));
  const std::string listing = Host(AreaDir(3) + "SFFILES.BBS");
  GiveTo(test_board->root(), kNobody);
  ::chmod(read_only.c_str(), 0444);
  ::chmod(unreadable.c_str(), 0);
  ::chmod(listing.c_str(), 0444);
  ProgramOutput run = RunAsNobody();
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(CannotOpen(AreaDir(3) + "SFFILES.BBS") + reference_run.err,
            run.err);
  const BoardTree tree = ComparableTree(test_board->root());
  EXPECT_TRUE(SameTree(expected, tree));
  EXPECT_EQ(reference_tree.at(Listing(1)), tree.at(Listing(1)));
  EXPECT_EQ(reference_tree.at(Listing(2)), tree.at(Listing(2)));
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
         t.test_board->Write("C:\\SF\\TEXT\\Filst10.CLR", kOldBulletin);
         ::chmod(t.Host("C:\\SF\\TEXT\\Filst10.CLR").c_str(), 0444);
       },
       5,
       "vantrel: runtime error 5 creating C:\\SF\\TEXT\\Filst10.CLR: access denied\n",
       [&](PermissionTest& t, BoardTree* expected) {
         for (const std::string& path :
              BulletinFiles(*t.test_board, Family::kMessages))
           (*expected)[path] = t.reference_tree.at(path);
         const std::string plain = t.Path("C:\\SF\\TEXT\\Filst10.BBS");
         (*expected)[plain] =
             BulletinAfterRows(t.reference_tree.at(plain), area_keys, 0);
         (*expected)[t.Path("C:\\SF\\TEXT\\Filst10.CLR")] = kOldBulletin;
       }},
      {"master list's directory without write permission",
       [](PermissionTest& t) { ::chmod(t.Host(kMasterDir).c_str(), 0555); }, 5,
       "vantrel: runtime error 5 creating C:\\FILES\\MASTER\\ALLFILES.TXT: access denied\n",
       [&](PermissionTest& t, BoardTree* expected) {
         for (const std::string& path :
              BulletinFiles(*t.test_board, Family::kMessages))
           (*expected)[path] = t.reference_tree.at(path);
         for (const std::string& path :
              BulletinFiles(*t.test_board, Family::kFiles))
           (*expected)[path] =
               BulletinAfterRows(t.reference_tree.at(path), area_keys, 0);
       }},
      {"area directory without write permission",
       [](PermissionTest& t) { ::chmod(t.Host(AreaDir(2)).c_str(), 0555); }, 1,
       "vantrel: File Error.... C:\\FILES\\A02\\SFFILES.BAK Cannot Create Program "
       "Terminated....\n",
       [&](PermissionTest& t, BoardTree* expected) {
         *expected = t.TreeEndedInArea(2, 3);
         expected->erase(t.Backup(2));
         for (const std::string& path :
              BulletinFiles(*t.test_board, Family::kFiles))
           (*expected)[path] =
               BulletinAfterRows(t.reference_tree.at(path), area_keys, 1);
         // The unfinished master list never took the old one's place.
         const std::string master =
             t.Path(std::string(kMasterDir) + "ALLFILES.TXT");
         if (!t.original_tree.count(master)) expected->erase(master);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(PermissionBoard());
    if (std::string why =
            WhyOthersCannotRun(VANTREL_BINARY, test_board->root());
        !why.empty())
      GTEST_SKIP() << why;
    GiveTo(test_board->root(), kNobody);
    c.take_away(*this);
    BoardTree expected = ReadBoardTree(test_board->root());
    c.expect(*this, &expected);
    ProgramOutput run = RunAsNobody();
    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(SameTree(expected, ReadBoardTree(test_board->root())));
  }
}

}  // namespace
}  // namespace vantrel
