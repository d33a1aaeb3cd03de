#include "files/case_blind_resolver.h"

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/name_index.h"
#include "fixtures/scratch_drive.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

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
    ahead.PrepareLookups(board_dir, "NAMES.LST", NamesPerLine, false);
    ahead.PrepareLookups("C:\\", "NONE.LST", NamesPerLine,
                         false);  // the hint is taken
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

// The resolved directories are kept in a bounded cache: a board of more
// areas than it holds still finds every directory in whatever case it is
// asked, the first time and again after the cache was emptied.
TEST_F(RealDiskTest, MoreDirectoriesThanTheCacheHoldsAreAllFound) {
  const int kDirs = 2500;
  for (int i = 0; i < kDirs; ++i)
    Write("Bbs/Area" + std::to_string(i) + "/Doc.Txt", std::to_string(i));
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDirs; ++i) {
      const std::string dir = "C:\\BBS\\AREA" + std::to_string(i) + "\\";
      ASSERT_EQ(std::to_string(i), ReadBoard(dir + "DOC.TXT")) << dir;
      ASSERT_EQ(root_ + "/Bbs/Area" + std::to_string(i) + "/Doc.Txt",
                disk_->HostPath(dir + "doc.txt"))
          << dir;
    }
  }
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

// What reads ahead: records the directories it is asked to finish, and
// hands over an index of its own for one of them, as the look-ahead hands
// over the index it read.
class RecordingReadAhead : public DirectoryReadAhead {
 public:
  RecordingReadAhead(CaseBlindResolver* resolver, std::string read_dir)
      : resolver_(resolver), read_dir_(std::move(read_dir)) {}
  void FinishReading(const std::string& dir) override {
    asked.push_back(dir);
    if (dir != read_dir_ || resolver_->KeptIndexOf(dir)) return;
    NameIndex index;
    index.Add("Read.Ahead");
    resolver_->KeepIndex(dir, std::move(index));
  }
  std::vector<std::string> asked;

 private:
  CaseBlindResolver* resolver_;
  std::string read_dir_;
};

// The resolver asks what reads ahead to finish with a directory before it
// reads the directory itself, and then answers from the index handed over;
// of the indexes kept, the least recently used is the one dropped.
TEST_F(RealDiskTest, ResolverTakesTheIndexReadAhead) {
  Write("Files/On.Disk", "1");
  CaseBlindResolver resolver(DriveMap{{{'C', root_}}});
  RecordingReadAhead ahead(&resolver, Host("Files"));
  resolver.SetReadAhead(&ahead);
  std::string dir, name;
  int err = -1;
  ASSERT_TRUE(resolver.Locate("C:\\files\\read.ahead", &dir, &name, &err));
  EXPECT_EQ(0, err);
  EXPECT_EQ(Host("Files"), dir);
  EXPECT_EQ("read.ahead", name);
  std::string on_disk;
  EXPECT_TRUE(resolver.CaseBlindName(dir, name, &on_disk));
  EXPECT_EQ("Read.Ahead", on_disk);
  EXPECT_FALSE(resolver.CaseBlindName(dir, "ON.DISK", &on_disk));
  EXPECT_EQ(dir, ahead.asked.back());
  // The directory located last is taken again without mapping it anew.
  const std::string* last = nullptr;
  EXPECT_TRUE(resolver.LocateInLastDir("C:\\files\\OTHER.TXT", &last, &name));
  EXPECT_EQ(dir, *last);
  EXPECT_EQ("OTHER.TXT", name);
  EXPECT_FALSE(resolver.LocateInLastDir("C:\\OTHER.TXT", &last, &name));

  // Kept now: the index of Files, then that of the drive's directory.
  ASSERT_NE(nullptr, resolver.KeptIndexOf(dir));
  resolver.KeepIndex(Host("0"), NameIndex());
  resolver.KeepIndex(Host("1"), NameIndex());
  ASSERT_NE(nullptr, resolver.KeptIndexOf(dir));
  resolver.KeepIndex(Host("2"), NameIndex());
  EXPECT_NE(nullptr, resolver.KeptIndexOf(dir));
  EXPECT_EQ(nullptr, resolver.KeptIndexOf(root_));
  // Files was used since 0 was kept: 0 goes.
  resolver.KeepIndex(Host("3"), NameIndex());
  EXPECT_EQ(nullptr, resolver.KeptIndexOf(Host("0")));
  EXPECT_NE(nullptr, resolver.KeptIndexOf(dir));
}

}  // namespace
}  // namespace vantrel
