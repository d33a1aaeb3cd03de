#include "support/real_disk_interface.h"

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/status.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(MapBoardPathTest, DrivesRootsAndHostPaths) {
  DriveMap drives;
  drives.drives['C'] = "/srv/c";
  drives.drives['E'] = "/mnt/cd/";
  DriveMap no_c;
  no_c.drives['E'] = "/mnt/cd";
  struct Case {
    const char* board;
    const DriveMap* map;
    bool ok;
    const char* host;
  } cases[] = {
      {"C:\\BBS\\SFNODE.DAT", &drives, true, "/srv/c/BBS/SFNODE.DAT"},
      {"c:\\bbs\\", &drives, true, "/srv/c/bbs/"},
      {"E:\\FILES\\SFFILES.BBS", &drives, true, "/mnt/cd/FILES/SFFILES.BBS"},
      {"C:FOO.TXT", &drives, true, "/srv/c/FOO.TXT"},
      {"C:", &drives, true, "/srv/c"},
      {"\\BBS\\SFNODE.DAT", &drives, true, "/srv/c/BBS/SFNODE.DAT"},
      {"\\BBS\\SFNODE.DAT", &no_c, true, "/BBS/SFNODE.DAT"},
      {"BBS\\TEXT\\MGLST1.BBS", &drives, true, "BBS/TEXT/MGLST1.BBS"},
      {"SFFILES.BBS", &drives, true, "SFFILES.BBS"},
      {"/srv/bbs/SFFILES.BBS", &no_c, true, "/srv/bbs/SFFILES.BBS"},
      {"/srv/bbs\\FILES\\", &drives, true, "/srv/bbs/FILES/"},
      // ".." never leaves the drive; blanks that end a component are the
      // padding of an 8.3 name.  Relative and host paths stay as today.
      {"C:\\..\\OUT\\", &drives, true, "/srv/c/OUT/"},
      {"C:\\FILES\\..\\..\\..\\OUT\\X.BBS", &drives, true, "/srv/c/OUT/X.BBS"},
      {"C:\\FILES\\.\\NEW\\..", &drives, true, "/srv/c/FILES/"},
      {"\\..\\SF\\", &drives, true, "/srv/c/SF/"},
      {"C:\\", &drives, true, "/srv/c/"},
      {"C:\\FILES\\PICKS \\SFFILES.BBS ", &drives, true,
       "/srv/c/FILES/PICKS/SFFILES.BBS"},
      {"FILES\\PICKS  \\", &drives, true, "FILES/PICKS/"},
      {"..\\OUT\\", &drives, true, "../OUT/"},
      {"/srv/my files /", &drives, true, "/srv/my files /"},
      {"D:\\BBS\\SFNODE.DAT", &drives, false, ""},
      {"C:\\X", &no_c, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::string host = "unchanged";
    EXPECT_EQ(c.ok, MapBoardPath(c.board, *c.map, &host));
    if (c.ok) {
      EXPECT_EQ(c.host, host);
    }
  }
}

TEST(MapBoardPathTest, DriveMapFromEnvironment) {
  char c[] = "VANTREL_DRIVE_C=/srv/c";
  char e[] = "VANTREL_DRIVE_E=/mnt/cd";
  char lower[] = "VANTREL_DRIVE_d=/nope";
  char empty[] = "VANTREL_DRIVE_F=";
  char other[] = "PATH=/bin";
  char long_name[] = "VANTREL_DRIVE_GG=/nope";
  char* env[] = {c, e, lower, empty, other, long_name, nullptr};
  DriveMap map = DriveMap::FromEnvironment(env);
  std::map<char, std::string> expected = {{'C', "/srv/c"}, {'E', "/mnt/cd"}};
  EXPECT_EQ(expected, map.drives);
}

TEST(DosErrorTest, FromErrno) {
  struct Case {
    int errno_value, dos;
  } cases[] = {{ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},
               {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},   {EROFS, 5},
               {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101}, {EIO, 101},
               {EINVAL, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(c.dos, DosErrorFromErrno(c.errno_value));
}

// A scratch directory mapped as drive C:.
class RealDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel-disk-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    DriveMap drives;
    drives.drives['C'] = root_;
    disk_ = std::make_unique<RealDiskInterface>(drives);
  }
  void TearDown() override {
    // Read-only files and directories must not stop the clean-up.
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add,
                      ec);
    fs::remove_all(root_, ec);
  }

  std::string Host(const std::string& relative) const {
    return root_ + "/" + relative;
  }
  void Write(const std::string& relative, const std::string& content) {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::set<std::string> Names(const std::string& relative) const {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(Host(relative)))
      names.insert(e.path().filename().string());
    return names;
  }
  std::string ReadBoard(const std::string& path) {
    int err = -1;
    auto in = disk_->OpenForReading(path, &err);
    EXPECT_EQ(0, err) << path;
    if (!in) return "<missing>";
    std::string text(4096, '\0');
    size_t got = 0;
    EXPECT_EQ(0, in->Read(text.data(), text.size(), &got));
    text.resize(got);
    EXPECT_EQ(0, in->Close());
    return text;
  }

  std::string root_;
  std::unique_ptr<RealDiskInterface> disk_;
};

TEST_F(RealDiskTest, CaseBlindReadExistsAndSize) {
  Write("Bbs/Files/SfFiles.Bbs", "listing");
  Write("Bbs/Files/doom2.zip", "12345");
  EXPECT_EQ("listing", ReadBoard("C:\\BBS\\FILES\\SFFILES.BBS"));
  EXPECT_EQ("listing", ReadBoard("\\bbs\\files\\sffiles.bbs"));
  EXPECT_TRUE(disk_->FileExists("C:\\BBS\\FILES\\DOOM2.ZIP"));
  EXPECT_TRUE(disk_->FileExists("C:\\bBs\\fIlEs\\Doom2.Zip"));
  EXPECT_EQ(5, disk_->FileSizeOf("C:\\BBS\\FILES\\DOOM2.ZIP"));
  EXPECT_EQ(root_ + "/Bbs/Files/doom2.zip",
            disk_->HostPath("C:\\BBS\\FILES\\DOOM2.ZIP"));
  // A name that does not exist keeps its spelling behind the resolved
  // directories.
  EXPECT_EQ(root_ + "/Bbs/Files/NEW.ZIP",
            disk_->HostPath("C:\\BBS\\FILES\\NEW.ZIP"));
  EXPECT_EQ("", disk_->HostPath("D:\\BBS\\NEW.ZIP"));
  EXPECT_FALSE(disk_->FileExists("C:\\BBS\\FILES\\QUAKE.ZIP"));
  EXPECT_EQ(-1, disk_->FileSizeOf("C:\\BBS\\FILES\\QUAKE.ZIP"));
}

// The batch gives what the single queries give, for every kind of name: an
// exact one, one in another case, two names differing only in case, a
// missing one, a directory, and a path in another directory.  A small
// batch is measured by the calling thread, a large one side by side.
TEST_F(RealDiskTest, FilesProbedTogetherAreThoseProbedOneByOne) {
  for (int count : {10, 150}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      Write("Files/lower" + n + ".zip", std::string(i, 'x'));
      names.push_back("LOWER" + n + ".ZIP");
      Write("Files/EXACT" + n + ".ZIP", std::string(i + 1, 'x'));
      names.push_back("EXACT" + n + ".ZIP");
      names.push_back("GONE" + n + ".ZIP");
    }
    Write("Files/twice.txt", "1");
    Write("Files/TWICE.TXT", "22");
    names.push_back("twice.txt");
    names.push_back("TWICE.TXT");
    names.push_back("Twice.Txt");
    fs::create_directories(Host("Files/SubDir"));
    names.push_back("SUBDIR");
    Write("Files/Deeper/INSIDE.ZIP", "123");
    names.push_back("DEEPER\\INSIDE.ZIP");
    names.push_back("LOWER7.ZIP");

    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    std::vector<DiskInterface::FileProbe> together;
    disk.ProbeFilesIn("C:\\FILES\\", names, &together);
    ASSERT_EQ(names.size(), together.size());
    RealDiskInterface fresh(DriveMap{{{'C', root_}}});
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string path = "C:\\FILES\\" + names[i];
      EXPECT_EQ(fresh.FileSizeOf(path), together[i].size) << path;
      EXPECT_EQ(fresh.FileExists(path), together[i].exists) << path;
    }
    const size_t base = 3 * static_cast<size_t>(count);
    EXPECT_EQ(7, together[7 * 3].size);
    EXPECT_EQ(8, together[7 * 3 + 1].size);
    EXPECT_FALSE(together[7 * 3 + 2].exists);
    // Of twice.txt and TWICE.TXT every spelling finds the one in capitals.
    EXPECT_EQ(2, together[base].size);
    EXPECT_EQ(2, together[base + 1].size);
    EXPECT_EQ(2, together[base + 2].size);
    EXPECT_TRUE(together[base + 3].exists);
    EXPECT_EQ(-1, together[base + 3].size);
    EXPECT_EQ(3, together[base + 4].size);
  }
}

// A large directory read ahead gives the same answers as one read when
// first needed, and a read-ahead never used is given up cleanly.
TEST_F(RealDiskTest, DirectoryReadAheadChangesNoAnswer) {
  for (int i = 0; i < 800; ++i)
    Write("Big/Mixed_Case_Name_" + std::to_string(i) + ".Zip",
          std::string(i % 7, 'x'));
  Write("Other/ONE.TXT", "1");
  {
    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    disk.PrepareDirectory("C:\\BIG\\");
    EXPECT_EQ(5, disk.FileSizeOf("C:\\BIG\\MIXED_CASE_NAME_12.ZIP"));
    EXPECT_TRUE(disk.FileExists("C:\\big\\mixed_case_name_799.zip"));
    EXPECT_FALSE(disk.FileExists("C:\\BIG\\MIXED_CASE_NAME_800.ZIP"));
    std::vector<std::string> names = {"MIXED_CASE_NAME_3.ZIP", "GONE.ZIP"};
    std::vector<DiskInterface::FileProbe> probes;
    disk.ProbeFilesIn("C:\\BIG\\", names, &probes);
    EXPECT_EQ(3, probes[0].size);
    EXPECT_FALSE(probes[1].exists);
  }
  {
    // Read ahead, then other work, a change by another program, and the end.
    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    disk.PrepareDirectory("C:\\BIG\\");
    disk.PrepareDirectory("C:\\NOWHERE\\");
    EXPECT_EQ(1, disk.FileSizeOf("C:\\OTHER\\one.txt"));
    disk.PrepareDirectory("C:\\BIG\\");
    disk.FilesChangedByOthers();
    EXPECT_EQ(6, disk.FileSizeOf("C:\\BIG\\MIXED_CASE_NAME_6.ZIP"));
    disk.PrepareDirectory("C:\\BIG\\");
  }
}

// The names a listing gives, one per line (a test's own rule).
void NamesPerLine(InputFile& file, size_t most,
                  std::vector<std::string>* names) {
  std::string listing(1 << 20, '\0');
  size_t got = 0;
  ASSERT_EQ(0, file.Read(listing.data(), listing.size(), &got));
  listing.resize(got);
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    if (names->size() < most)
      names->emplace_back(listing.substr(start, end - start));
    start = end + 1;
  }
}

// Answers worked out ahead are those the lookups give themselves: for
// names in another case, missing ones, a directory and a path elsewhere;
// for names asked out of the listing's order; and for files the program
// writes or creates in the directory after the hint.  What another program
// does there after FilesChangedByOthers is seen too.  The same holds with
// the helper threads switched off, and then no thread is started.
TEST_F(RealDiskTest, LookupsWorkedOutAheadAnswerAsTheLookupsThemselves) {
  for (const bool helper_threads : {true, false}) {
    SCOPED_TRACE(helper_threads ? "helper threads" : "main thread alone");
    std::string listing;
    std::vector<std::string> names;
    for (int i = 0; i < 900; ++i) {
      const std::string n = std::to_string(i);
      Write("Big/Mixed_Case_Name_" + n + ".Zip", std::string(i % 7, 'x'));
      names.push_back("MIXED_CASE_NAME_" + n + ".ZIP");
      if (i % 10 == 0) names.push_back("GONE" + n + ".ZIP");
    }
    fs::create_directories(Host("Big/SubDir"));
    Write("Big/Deeper/INSIDE.ZIP", "123");
    for (const char* extra : {"SUBDIR", "DEEPER\\INSIDE.ZIP", "", "NEW.TXT",
                              "WRITTEN.TXT", "Big.Lst"})
      names.push_back(extra);
    for (const std::string& name : names) listing += name + "\n";
    Write("Big/BIG.LST", listing);
    Write("Big/WRITTEN.TXT", "1");
    Write("Other/ONE.TXT", "1");

    RealDiskInterface disk(DriveMap{{{'C', root_}}}, helper_threads);
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine);
    disk.PrepareLookups("C:\\OTHER\\", "NONE.LST", NamesPerLine);
    // The program's own writes after the hint: a new file, a file grown,
    // and a file read before.
    int err = 0;
    auto created = disk.Create("C:\\BIG\\new.txt", &err);
    ASSERT_TRUE(created);
    auto grown = disk.OpenForAppend("C:\\BIG\\WRITTEN.TXT", &err);
    ASSERT_TRUE(grown);
    ASSERT_EQ(0, grown->Write("2345"));
    ASSERT_EQ(0, grown->Close());
    std::vector<DiskInterface::FileProbe> probes, part;
    // In two batches, the second with a name out of order first.
    const size_t half = names.size() / 2;
    disk.ProbeFilesIn(
        "C:\\BIG\\",
        std::vector<std::string>(names.begin(), names.begin() + half), &part);
    probes = part;
    std::vector<std::string> rest(names.begin() + half, names.end());
    rest.insert(rest.begin(), "MIXED_CASE_NAME_1.ZIP");
    disk.ProbeFilesIn("C:\\BIG\\", rest, &part);
    ASSERT_EQ(rest.size(), part.size());
    EXPECT_EQ(1, part[0].size);
    probes.insert(probes.end(), part.begin() + 1, part.end());
    ASSERT_EQ(names.size(), probes.size());
    RealDiskInterface fresh(DriveMap{{{'C', root_}}});
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string path = "C:\\BIG\\" + names[i];
      EXPECT_EQ(fresh.FileSizeOf(path), probes[i].size) << path;
      EXPECT_EQ(fresh.FileExists(path) && !names[i].empty(), probes[i].exists)
          << path;
    }
    EXPECT_TRUE(probes[names.size() - 3].exists);  // NEW.TXT, made since
    EXPECT_EQ(5, probes[names.size() - 2].size);   // WRITTEN.TXT, grown
    EXPECT_EQ(static_cast<int64_t>(listing.size()), probes.back().size);
    // Once handed out, the answers are asked afresh.
    Write("Big/Mixed_Case_Name_3.Zip", "grown since");
    disk.FilesChangedByOthers();
    disk.ProbeFilesIn("C:\\BIG\\", {"MIXED_CASE_NAME_3.ZIP"}, &part);
    EXPECT_EQ(11, part[0].size);
    EXPECT_EQ(1, disk.FileSizeOf("C:\\OTHER\\one.txt"));
    // A hint left unused is given up at the end.
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine);
    EXPECT_EQ(helper_threads, disk.StartedThreads());
  }
}

// Of several host names that stand for one DOS name, every lookup finds
// the same file whatever case it asks in: the one in capitals, else the
// lowest in byte order.  The CP437 letters fold, and a UTF-8 spelling of
// the name counts.  Single queries, batches and answers worked out ahead
// agree.
TEST_F(RealDiskTest, OneHostFileForEveryCaseOfAName) {
  struct Case {
    std::vector<std::string>
        on_disk;  // each file holds its own index + 1 bytes
    std::vector<std::string> asked;
    size_t found;  // index into on_disk
  } cases[] = {
      {{"foo.zip", "FOO.ZIP"}, {"foo.zip", "FOO.ZIP", "Foo.Zip"}, 1},
      {{"foo.zip", "Foo.Zip"}, {"foo.zip", "FOO.ZIP"}, 1},
      {{"CAF\x90.ZIP"}, {"caf\x82.zip", "Caf\x82.Zip"}, 0},
      {{"caf\x82.zip", "CAF\x90.ZIP"}, {"caf\x82.zip"}, 1},
      {{"CAF\xC3\x89.ZIP"}, {"caf\x82.zip", "CAF\x90.ZIP"}, 0},
      {{"caf\x82.zip", "CAF\xC3\x89.ZIP"}, {"caf\x82.zip", "CAF\x90.ZIP"}, 1},
      {{"NA\xC3\xAFVE.TXT"}, {"na\x8Bve.txt"}, 0},  // ï has no capital
  };
  int row = 0;
  for (const Case& c : cases) {
    const std::string dir = "Case" + std::to_string(++row);
    SCOPED_TRACE(dir);
    for (size_t i = 0; i < c.on_disk.size(); ++i)
      Write(dir + "/" + c.on_disk[i], std::string(i + 1, 'x'));
    std::string listing;
    for (const std::string& asked : c.asked) listing += asked + "\n";
    Write(dir + "/NAMES.LST", listing);
    const std::string board_dir = "C:\\" + dir + "\\";
    const int64_t size = static_cast<int64_t>(c.found) + 1;
    RealDiskInterface ahead(DriveMap{{{'C', root_}}});
    ahead.PrepareLookups(board_dir, "NAMES.LST", NamesPerLine);
    ahead.PrepareLookups("C:\\", "NONE.LST",
                         NamesPerLine);  // the hint is taken
    std::vector<DiskInterface::FileProbe> probes;
    ahead.ProbeFilesIn(board_dir, c.asked, &probes);
    for (size_t i = 0; i < c.asked.size(); ++i) {
      const std::string path = board_dir + c.asked[i];
      SCOPED_TRACE(c.asked[i]);
      RealDiskInterface fresh(DriveMap{{{'C', root_}}});
      EXPECT_EQ(size, fresh.FileSizeOf(path));
      EXPECT_TRUE(fresh.FileExists(path));
      EXPECT_EQ(root_ + "/" + dir + "/" + c.on_disk[c.found],
                fresh.HostPath(path));
      EXPECT_EQ(std::string(c.found + 1, 'x'), ReadBoard(path));
      std::vector<DiskInterface::FileProbe> batch;
      fresh.ProbeFilesIn(board_dir, {c.asked[i]}, &batch);
      EXPECT_EQ(size, batch[0].size);
      EXPECT_EQ(size, probes[i].size);
    }
    // A new content goes into that file, under its own name.
    int err = -1;
    auto out = disk_->CreateReplacement(board_dir + c.asked[0], &err);
    ASSERT_TRUE(out);
    ASSERT_EQ(0, out->Write("new"));
    ASSERT_EQ(0, out->Close());
    EXPECT_EQ("new", Read(dir + "/" + c.on_disk[c.found]));
    EXPECT_EQ(c.on_disk.size() + 1, Names(dir).size());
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
    RealDiskInterface other(DriveMap{{{'C', root_}}});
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

TEST_F(RealDiskTest, OpenErrorsTellFileFromPath) {
  Write("BBS/SFNODE.DAT", "x");
  struct Case {
    const char* path;
    int dos;
  } cases[] = {
      {"C:\\BBS\\MISSING.DAT", dos::kFileNotFound},
      {"C:\\NODIR\\SFNODE.DAT", dos::kPathNotFound},
      {"C:\\BBS\\SFNODE.DAT\\X", dos::kPathNotFound},
      {"D:\\BBS\\SFNODE.DAT", dos::kPathNotFound},
      {"C:\\BBS\\", dos::kAccessDenied},
      // A directory where a file is expected counts as missing.
      {"C:\\BBS", dos::kFileNotFound},
  };
  // Only a missing last part gives file not found; a missing directory, or a file used as one,
  // gives path not found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int err = 0;
    EXPECT_EQ(nullptr, disk_->OpenForReading(c.path, &err));
    EXPECT_EQ(c.dos, err);
  }
  int err = 0;
  EXPECT_EQ(nullptr, disk_->Create("C:\\NODIR\\NEW.TXT", &err));
  EXPECT_EQ(dos::kPathNotFound, err);
  EXPECT_EQ(nullptr, disk_->CreateReplacement("D:\\NEW.TXT", &err));
  EXPECT_EQ(dos::kPathNotFound, err);
}

// The drives that paths named without a host directory are told once
// each, in letter order; a mapped drive, a rooted or a relative path never.
TEST_F(RealDiskTest, UnmappedDrivesAreToldOnceEach) {
  EXPECT_FALSE(disk_->FileExists("C:\\NONE.TXT"));
  EXPECT_FALSE(disk_->FileExists("\\NONE.TXT"));
  EXPECT_EQ(-1, disk_->FileSizeOf("NONE.TXT"));
  EXPECT_EQ("", disk_->TakeUnmappedDrives());
  int err = 0;
  EXPECT_EQ(nullptr, disk_->OpenForReading("q:\\FILES\\SFFILES.BBS", &err));
  EXPECT_FALSE(disk_->FileExists("Z:\\X"));
  EXPECT_EQ(-1, disk_->FileSizeOf("Q:\\OTHER\\X"));
  EXPECT_EQ("QZ", disk_->TakeUnmappedDrives());
  EXPECT_EQ(nullptr, disk_->Create("Q:\\NEW.TXT", &err));
  EXPECT_EQ(nullptr, disk_->OpenForReading("D:\\X", &err));
  EXPECT_EQ("D", disk_->TakeUnmappedDrives());
  EXPECT_EQ("", disk_->TakeUnmappedDrives());
}

TEST_F(RealDiskTest, CreateKeepsOnDiskNameAndNewNamesAsWritten) {
  Write("Text/MgLst10.bbs", "old content that is longer");
  // Reading first builds the directory's index; what is created later
  // must still be found without regard to case.
  EXPECT_FALSE(disk_->FileExists("C:\\TEXT\\FILST10.BBS"));

  int err = -1;
  auto out = disk_->Create("C:\\TEXT\\MGLST10.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Write("new"));
  EXPECT_EQ(0, out->Close());
  out = disk_->Create("C:\\TEXT\\Filst10.BBS", &err);
  ASSERT_TRUE(out);
  EXPECT_EQ(0, out->Close());

  EXPECT_EQ((std::set<std::string>{"MgLst10.bbs", "Filst10.BBS"}),
            Names("Text"));
  EXPECT_EQ("new", Read("Text/MgLst10.bbs"));
  EXPECT_TRUE(disk_->FileExists("C:\\TEXT\\FILST10.BBS"));
  EXPECT_EQ(0, disk_->FileSizeOf("C:\\TEXT\\filst10.bbs"));
}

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
    if (out->Write(std::string(2000, 'n')) != dos::kWriteFailure) _exit(12);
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

TEST_F(RealDiskTest, ProbesOfDirectoriesAndReadOnlyFiles) {
  Write("Files/ReadOnly.Zip", "123456");
  chmod(Host("Files/ReadOnly.Zip").c_str(), 0444);
  Write("Files/Empty.Zip", "");
  EXPECT_EQ(6, disk_->FileSizeOf("C:\\FILES\\READONLY.ZIP"));
  // An empty file has size 0; -1 is kept for paths that give no file size.
  EXPECT_EQ(0, disk_->FileSizeOf("C:\\FILES\\EMPTY.ZIP"));

  // A directory exists but has no size, so the two probes disagree on the same path.
  EXPECT_TRUE(disk_->FileExists("C:\\FILES"));
  EXPECT_TRUE(disk_->FileExists("C:\\files"));
  EXPECT_EQ(-1, disk_->FileSizeOf("C:\\FILES"));
  // A trailing separator of either kind makes the same directory count as not existing.
  EXPECT_FALSE(disk_->FileExists("C:\\FILES\\"));
  EXPECT_FALSE(disk_->FileExists("C:\\FILES/"));
  EXPECT_FALSE(disk_->FileExists(""));
  EXPECT_EQ(-1, disk_->FileSizeOf(""));
  EXPECT_FALSE(disk_->FileExists("D:\\FILES"));
  EXPECT_EQ(-1, disk_->FileSizeOf("C:\\NODIR\\EMPTY.ZIP"));
}

TEST_F(RealDiskTest, RelativeAndHostAbsolutePaths) {
  Write("Work/Vantrel.Cfg", "cfg");
  char old_cwd[4096];
  ASSERT_NE(nullptr, getcwd(old_cwd, sizeof(old_cwd)));
  ASSERT_EQ(0, chdir(Host("Work").c_str()));
  std::string relative = ReadBoard("VANTREL.CFG");
  EXPECT_TRUE(disk_->FileExists("..\\WORK\\vantrel.cfg"));
  ASSERT_EQ(0, chdir(old_cwd));
  EXPECT_EQ("cfg", relative);
  EXPECT_EQ("cfg", ReadBoard(root_ + "/WORK\\VANTREL.CFG"));
}

// Only regular files are read: a named pipe would keep the run waiting for
// ever, a directory or a device is no file.  Each counts as missing and is
// named on the notice stream.
TEST_F(RealDiskTest, ReadsNothingButRegularFiles) {
  std::ostringstream notices;
  disk_->SetNoticeStream(&notices);
  fs::create_directories(Host("Files/SFFILES.BBS"));
  // Nothing opens this pipe for writing, so a blocking open for reading would hang here.
  ASSERT_EQ(0, mkfifo(Host("Files/SFFILES.BAK").c_str(), 0666));
  ASSERT_EQ(0, symlink("SFFILES.BAK", Host("Files/PIPE.LNK").c_str()));
  for (const char* path : {"C:\\FILES\\SFFILES.BBS", "C:\\FILES\\SFFILES.BAK",
                           "C:\\FILES\\PIPE.LNK"}) {
    SCOPED_TRACE(path);
    int err = 0;
    EXPECT_EQ(nullptr, disk_->OpenForReading(path, &err));
    EXPECT_EQ(dos::kFileNotFound, err);
  }
  EXPECT_EQ(
      "vantrel: C:\\FILES\\SFFILES.BBS is a directory, not a file: not read\n"
      "vantrel: C:\\FILES\\SFFILES.BAK is a named pipe, not a file: not read\n"
      "vantrel: C:\\FILES\\PIPE.LNK is a named pipe, not a file: not read\n",
      notices.str());
  // The names of a listing are still measured through links.
  Write("Files/BIG.IMG", "123456");
  ASSERT_EQ(0, symlink("BIG.IMG", Host("Files/BIG.LNK").c_str()));
  // The size is the target's 6 bytes; the link's own would be 7, the length of "BIG.IMG".
  EXPECT_EQ(6, disk_->FileSizeOf("C:\\FILES\\BIG.LNK"));
  EXPECT_EQ("123456", ReadBoard("C:\\FILES\\BIG.LNK"));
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
      disk_->PrepareLookups(board_dir, "SfFiles.Bbs", NamesPerLine);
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

// A run as root follows root's own links only: another account's link is
// as good as missing, for reading and for replacing, and is named on the
// notice stream; what it points to is never read or changed.
TEST_F(RealDiskTest, RootFollowsNoLinkOfAnotherAccount) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to own a link by another account";
  std::ostringstream notices;
  disk_->SetNoticeStream(&notices);
  Write("Outside/SECRET", "root's own");
  fs::create_directories(Host("Files"));
  const std::string link = Host("Files/SFFILES.BBS");
  ASSERT_EQ(0, symlink(Host("Outside/SECRET").c_str(), link.c_str()));
  ASSERT_EQ(0, lchown(link.c_str(), 65534, 65534));
  // Root's own link leading to it is followed as far as the foreign one.
  ASSERT_EQ(0, symlink("SFFILES.BBS", Host("Files/ROOTS.LNK").c_str()));
  for (const char* path : {"C:\\FILES\\SFFILES.BBS", "C:\\FILES\\ROOTS.LNK"}) {
    SCOPED_TRACE(path);
    int err = 0;
    EXPECT_EQ(nullptr, disk_->OpenForReading(path, &err));
    EXPECT_EQ(dos::kFileNotFound, err);
    EXPECT_TRUE(disk_->RefusesLink(path));
    EXPECT_EQ(nullptr, disk_->CreateReplacement(path, &err));
  }
  EXPECT_FALSE(disk_->RefusesLink("C:\\FILES\\MISSING.BBS"));
  const std::string refused =
      " is a link owned by user 65534, not by root: not followed\n";
  EXPECT_EQ("vantrel: C:\\FILES\\SFFILES.BBS" + refused +
                "vantrel: C:\\FILES\\SFFILES.BBS" + refused +
                "vantrel: C:\\FILES\\ROOTS.LNK" + refused +
                "vantrel: C:\\FILES\\ROOTS.LNK" + refused,
            notices.str());
  EXPECT_EQ("root's own", Read("Outside/SECRET"));
  struct stat st;
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Listed files are measured through any link.
  EXPECT_EQ(10, disk_->FileSizeOf("C:\\FILES\\SFFILES.BBS"));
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

}  // namespace
}  // namespace vantrel
