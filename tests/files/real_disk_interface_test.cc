#include "files/real_disk_interface.h"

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
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scratch_drive.h"
#include "support/status.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST_F(RealDiskTest, ProbesOfDirectoriesAndReadOnlyFiles) {
  Write("Files/ReadOnly.Zip", "123456");
  chmod(Host("Files/ReadOnly.Zip").c_str(), 0444);
  Write("Files/Empty.Zip", "");
  EXPECT_EQ(6, disk_->FileSizeOf("C:\\FILES\\READONLY.ZIP"));
  EXPECT_EQ(0, disk_->FileSizeOf("C:\\FILES\\EMPTY.ZIP"));

  EXPECT_TRUE(disk_->FileExists("C:\\FILES"));
  EXPECT_TRUE(disk_->FileExists("C:\\files"));
  EXPECT_EQ(-1, disk_->FileSizeOf("C:\\FILES"));
  EXPECT_FALSE(disk_->FileExists("C:\\FILES\\"));
  EXPECT_FALSE(disk_->FileExists("C:\\FILES/"));
  EXPECT_FALSE(disk_->FileExists(""));
  EXPECT_EQ(-1, disk_->FileSizeOf(""));
  EXPECT_FALSE(disk_->FileExists("D:\\FILES"));
  EXPECT_EQ(-1, disk_->FileSizeOf("C:\\NODIR\\EMPTY.ZIP"));
}

// Only regular files are read: a named pipe would keep the run waiting for
// ever, a directory or a device is no file.  Each counts as missing and is
// named on the notice stream.
TEST_F(RealDiskTest, ReadsNothingButRegularFiles) {
  std::ostringstream notices;
  disk_->SetNoticeStream(&notices);
  fs::create_directories(Host("Files/SFFILES.BBS"));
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
  EXPECT_EQ(6, disk_->FileSizeOf("C:\\FILES\\BIG.LNK"));
  EXPECT_EQ("123456", ReadBoard("C:\\FILES\\BIG.LNK"));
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

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The name operations of a group of files: a second name that keeps the
// old bytes when a new file is renamed over the first, a rename back, a
// note written whole, removal; names in any letter case, one directory
// only.
TEST_F(RealDiskTest, KeepsRenamesAndRemovesNamesOfOneDirectory) {
  Write("Master/AllFiles.Txt", "last night");
  Write("Other/X", "x");
  ASSERT_EQ(0, disk_->KeepAlsoAs("C:\\MASTER\\ALLFILES.TXT",
                                 "C:\\MASTER\\.kept.ALLFILES.TXT"));
  EXPECT_EQ(0, disk_->WriteNote("C:\\MASTER\\.new", "tonight"));
  EXPECT_EQ(0,
            disk_->RenameOver("C:\\MASTER\\.new", "C:\\MASTER\\ALLFILES.TXT"));
  EXPECT_EQ("tonight", Read("Master/AllFiles.Txt"));
  EXPECT_EQ("last night", Read("Master/.kept.ALLFILES.TXT"));
  EXPECT_EQ(0, disk_->RenameOver("C:\\MASTER\\.kept.ALLFILES.TXT",
                                 "C:\\MASTER\\allfiles.txt"));
  EXPECT_EQ("last night", ReadBoard("C:\\MASTER\\ALLFILES.TXT"));
  EXPECT_EQ((std::set<std::string>{"AllFiles.Txt"}), Names("Master"));

  EXPECT_EQ(dos::kFileNotFound, disk_->KeepAlsoAs("C:\\MASTER\\NONE.ZIP",
                                                  "C:\\MASTER\\.kept.NONE"));
  EXPECT_EQ(dos::kAccessDenied,
            disk_->KeepAlsoAs("C:\\MASTER\\ALLFILES.TXT", "C:\\OTHER\\Y"));
  EXPECT_EQ(0, disk_->DeleteFile("C:\\MASTER\\ALLFILES.TXT"));
  EXPECT_FALSE(disk_->FileExists("C:\\MASTER\\ALLFILES.TXT"));
  EXPECT_TRUE(Names("Master").empty());
}

}  // namespace
}  // namespace vantrel
