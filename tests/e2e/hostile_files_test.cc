// The real binary on boards whose directories other accounts can write to
// (callers' uploads land there): what another account plants at the names
// the run reads and writes (a link to a file of root's, a named pipe) is
// never followed, read, written into or waited on; root's own links are
// followed and stay links; a run by a member of the board's group keeps
// every listing's owner and group; DOS paths stay on their drive; and a
// CD-ROM area whose local listing is gone takes no other area's backup.
//
// Every run has a time limit, so that a run waiting on a pipe fails here
// instead of hanging.  The cases that need root skip themselves without it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/other_users.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Another account: it owns what the tests plant, or the whole board.
constexpr int kOther = 65534;
// A member of kOther's group that is not kOther.
constexpr int kMember = 4242;
constexpr int kTimeLimit = 60;

std::string AreaDir(int n) {
  return "C:\\FILES\\A0" + std::to_string(n) + "\\";
}
std::string ListingOf(int n) { return AreaDir(n) + "SFFILES.BBS"; }
constexpr const char* kMasterListing = "C:\\FILES\\MASTER\\SFFILES.BBS";

// Root's file that a planted link points to: it looks like a listing, so
// that any output it reached would show its marker.
constexpr const char* kSecret =
    "SECRET.TXT      0,010  01-01-96  root's own file, marker Xyzzy-Plugh\r\n";

// Three areas and the master list's, every output switched on.
BoardDescription HostileBoard() {
  BoardDescription board = BoardWithConfig(
      {"Hostile Test Board", "Test Sysop", "N", "C:\\SF\\", "Y", "Y 4",
       "ALLFILES.TXT", "Z", "Y 1", "Y 1", "Y 1",
       "Every file on the board, one list", "10 20", "", "", "N"});
  for (int a = 1; a <= 3; ++a) {
    const std::string n = std::to_string(a);
    board.areas.push_back(Area(
        "File Area " + n, AreaDir(a),
        {Entry("A" + n + "_ONE.ZIP", "1,100", "03-01-96  One of area " + n),
         Entry("A" + n + "_TWO.ZIP", "2,200", "03-01-96  Two of area " + n),
         "\x02"
         "a second line"}));
  }
  board.areas.push_back(
      Area("Master Lists", "C:\\FILES\\MASTER\\",
           {Entry("README.TXT", "0,100", "03-01-96  Read me")}));
  return board;
}

// Every regular file below `root` by relative path, with its bytes; links
// and pipes are not followed.  The master list's archive stands by name
// only (zip stores the time the list was written).
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string path = fs::relative(entry.path(), root).string();
    tree[path] = path.size() > 4 && path.substr(path.size() - 4) == ".ZIP"
                     ? "an archive"
                     : ReadWholeFile(entry.path().string());
  }
  return tree;
}

std::string Differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& actual) {
  std::string out;
  for (const auto& [path, bytes] : expected) {
    auto it = actual.find(path);
    if (it == actual.end())
      out += "missing: " + path + "\n";
    else if (it->second != bytes)
      out += "differs: " + path + "\n";
  }
  for (const auto& [path, bytes] : actual)
    if (!expected.count(path)) out += "extra: " + path + "\n";
  return out;
}

std::string NotFound(const std::string& path) {
  return "vantrel: File Error.... " + path + " Not Found\n";
}
std::string CannotOpen(const std::string& path) {
  return "vantrel: File Error.... " + path + " Cannot Open\n";
}
std::string NotFollowed(const std::string& path) {
  return "vantrel: " + path + " is a link owned by user " +
         std::to_string(kOther) + ", not by root: not followed\n";
}
std::string NotRead(const std::string& path, const std::string& what) {
  return "vantrel: " + path + " is " + what + ", not a file: not read\n";
}

bool IsLink(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
bool IsPipe(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The board of a test and a reference: the same board, or the one the
// test's board should behave like, run as it is.
class HostileBoardTest : public testing::Test {
 protected:
  void Prepare(const BoardDescription& board, const BoardDescription& like) {
    reference_ = std::make_unique<BuiltBoard>(like);
    board_ = std::make_unique<BuiltBoard>(board);
    ASSERT_TRUE(reference_->built()) << reference_->error();
    ASSERT_TRUE(board_->built()) << board_->error();
    reference_run_ = Run(*reference_);
    ASSERT_EQ(0, reference_run_.exit_code) << reference_run_.err;
  }
  void Prepare(const BoardDescription& board) { Prepare(board, board); }

  static ProgramOutput Run(const BuiltBoard& board,
                           RunOptions options = RunOptions()) {
    options.time_limit_seconds = kTimeLimit;
    ProgramOutput run = board.Run(false, options);
    EXPECT_FALSE(run.timed_out) << "the run waited for ever";
    return run;
  }

  std::string Host(const std::string& dos_path) const {
    return board_->Host(dos_path);
  }

  // Root's file, outside the board, with a link to it owned by another
  // account at `dos_path`.
  void PlantLink(const std::string& dos_path) {
    std::ofstream(secret_.path() + "/SECRET", std::ios::binary) << kSecret;
    fs::remove(Host(dos_path));
    ASSERT_EQ(0, ::symlink((secret_.path() + "/SECRET").c_str(),
                           Host(dos_path).c_str()));
    ASSERT_EQ(0, ::lchown(Host(dos_path).c_str(), kOther, kOther));
  }
  void PlantPipe(const std::string& dos_path) {
    fs::remove(Host(dos_path));
    ASSERT_EQ(0, ::mkfifo(Host(dos_path).c_str(), 0666));
    ASSERT_EQ(0, ::lchown(Host(dos_path).c_str(), kOther, kOther));
  }
  // Root's file is as it was, and no output of the run holds its bytes.
  void ExpectSecretUntouched() {
    const std::string secret = secret_.path() + "/SECRET";
    if (!fs::exists(secret)) return;
    EXPECT_EQ(kSecret, ReadWholeFile(secret));
    for (const auto& [path, bytes] : Tree(board_->root()))
      EXPECT_EQ(std::string::npos, bytes.find("Xyzzy-Plugh")) << path;
  }

  std::unique_ptr<BuiltBoard> reference_, board_;
  ProgramOutput reference_run_;
  ScratchDirectory secret_;
};

// Planted at the old fixed name of the new listing's temporary file or at
// SFFILES.BAK, a link or a pipe changes nothing: the leftover goes, the
// backup is made anew in its place, and the run is the reference run.
TEST_F(HostileBoardTest, PlantedTemporaryNameOrBackupChangesNothing) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to plant another account's files";
  const std::string kOldTemporary = AreaDir(2) + ".SFFILES.BBS.vantrel-new";
  const std::string kBackup = AreaDir(2) + "SFFILES.BAK";
  struct Case {
    const char* what;
    std::string dos_path;
    bool link;
  } cases[] = {
      {"link at the old temporary name", kOldTemporary, true},
      {"pipe at the old temporary name", kOldTemporary, false},
      {"link at the backup", kBackup, true},
      {"pipe at the backup", kBackup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(HostileBoard());
    if (c.link)
      PlantLink(c.dos_path);
    else
      PlantPipe(c.dos_path);
    ProgramOutput run = Run(*board_);
    EXPECT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ(reference_run_.err, run.err);
    EXPECT_EQ("", Differences(Tree(reference_->root()), Tree(board_->root())));
    EXPECT_FALSE(IsLink(Host(c.dos_path)) || IsPipe(Host(c.dos_path)));
    ExpectSecretUntouched();
  }
}

// A listing that is another account's link or a pipe is not read: it is
// reported not found, named on the error stream, and the area gets nothing
// further, as if its listing were missing; the link or pipe stays.  The
// master-list area's listing as such a link gets no entries.
TEST_F(HostileBoardTest, PlantedListingIsNeitherReadNorReplaced) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to plant another account's files";
  BoardDescription without_listing = HostileBoard();
  without_listing.areas[1].has_listing = false;
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "pipe");
    Prepare(HostileBoard(), without_listing);
    if (link)
      PlantLink(ListingOf(2));
    else
      PlantPipe(ListingOf(2));
    ProgramOutput run = Run(*board_);
    EXPECT_EQ(0, run.exit_code) << run.err;
    // A missing listing beside no backup gives the backup's " Cannot
    // Open"; a link is left alone without it.
    std::string expected_err = reference_run_.err;
    if (link) {
      const std::string backup = CannotOpen(AreaDir(2) + "SFFILES.BAK");
      ASSERT_NE(std::string::npos, expected_err.find(backup));
      expected_err.erase(expected_err.find(backup), backup.size());
    }
    expected_err.insert(0, link ? NotFollowed(ListingOf(2))
                                : NotRead(ListingOf(2), "a named pipe"));
    EXPECT_EQ(expected_err, run.err);
    EXPECT_EQ("", Differences(Tree(reference_->root()), Tree(board_->root())));
    EXPECT_TRUE(link ? IsLink(Host(ListingOf(2))) : IsPipe(Host(ListingOf(2))));
    ExpectSecretUntouched();
  }

  Prepare(HostileBoard());
  PlantLink(kMasterListing);
  ProgramOutput run = Run(*board_);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(
      0u, run.err.find(NotFollowed(kMasterListing) + NotFound(kMasterListing)))
      << run.err;
  const std::string end =
      NotFollowed(kMasterListing) + CannotOpen(kMasterListing);
  ASSERT_GE(run.err.size(), end.size());
  EXPECT_EQ(end, run.err.substr(run.err.size() - end.size())) << run.err;
  EXPECT_TRUE(IsLink(Host(kMasterListing)));
  ExpectSecretUntouched();
}

// Root's own link as a listing is followed: the file it names is replaced
// (keeping its mode) and the link stays.  Any other run follows links too.
TEST_F(HostileBoardTest, OwnLinkAsTheListingIsFollowedAndKept) {
  Prepare(HostileBoard());
  const std::string real = board_->root() + "/REAL/LISTING.TXT";
  fs::create_directories(board_->root() + "/REAL");
  fs::rename(Host(ListingOf(2)), real);
  ::chmod(real.c_str(), 0640);
  ASSERT_EQ(0, ::symlink("../../REAL/LISTING.TXT", Host(ListingOf(2)).c_str()));
  ProgramOutput run = Run(*board_);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(reference_run_.err, run.err);
  EXPECT_TRUE(IsLink(Host(ListingOf(2))));
  EXPECT_EQ(reference_->Read(ListingOf(2)), ReadWholeFile(real));
  struct stat st;
  ASSERT_EQ(0, ::stat(real.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  std::map<std::string, std::string> tree = Tree(board_->root());
  tree["FILES/A02/SFFILES.BBS"] = tree["REAL/LISTING.TXT"];
  tree.erase("REAL/LISTING.TXT");
  EXPECT_EQ("", Differences(Tree(reference_->root()), tree));
}

// A sysop account in the board's group, not its owner, rewrites every
// listing with the board account's owner and group kept (the listings are
// written in place, which the run says once), and the bytes are those of
// any other run.
TEST_F(HostileBoardTest, GroupMembersRunKeepsOwnerAndGroup) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run as a member of another's group";
  Prepare(HostileBoard());
  if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, board_->root());
      !why.empty())
    GTEST_SKIP() << why;
  ::chown(board_->root().c_str(), kOther, kOther);
  ::chmod(board_->root().c_str(), 0775);
  for (const auto& entry : fs::recursive_directory_iterator(board_->root())) {
    ::lchown(entry.path().c_str(), kOther, kOther);
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0775 : 0664);
  }
  RunOptions options;
  options.user_id = kMember;
  options.groups = {kOther};
  ProgramOutput run = Run(*board_, options);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(
      "vantrel: " + ListingOf(1) +
          " is written in place to keep its owner and group, which this run "
          "cannot give a new file (and so is every such listing of this run)\n" +
          reference_run_.err,
      run.err);
  EXPECT_EQ("", Differences(Tree(reference_->root()), Tree(board_->root())));
  for (const std::string& listing : {ListingOf(1), ListingOf(2), ListingOf(3),
                                     std::string(kMasterListing)}) {
    SCOPED_TRACE(listing);
    struct stat st;
    ASSERT_EQ(0, ::stat(Host(listing).c_str(), &st));
    EXPECT_EQ(static_cast<uid_t>(kOther), st.st_uid);
    EXPECT_EQ(static_cast<gid_t>(kOther), st.st_gid);
    EXPECT_EQ(0664u, st.st_mode & 07777);
  }
}

// "C:\..\OUT\" is C:\OUT\ (".." at a drive's root is the root) and
// "C:\FILES\PICKS \" is C:\FILES\PICKS\ (DOS pads 8.3 names with blanks):
// the run writes what it writes for the plain paths, and nothing outside
// the drive; messages show the paths as stored.
TEST_F(HostileBoardTest, DosPathsStayOnTheirDrive) {
  struct Case {
    const char* stored;
    const char* plain;
  } cases[] = {
      {"C:\\..\\OUT\\", "C:\\OUT\\"},
      {"C:\\FILES\\..\\..\\OUT\\", "C:\\OUT\\"},
      {"C:\\FILES\\PICKS \\", "C:\\FILES\\PICKS\\"},
      {"\\FILES\\PICKS   \\", "C:\\FILES\\PICKS\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    BoardDescription stored = HostileBoard(), plain = HostileBoard();
    stored.areas[1].directory = c.stored;
    plain.areas[1].directory = c.plain;
    // Area 3's listing is missing, under the same kind of path.
    stored.areas[2].directory = std::string(c.stored) + "GONE \\";
    plain.areas[2].directory = std::string(c.plain) + "GONE\\";
    stored.areas[2].has_listing = plain.areas[2].has_listing = false;
    Prepare(stored, plain);
    const fs::path outside = fs::path(board_->root()).parent_path() / "OUT";
    const bool was_outside = fs::exists(outside);
    ProgramOutput run = Run(*board_);
    EXPECT_EQ(0, run.exit_code) << run.err;
    std::string expected_err = reference_run_.err;
    const std::string plain_gone = std::string(c.plain) + "GONE\\";
    for (size_t at = expected_err.find(plain_gone); at != std::string::npos;
         at = expected_err.find(plain_gone, at + 1))
      expected_err.replace(at, plain_gone.size(),
                           std::string(c.stored) + "GONE \\");
    EXPECT_EQ(expected_err, run.err);
    EXPECT_NE(std::string::npos, run.err.find(NotFound(std::string(c.stored) +
                                                       "GONE \\SFFILES.BBS")));
    // The area records hold the paths as stored; all else is the same.
    std::map<std::string, std::string> expected = Tree(reference_->root()),
                                       got = Tree(board_->root());
    expected.erase("SF/SFFArea.DAT");
    got.erase("SF/SFFArea.DAT");
    EXPECT_EQ("", Differences(expected, got));
    EXPECT_EQ(was_outside, fs::exists(outside));
  }
}

// A CD-ROM area whose local listing was deleted is not rebuilt from the
// backup the CD-ROM areas share in the text directory (another area's):
// the backup " Cannot Open" and nothing else for the area, so the master
// list holds the other area's entries once.
TEST_F(HostileBoardTest, CdRomAreaWithoutItsLocalListingTakesNoOtherBackup) {
  BoardDescription board = HostileBoard();
  board.drives['D'] = "CDROM";
  for (int a : {0, 1}) {
    const std::string n = std::to_string(a + 1);
    FileAreaDescription& area = board.areas[static_cast<size_t>(a)];
    area.directory = "D:\\DISC" + n + "\\";
    area.on_cd_rom = true;
  }
  Prepare(board);
  const std::string kLocal2 = "C:\\SF\\TEXT\\SFFILES.2";
  fs::remove(Host(kLocal2));
  ProgramOutput run = Run(*board_);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(NotFound(kLocal2) + CannotOpen("C:\\SF\\TEXT\\SFFILES.BAK") +
                reference_run_.err,
            run.err);
  EXPECT_FALSE(fs::exists(Host(kLocal2)));
  // Area 1's entries, counted in the master list: once.
  const std::string master_list =
      board_->Read("C:\\FILES\\MASTER\\ALLFILES.TXT");
  EXPECT_EQ(1u, Occurrences(master_list, "A1_ONE.ZIP"));
  EXPECT_EQ(0u, Occurrences(master_list, "A2_ONE.ZIP"));
  EXPECT_EQ(reference_->Read("C:\\SF\\TEXT\\SFFILES.1"),
            board_->Read("C:\\SF\\TEXT\\SFFILES.1"));
}

}  // namespace
}  // namespace vantrel
