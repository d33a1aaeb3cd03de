#include "files/work_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Made beside the file, for this user alone; the file brought in is the
// same file (a link), the new one moved out takes the old one's place and
// permissions; the directory goes with what is left in it.
TEST(WorkDirectoryTest, PrivateBesideTheFileAndGoneAfterwards) {
  ScratchDirectory scratch;
  const std::string dir = scratch.path();
  std::ofstream(dir + "/LIST.TXT") << "the list";
  std::ofstream(dir + "/LIST.ZIP") << "old archive";
  ::chmod((dir + "/LIST.ZIP").c_str(), 0640);
  {
    int err = -1;
    std::unique_ptr<WorkDirectory> work =
        MakeHostWorkDirectory(dir + "/LIST.ZIP", &err);
    ASSERT_NE(nullptr, work);
    EXPECT_EQ(0, err);
    const std::string inside = work->PathOf("LIST.ZIP");
    const fs::path work_dir = fs::path(inside).parent_path();
    EXPECT_EQ(fs::path(dir), work_dir.parent_path());
    EXPECT_EQ(0u, work_dir.filename().string().rfind(".LIST.ZIP.vantrel-", 0));
    struct stat st;
    ASSERT_EQ(0, ::stat(work_dir.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);

    ASSERT_EQ(0, work->Bring(dir + "/LIST.TXT", "LIST.TXT"));
    EXPECT_TRUE(fs::equivalent(dir + "/LIST.TXT", work->PathOf("LIST.TXT")));
    std::ofstream(inside) << "new archive";
    std::ofstream(work->PathOf("zi123456")) << "a tool's temporary file";
    ASSERT_EQ(0, work->MoveOut("LIST.ZIP", dir + "/LIST.ZIP"));
    EXPECT_EQ("new archive", ReadWholeFile(dir + "/LIST.ZIP"));
    ASSERT_EQ(0, ::stat((dir + "/LIST.ZIP").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_NE(0, work->MoveOut("GONE.ZIP", dir + "/LIST.ZIP"));
  }
  EXPECT_EQ((std::vector<std::string>{"LIST.TXT", "LIST.ZIP"}), NamesIn(dir));
  EXPECT_EQ("the list", ReadWholeFile(dir + "/LIST.TXT"));
}

// Where no link can be made (another file system here), the file is
// copied in, for this user alone.
TEST(WorkDirectoryTest, CopyWhereNoLinkCanBeMade) {
  ScratchDirectory scratch;
  struct stat here, shm;
  if (::stat(scratch.path().c_str(), &here) != 0 ||
      ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  char name[] = "/dev/shm/vantrel-list-XXXXXX";
  int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(8, ::write(fd, "the list", 8));
  ::close(fd);
  int err = -1;
  std::unique_ptr<WorkDirectory> work =
      MakeHostWorkDirectory(scratch.path() + "/LIST.ZIP", &err);
  ASSERT_NE(nullptr, work);
  EXPECT_EQ(0, work->Bring(name, "LIST.TXT"));
  EXPECT_EQ("the list", ReadWholeFile(work->PathOf("LIST.TXT")));
  EXPECT_FALSE(fs::equivalent(name, work->PathOf("LIST.TXT")));
  EXPECT_NE(0, work->Bring("/dev/shm/no-such-file", "NONE.TXT"));
  ::unlink(name);
}

// A work directory a killed run left for the same file is removed first,
// with all it holds, in any letter case; a symbolic link in it is removed,
// not followed.  Other hidden names are left alone.
TEST(WorkDirectoryTest, LeftoversOfAKilledRunGoFirst) {
  ScratchDirectory scratch;
  const std::string dir = scratch.path();
  ScratchDirectory outside;
  std::ofstream(outside.path() + "/KEEP.TXT") << "not ours to remove";
  fs::create_directories(dir + "/.list.zip.vantrel-aB3dE6/sub");
  std::ofstream(dir + "/.list.zip.vantrel-aB3dE6/sub/ZIP.TMP") << "x";
  fs::create_directory_symlink(outside.path(),
                               dir + "/.list.zip.vantrel-aB3dE6/link");
  fs::create_directories(dir + "/.LIST.ZIP.vantrel-toolong");
  fs::create_directories(dir + "/.OTHER.ZIP.vantrel-aB3dE6");

  int err = -1;
  std::unique_ptr<WorkDirectory> work =
      MakeHostWorkDirectory(dir + "/LIST.ZIP", &err);
  ASSERT_NE(nullptr, work);
  const std::string made =
      fs::path(work->PathOf("X")).parent_path().filename().string();
  std::vector<std::string> expected = {made, ".LIST.ZIP.vantrel-toolong",
                                       ".OTHER.ZIP.vantrel-aB3dE6"};
  std::sort(expected.begin(), expected.end());  // the new name is random
  EXPECT_EQ(expected, NamesIn(dir));
  EXPECT_EQ("not ours to remove", ReadWholeFile(outside.path() + "/KEEP.TXT"));

  EXPECT_EQ(nullptr, MakeHostWorkDirectory(dir + "/NODIR/LIST.ZIP", &err));
  EXPECT_NE(0, err);
}

}  // namespace
}  // namespace vantrel
