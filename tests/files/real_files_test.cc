#include "files/real_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scratch_drive.h"
#include "support/status.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST_F(RealDiskTest, AppendCreatesOrAppendsInPlace) {
  Write("Files/SfFiles.Bbs", "one\r\n");
  int err = -1;
  auto out = disk_->OpenForAppend("C:\\FILES\\SFFILES.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("two\r\n"));
  EXPECT_EQ(0, out->Close());
  out = disk_->OpenForAppend("C:\\FILES\\NEW.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("first"));
  EXPECT_EQ(0, out->Close());
  EXPECT_EQ("one\r\ntwo\r\n", Read("Files/SfFiles.Bbs"));
  EXPECT_EQ("first", Read("Files/NEW.BBS"));
}

TEST_F(RealDiskTest, InputSizeSeesGrowthAndSeekWorks) {
  Write("SFMSG1.PTR", "abcd");
  int err = -1;
  auto in = disk_->OpenForReading("C:\\sfmsg1.ptr", &err);
  ASSERT_TRUE(in);
  int64_t size = 0;
  EXPECT_EQ(0, in->Size(&size));
  EXPECT_EQ(4, size);
  std::ofstream(Host("SFMSG1.PTR"), std::ios::app) << "efgh";
  EXPECT_EQ(0, in->Size(&size));
  EXPECT_EQ(8, size);
  EXPECT_EQ(0, in->Seek(6));
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(0, in->Read(buf, sizeof(buf), &got));
  EXPECT_EQ("gh", std::string(buf, got));
}

// What the run creates is never written through a link, into a pipe or
// into a file of more than one name: the name is made anew, and what it
// stood for stays as it was.  An append is refused instead.
TEST_F(RealDiskTest, CreatedFilesAreMadeAnewWhereTheNameIsNoPlainFile) {
  Write("Outside/SECRET", "not to be touched");
  Write("Outside/OTHER", "nor this");
  fs::create_directories(Host("Text"));
  ASSERT_EQ(0, symlink(Host("Outside/SECRET").c_str(),
                       Host("Text/LINK.BBS").c_str()));
  ASSERT_EQ(0, symlink(Host("Outside/NOTYET").c_str(),
                       Host("Text/DANGLING.BBS").c_str()));
  ASSERT_EQ(0, mkfifo(Host("Text/PIPE.BBS").c_str(), 0666));
  ASSERT_EQ(0, link(Host("Outside/OTHER").c_str(),
                    Host("Text/TWONAMES.BBS").c_str()));
  for (const char* name :
       {"LINK.BBS", "DANGLING.BBS", "PIPE.BBS", "TWONAMES.BBS"}) {
    SCOPED_TRACE(name);
    int err = -1;
    EXPECT_EQ(nullptr,
              disk_->OpenForAppend(std::string("C:\\TEXT\\") + name, &err));
    EXPECT_EQ(dos::kAccessDenied, err);
    auto out = disk_->Create(std::string("C:\\TEXT\\") + name, &err);
    ASSERT_TRUE(out);
    EXPECT_EQ(0, out->Write("bulletin"));
    EXPECT_EQ(0, out->Close());
    struct stat st;
    ASSERT_EQ(0, lstat(Host(std::string("Text/") + name).c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(1u, st.st_nlink);
    EXPECT_EQ("bulletin", Read(std::string("Text/") + name));
  }
  EXPECT_EQ("not to be touched", Read("Outside/SECRET"));
  EXPECT_EQ("nor this", Read("Outside/OTHER"));
  EXPECT_FALSE(fs::exists(Host("Outside/NOTYET")));
  // A plain file is emptied and written as before.
  Write("Text/PLAIN.BBS", "a longer old bulletin");
  int err = -1;
  auto out = disk_->Create("C:\\TEXT\\PLAIN.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("new"));
  EXPECT_EQ(0, out->Close());
  EXPECT_EQ("new", Read("Text/PLAIN.BBS"));
}

TEST_F(RealDiskTest, ReplacementCommitKeepsNameAndPermissions) {
  Write("Files/SfFiles.Bbs", "old listing");
  chmod(Host("Files/SfFiles.Bbs").c_str(), 0640);

  int err = -1;
  auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("new "));
  EXPECT_EQ(0, out->Write("listing"));
  // Until the close the old file is what the board sees.
  EXPECT_EQ("old listing", Read("Files/SfFiles.Bbs"));
  EXPECT_EQ(0, out->Close());

  EXPECT_EQ((std::set<std::string>{"SfFiles.Bbs"}), Names("Files"));
  EXPECT_EQ("new listing", Read("Files/SfFiles.Bbs"));
  struct stat st;
  ASSERT_EQ(0, stat(Host("Files/SfFiles.Bbs").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);

  // A replacement of a file that does not exist yet creates it.
  out = disk_->CreateReplacement("C:\\FILES\\Master.LST", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("m"));
  EXPECT_EQ(0, out->Close());
  EXPECT_EQ("m", Read("Files/Master.LST"));
  EXPECT_TRUE(disk_->FileExists("C:\\FILES\\MASTER.LST"));
}

TEST_F(RealDiskTest, ReplacementDroppedWithoutCloseLeavesOldFile) {
  Write("Files/SFFILES.BBS", "old listing");
  int err = -1;
  auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("half a new"));
  out.reset();
  EXPECT_EQ((std::set<std::string>{"SFFILES.BBS"}), Names("Files"));
  EXPECT_EQ("old listing", Read("Files/SFFILES.BBS"));
}

TEST_F(RealDiskTest, ReplacementAbandonedOnFailedWrite) {
  std::string old(3000, 'o');
  old += "tail";
  Write("Files/SfFiles.Bbs", old);
  // A listing's first bytes wait for its commit, which tells their failed
  // write; a longer one's are written, and fail, as they come.
  struct Case {
    size_t second_write;
    int second_result;
  } cases[] = {{2000, 0}, {40000, dos::kWriteFailure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_write);
    // The file size limit makes the write fail with EFBIG, as a full disk
    // would; it is set in a child so that the test runner keeps its limits.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      int err = -1;
      auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
      if (!out) _exit(10);
      if (out->Write(std::string(500, 'n')) != 0) _exit(11);
      if (out->Write(std::string(c.second_write, 'n')) != c.second_result)
        _exit(12);
      if (out->Close() != dos::kWriteFailure) _exit(13);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(old, Read("Files/SfFiles.Bbs"));
    EXPECT_EQ((std::set<std::string>{"SfFiles.Bbs"}), Names("Files"));
  }
}

// A file that is protected (no write permission bit set, or one the
// running user could not open for writing) is not replaced: access
// denied, and the file stays as it was.  Appending and the other writes
// are left to the host's own permissions.
TEST_F(RealDiskTest, ProtectedFilesAreNotReplaced) {
  struct Case {
    mode_t mode;
    bool replaced;
  } cases[] = {{0444, false}, {0400, false}, {0555, false}, {0, false},
               {0644, true},  {0200, true},  {0464, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Write("Files/SFFILES.BBS", "old listing");
    ::chmod(Host("Files/SFFILES.BBS").c_str(), c.mode);
    int err = -1;
    auto out = disk_->CreateReplacement("C:\\FILES\\sffiles.bbs", &err);
    if (!c.replaced) {
      EXPECT_EQ(nullptr, out);
      EXPECT_EQ(dos::kAccessDenied, err);
    } else {
      ASSERT_TRUE(out);
      ASSERT_EQ(0, out->Write("new listing"));
      ASSERT_EQ(0, out->Close());
    }
    EXPECT_EQ(c.replaced ? "new listing" : "old listing",
              Read("Files/SFFILES.BBS"));
    EXPECT_EQ((std::set<std::string>{"SFFILES.BBS"}), Names("Files"));
    struct stat st;
    ASSERT_EQ(0, ::stat(Host("Files/SFFILES.BBS").c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777);
    ::chmod(Host("Files/SFFILES.BBS").c_str(), 0644);
  }

  // Another user may write in the directory, but not the file it does not
  // own; a file of its own it replaces.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  ::chmod(root_.c_str(), 0777);
  ::chmod(Host("Files").c_str(), 0777);
  Write("Files/MINE.BBS", "mine");
  ::chown(Host("Files/MINE.BBS").c_str(), 65534, 65534);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(10);
    // No thread in a child forked from the test's threads.
    RealDiskInterface other(DriveMap{{{'C', root_}}}, /*helper_threads=*/false);
    int err = -1;
    if (other.CreateReplacement("C:\\FILES\\SFFILES.BBS", &err) ||
        err != dos::kAccessDenied)
      _exit(11);
    auto out = other.CreateReplacement("C:\\FILES\\MINE.BBS", &err);
    if (!out || out->Write("new") != 0 || out->Close() != 0) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("new listing", Read("Files/SFFILES.BBS"));
  EXPECT_EQ("new", Read("Files/MINE.BBS"));
}

// The replacement's temporary file has a name nobody can foresee, made
// with O_EXCL; what killed runs left (the old fixed name included, a link
// there too) goes at the start of the area, without following a link.
TEST_F(RealDiskTest, TemporaryNamesAreUnforeseeableAndLeftoversGo) {
  Write("Outside/SECRET", "not to be touched");
  // Found by reading the directory, or from the directory read ahead for
  // the area's lookups.
  for (const std::string d : {"Files", "Ahead"}) {
    Write(d + "/SfFiles.Bbs", "old listing");
    Write(d + "/.SfFiles.Bbs.vantrel-Ab12Cd", "stale");
    Write(d + "/.OTHER.BBS.vantrel-new", "another file's");
    Write(d + "/SfFiles.Bbs.vantrel-new", "no leading point");
    ASSERT_EQ(0, symlink(Host("Outside/SECRET").c_str(),
                         Host(d + "/.SFFILES.BBS.vantrel-new").c_str()));
  }
  for (const std::string d : {"Files", "Ahead"}) {
    SCOPED_TRACE(d);
    const std::string board_dir = d == "Files" ? "C:\\FILES\\" : "C:\\AHEAD\\";
    if (d == "Ahead")
      disk_->PrepareLookups(board_dir, "SfFiles.Bbs", NamesPerLine, false);
    disk_->RemoveLeftovers(board_dir, "SFFILES.BBS");
    EXPECT_EQ((std::set<std::string>{"SfFiles.Bbs", ".OTHER.BBS.vantrel-new",
                                     "SfFiles.Bbs.vantrel-new"}),
              Names(d));
  }
  EXPECT_EQ("not to be touched", Read("Outside/SECRET"));

  std::set<std::string> temporary;
  for (int i = 0; i < 2; ++i) {
    int err = -1;
    auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
    ASSERT_TRUE(out);
    for (const std::string& name : Names("Files"))
      if (name.rfind(".SfFiles.Bbs.vantrel-", 0) == 0) temporary.insert(name);
    EXPECT_EQ(0, out->Write("new listing"));
    EXPECT_EQ(0, out->Close());
  }
  EXPECT_EQ(2u, temporary.size());
  for (const std::string& name : temporary)
    EXPECT_EQ(std::string(".SfFiles.Bbs.vantrel-").size() + 6, name.size())
        << name;
  EXPECT_EQ("new listing", Read("Files/SfFiles.Bbs"));
}

// A listing that is a link stays a link: the file it names is replaced,
// beside itself, keeping its mode.
TEST_F(RealDiskTest, ReplacementThroughALinkReplacesWhatItNames) {
  Write("Real/LISTING.TXT", "old listing");
  chmod(Host("Real/LISTING.TXT").c_str(), 0640);
  fs::create_directories(Host("Files"));
  ASSERT_EQ(0,
            symlink("../Real/LISTING.TXT", Host("Files/SFFILES.BBS").c_str()));
  int err = -1;
  auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("new listing"));
  EXPECT_EQ(0, out->Close());
  struct stat st;
  ASSERT_EQ(0, lstat(Host("Files/SFFILES.BBS").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("new listing", Read("Real/LISTING.TXT"));
  EXPECT_EQ((std::set<std::string>{"LISTING.TXT"}), Names("Real"));
  ASSERT_EQ(0, stat(Host("Real/LISTING.TXT").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
}

ino_t InodeOf(const std::string& host_path) {
  struct stat st;
  return ::lstat(host_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The listing kept as its own backup: SFFILES.BAK becomes a second name of
// the old file (whatever stood at that name, a link included, replaced; a
// directory there refuses it), the replacement started for it is the one
// the listing's CreateReplacement gives, and once that is closed the
// backup holds the old bytes and no temporary name is left.
TEST_F(RealDiskTest, ListingKeptAsItsBackupByASecondName) {
  for (const char* at_backup : {"file", "link", "none", "directory"}) {
    SCOPED_TRACE(at_backup);
    fs::remove_all(Host("Files"));
    Write("Files/SFFILES.BBS", "old\r\n");
    Write("Files/Elsewhere.txt", "not to be touched");
    const std::string kind = at_backup;
    if (kind == "file") Write("Files/sffiles.bak", "older");
    if (kind == "link") {
      ASSERT_EQ(0, symlink("Elsewhere.txt", Host("Files/SFFILES.BAK").c_str()));
    }
    if (kind == "directory") fs::create_directories(Host("Files/SFFILES.BAK"));
    disk_ = std::make_unique<RealDiskInterface>(DriveMap{{{'C', root_}}});
    const ino_t old_listing = InodeOf(Host("Files/SFFILES.BBS"));
    const int kept = disk_->KeepListingAsBackup("C:\\FILES\\SFFILES.BBS",
                                                "C:\\FILES\\SFFILES.BAK");
    const std::string backup =
        kind == "file" ? "Files/sffiles.bak" : "Files/SFFILES.BAK";
    if (kind == "directory") {
      EXPECT_NE(0, kept);
      EXPECT_TRUE(fs::is_directory(Host(backup)));
    } else {
      EXPECT_EQ(0, kept);
      EXPECT_EQ(old_listing, InodeOf(Host(backup)));
    }
    int err = -1;
    auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &err);
    ASSERT_TRUE(out);
    ASSERT_EQ(0, out->Write("new\r\n"));
    ASSERT_EQ(0, out->Close());
    EXPECT_EQ("new\r\n", Read("Files/SFFILES.BBS"));
    if (kind != "directory") {
      EXPECT_EQ("old\r\n", Read(backup));
    }
    EXPECT_EQ("not to be touched", Read("Files/Elsewhere.txt"));
    EXPECT_EQ((std::set<std::string>{"SFFILES.BBS", "Elsewhere.txt",
                                     backup.substr(6)}),
              Names("Files"));
  }
}

// Makes every linkat() of this thread fail with `err`, as protected hard
// links (EPERM), another file system (EXDEV), a file of too many names
// (EMLINK) or a file system without links (EOPNOTSUPP) make it fail.
bool FailLinksWith(int err) {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
      BPF_STMT(
          BPF_RET | BPF_K,
          SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {
      static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where the link cannot be made the caller is told to copy: the backup is
// as it was, nothing is left beside the listing, and the listing is still
// replaced by the replacement already started.
TEST_F(RealDiskTest, FailedLinkLeavesTheBackupToACopy) {
  for (int err : {EPERM, EXDEV, EMLINK, EOPNOTSUPP}) {
    SCOPED_TRACE(err);
    Write("Files/SFFILES.BBS", "old\r\n");
    Write("Files/SFFILES.BAK", "older");
    disk_ = std::make_unique<RealDiskInterface>(DriveMap{{{'C', root_}}});
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!FailLinksWith(err)) _exit(9);
      if (disk_->KeepListingAsBackup("C:\\FILES\\SFFILES.BBS",
                                     "C:\\FILES\\SFFILES.BAK") == 0)
        _exit(10);
      int dos_error = -1;
      auto out = disk_->CreateReplacement("C:\\FILES\\SFFILES.BBS", &dos_error);
      if (!out || out->Write("new\r\n") != 0 || out->Close() != 0) _exit(11);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("new\r\n", Read("Files/SFFILES.BBS"));
    EXPECT_EQ("older", Read("Files/SFFILES.BAK"));
    EXPECT_EQ((std::set<std::string>{"SFFILES.BBS", "SFFILES.BAK"}),
              Names("Files"));
  }
}

// A run that may not give a new file the old listing's owner and group (a
// member of the board's group) writes the listing in place, keeping both,
// and says so once.  Where the owners are the run's own, the rename stays.
TEST_F(RealDiskTest, ListingOfAnotherOwnerIsWrittenInPlace) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run as a member of another's group";
  constexpr int kOwner = 65534, kMember = 4242;
  Write("Files/SFFILES.BBS", "the old listing, longer than the new");
  Write("Files/SFFILES.BAK", "the old listing, longer than the new");
  Write("Mine/SFFILES.BBS", "old");
  for (const char* path : {"Files", "Files/SFFILES.BBS", "Files/SFFILES.BAK"}) {
    ASSERT_EQ(0, chown(Host(path).c_str(), kOwner, kOwner));
    ASSERT_EQ(0, chmod(Host(path).c_str(),
                       std::string(path) == "Files" ? 0775 : 0664));
  }
  ASSERT_EQ(0, chown(Host("Mine").c_str(), kMember, kMember));
  ASSERT_EQ(0, chown(Host("Mine/SFFILES.BBS").c_str(), kMember, kMember));
  ASSERT_EQ(0, chmod(root_.c_str(), 0755));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    gid_t groups[] = {static_cast<gid_t>(kOwner)};
    if (setgroups(1, groups) != 0 || setgid(kMember) != 0 ||
        setuid(kMember) != 0)
      _exit(9);
    std::ostringstream notices;
    disk_->SetNoticeStream(&notices);
    for (const char* path :
         {"C:\\FILES\\SFFILES.BBS", "C:\\MINE\\SFFILES.BBS"}) {
      // A listing written in place is never its own backup: the backup
      // would change with it.
      const bool in_place = std::string(path) == "C:\\FILES\\SFFILES.BBS";
      std::string backup(path);
      backup.replace(backup.size() - 3, 3, "BAK");
      if ((disk_->KeepListingAsBackup(path, backup) == 0) == in_place)
        _exit(14);
      int err = -1;
      auto out = disk_->CreateReplacement(path, &err);
      if (!out) _exit(10);
      if (out->WritesInPlace() !=
          (std::string(path) == "C:\\FILES\\SFFILES.BBS"))
        _exit(11);
      if (out->Write("new listing") != 0 || out->Close() != 0) _exit(12);
    }
    if (notices.str() !=
        "vantrel: C:\\FILES\\SFFILES.BBS is written in place to keep its owner and "
        "group, which this run cannot give a new file (and so is every such listing "
        "of this run)\n")
      _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("new listing", Read("Files/SFFILES.BBS"));
  EXPECT_EQ("new listing", Read("Mine/SFFILES.BBS"));
  struct stat st;
  ASSERT_EQ(0, stat(Host("Files/SFFILES.BBS").c_str(), &st));
  EXPECT_EQ(static_cast<uid_t>(kOwner), st.st_uid);
  EXPECT_EQ(static_cast<gid_t>(kOwner), st.st_gid);
  EXPECT_EQ(0664u, st.st_mode & 07777);
  EXPECT_EQ((std::set<std::string>{"SFFILES.BBS", "SFFILES.BAK"}),
            Names("Files"));
  EXPECT_EQ("the old listing, longer than the new", Read("Files/SFFILES.BAK"));
  EXPECT_EQ("old", Read("Mine/SFFILES.BAK"));
}

// Where another account's pipe cannot be removed (a sticky upload
// directory), the file is not made: the create fails as access denied,
// without waiting on the pipe, and the pipe stays.
TEST_F(RealDiskTest, PipeThatCannotBeRemovedFailsTheCreate) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to plant another account's pipe";
  fs::create_directories(Host("Sticky"));
  ASSERT_EQ(0, chmod(Host("Sticky").c_str(), 01777));
  ASSERT_EQ(0, chmod(root_.c_str(), 0755));
  ASSERT_EQ(0, mkfifo(Host("Sticky/SFFILES.BAK").c_str(), 0666));
  ASSERT_EQ(0, chown(Host("Sticky/SFFILES.BAK").c_str(), 65534, 65534));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(20);  // a create that waited on the pipe fails the test
    if (setgroups(0, nullptr) != 0 || setgid(4242) != 0 || setuid(4242) != 0)
      _exit(9);
    int err = -1;
    if (disk_->Create("C:\\STICKY\\SFFILES.BAK", &err) != nullptr) _exit(10);
    _exit(err == dos::kAccessDenied ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  struct stat st;
  ASSERT_EQ(0, lstat(Host("Sticky/SFFILES.BAK").c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file made beside its name (the master list) keeps whatever the name
// holds until Close(), then takes the name whole: a link there is replaced,
// never written through, a regular file's mode is kept, and a file given
// up unclosed leaves nothing behind.
TEST_F(RealDiskTest, FileMadeBesideTakesTheNameOnlyAtClose) {
  Write("Outside/SECRET", "not to be touched");
  Write("Files/ALLFILES.TXT", "last night's list");
  chmod(Host("Files/ALLFILES.TXT").c_str(), 0604);
  ASSERT_EQ(0, symlink(Host("Outside/SECRET").c_str(),
                       Host("Files/LINK.TXT").c_str()));
  struct Case {
    const char* name;
    const char* host;
    mode_t mode;
  } cases[] = {
      {"ALLFILES.TXT", "Files/ALLFILES.TXT", 0604},
      {"LINK.TXT", "Files/LINK.TXT", 0},
      {"NEW.TXT", "Files/NEW.TXT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before =
        fs::exists(Host(c.host)) ? Read(c.host) : std::string("(none)");
    int err = -1;
    auto out = disk_->CreateBeside(std::string("C:\\FILES\\") + c.name, &err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(0, out->Write("tonight's list"));
    EXPECT_EQ(before,
              fs::exists(Host(c.host)) ? Read(c.host) : std::string("(none)"));
    EXPECT_EQ(0, out->Close());
    struct stat st;
    ASSERT_EQ(0, lstat(Host(c.host).c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    if (c.mode != 0) {
      EXPECT_EQ(c.mode, st.st_mode & 07777);
    }
    EXPECT_EQ("tonight's list", Read(c.host));
  }
  EXPECT_EQ("not to be touched", Read("Outside/SECRET"));

  int err = -1;
  auto out = disk_->CreateBeside("C:\\FILES\\ALLFILES.TXT", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("half of"));
  out.reset();
  EXPECT_EQ("tonight's list", Read("Files/ALLFILES.TXT"));
  EXPECT_EQ((std::set<std::string>{"ALLFILES.TXT", "LINK.TXT", "NEW.TXT"}),
            Names("Files"));
}

// Sync() waits for a created file and for one opened as it was; a file
// system that cannot sync a directory is told to the tracker and the sync
// counts as done.
TEST_F(RealDiskTest, SyncOfWrittenFilesAndOfDirectories) {
  Write("Files/SFFILES.BAK", "old backup");
  for (const char* name : {"SFFILES.BAK", "NEW.BAK"}) {
    SCOPED_TRACE(name);
    int err = -1;
    auto out = disk_->Create(std::string("C:\\FILES\\") + name, &err);
    ASSERT_TRUE(out);
    EXPECT_EQ(0, out->Write("backup"));
    EXPECT_EQ(0, out->Sync());
    EXPECT_EQ(0, out->Close());
    EXPECT_EQ("backup", Read(std::string("Files/") + name));
  }
  EXPECT_EQ(0, disk_->SyncToDisk("C:\\FILES\\NEW.BAK"));
  EXPECT_EQ(dos::kFileNotFound, disk_->SyncToDisk("C:\\FILES\\NONE.BAK"));

  struct Told : WriteTracker {
    void WroteIn(const std::string&, const std::string&) override {}
    void NoteCreated(const std::string&, const std::string&) override {}
    int RemoveAt(int, const std::string&) override { return 0; }
    void DirectorySyncUnsupported(const std::string& dir) override {
      dirs.push_back(dir);
    }
    std::vector<std::string> dirs;
  } told;
  EXPECT_EQ(0, SyncDirectory(AT_FDCWD, Host("Files"), &told));
  EXPECT_TRUE(told.dirs.empty());
  // procfs has no sync for its directories.
  if (fs::exists("/proc/self")) {
    EXPECT_EQ(0, SyncDirectory(AT_FDCWD, "/proc/self", &told));
    EXPECT_EQ(std::vector<std::string>{"/proc/self"}, told.dirs);
  }
  EXPECT_EQ(ENOENT, SyncDirectory(AT_FDCWD, Host("Missing"), &told));
}

// A replacement closed in the background is put in place while the
// program goes on: a later step in its directory waits for it, a failed
// rename gives it up, and Close() tells each outcome.  Without helper
// threads the same happens at once, and no thread is started.
TEST_F(RealDiskTest, ReplacementsClosedInTheBackground) {
  for (bool helper_threads : {true, false}) {
    SCOPED_TRACE(helper_threads ? "helper threads" : "no helper threads");
    Write("A/SFFILES.BBS", "old a");
    Write("A/SFFILES.BAK", "");
    Write("B/SFFILES.BBS", "old b");
    Write("C/SFFILES.BBS", "old c");
    RealDiskInterface disk(DriveMap{{{'C', root_}}}, helper_threads);
    int err = -1;
    // The backup's wait goes ahead of the listing's rename.
    auto backup = disk.Create("C:\\A\\SFFILES.BAK", &err);
    ASSERT_TRUE(backup);
    ASSERT_EQ(0, backup->Write("old a"));
    ASSERT_EQ(0, backup->Sync());
    ASSERT_EQ(0, backup->Close());
    std::vector<std::unique_ptr<OutputFile>> outs;
    for (const char* dir : {"A", "B", "C"}) {
      outs.push_back(disk.CreateReplacement(
          std::string("C:\\") + dir + "\\SFFILES.BBS", &err));
      ASSERT_TRUE(outs.back());
      ASSERT_EQ(0, outs.back()->Write(std::string("new ") + dir));
    }
    // C's rename cannot be made: a directory holding a file took its name.
    fs::remove(Host("C/SFFILES.BBS"));
    Write("C/SFFILES.BBS/INSIDE", "x");
    for (auto& out : outs) out->CloseInBackground();
    EXPECT_EQ(dos::kWriteFailure, outs[0]->Write("too late"));
    // A read in A's directory waits for A's listing.
    EXPECT_EQ("new A", [&] {
      auto in = disk.OpenForReading("C:\\A\\SFFILES.BBS", &err);
      std::string text(16, '\0');
      size_t got = 0;
      EXPECT_TRUE(in && in->Read(text.data(), text.size(), &got) == 0);
      return text.substr(0, got);
    }());
    EXPECT_EQ(0, outs[0]->Close());
    EXPECT_EQ(0, outs[1]->Close());
    EXPECT_NE(0, outs[2]->Close());
    EXPECT_EQ("new B", Read("B/SFFILES.BBS"));
    EXPECT_EQ((std::set<std::string>{"SFFILES.BBS"}), Names("C"));
    EXPECT_EQ((std::set<std::string>{"SFFILES.BBS", "SFFILES.BAK"}),
              Names("A"));
    EXPECT_EQ(helper_threads, disk.StartedThreads());
    fs::remove_all(Host("A"));
    fs::remove_all(Host("B"));
    fs::remove_all(Host("C"));
  }
}

}  // namespace
}  // namespace vantrel
