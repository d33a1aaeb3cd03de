#include "files/pinned_name.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "support/unique_fd.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A name is followed to the file it leads to, link by link, and known by
// that file's directory and name; what it pins is what OpenPinned opens.
// A link loop and a missing name pin nothing and say why.
TEST_F(RealDiskTest, PinNameFollowsLinksToTheFileTheyName) {
  Write("Real/FILE.TXT", "content");
  fs::create_directories(Host("Files/Sub"));
  ASSERT_EQ(0, symlink("Sub/B.LNK", Host("Files/A.LNK").c_str()));
  ASSERT_EQ(0, symlink("../../Real/FILE.TXT", Host("Files/Sub/B.LNK").c_str()));
  ASSERT_EQ(0, symlink("LOOP.LNK", Host("Files/LOOP.LNK").c_str()));
  UniqueFd dir(::open(Host("Files").c_str(), O_PATH | O_DIRECTORY));
  ASSERT_TRUE(dir.valid());

  PinnedName r;
  PinName(dir.get(), "A.LNK", /*follow_as_kernel=*/false, &r);
  ASSERT_TRUE(r.pin.valid()) << r.error;
  EXPECT_EQ("FILE.TXT", r.name);
  EXPECT_TRUE(r.owned_dir.valid());
  EXPECT_EQ(r.owned_dir.get(), r.dir_fd);
  struct stat real_dir;
  struct stat found_dir;
  ASSERT_EQ(0, stat(Host("Real").c_str(), &real_dir));
  ASSERT_EQ(0, fstat(r.dir_fd, &found_dir));
  EXPECT_EQ(real_dir.st_ino, found_dir.st_ino);
  EXPECT_TRUE(S_ISREG(r.st.st_mode));
  UniqueFd opened(OpenPinned(r, O_RDONLY));
  ASSERT_TRUE(opened.valid());
  char buffer[16];
  EXPECT_EQ(7, read(opened.get(), buffer, sizeof(buffer)));

  for (const bool by_kernel : {false, true}) {
    SCOPED_TRACE(by_kernel ? "the kernel follows" : "followed one by one");
    PinnedName loop;
    PinName(dir.get(), "LOOP.LNK", by_kernel, &loop);
    EXPECT_FALSE(loop.pin.valid());
    EXPECT_EQ(ELOOP, loop.error);
    PinnedName missing;
    PinName(dir.get(), "MISSING.TXT", by_kernel, &missing);
    EXPECT_FALSE(missing.pin.valid());
    EXPECT_EQ(ENOENT, missing.error);
    EXPECT_FALSE(missing.foreign_link);
  }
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

}  // namespace
}  // namespace vantrel
