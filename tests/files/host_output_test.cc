#include "files/host_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(HostOutputTest, AReplacementTakesThePlaceOnlyWhenCommitted) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/page.html";
  std::ofstream(path) << "old";
  {
    HostReplacement page;
    ASSERT_EQ(0, page.Open(path));
    page.Write("half");
  }  // given up: the old file stays, nothing beside it
  EXPECT_EQ("old", ReadWholeFile(path));
  EXPECT_EQ(1u, TreeListing(dir.path()).size());
  HostReplacement page;
  ASSERT_EQ(0, page.Open(path));
  EXPECT_EQ("old", ReadWholeFile(path));
  page.Write("new ");
  page.Write(std::string(100000, 'x'));
  EXPECT_EQ(0, page.Commit());
  EXPECT_EQ("new " + std::string(100000, 'x'), ReadWholeFile(path));
  EXPECT_EQ(1u, TreeListing(dir.path()).size());
}

// Temporary names cannot be foreseen and are made exclusively: a link
// planted at the name an older run used is neither followed nor removed.
// Leftovers of the names asked for go; links and other names stay.
TEST(HostOutputTest, TemporaryNamesAreUnforeseeableAndLeftoversGo) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/page.html";
  ScratchDirectory elsewhere;
  const std::string target = elsewhere.path() + "/victim";
  std::ofstream(target) << "precious";
  fs::create_symlink(target, path + ".vantrel-new");
  {
    HostReplacement one, two;
    ASSERT_EQ(0, one.Open(path));
    ASSERT_EQ(0, two.Open(path));
    one.Write("one");
    // Two at once, each with a name of its own.
    EXPECT_EQ(3u, TreeListing(dir.path()).size());
  }
  EXPECT_EQ("precious", ReadWholeFile(target));

  std::ofstream(path + ".vantrel-new-k3j4h5g6f7d8") << "left";
  std::ofstream(dir.path() + "/other.html.vantrel-new-aaaa") << "not ours";
  fs::create_symlink(target, path + ".vantrel-new-linked");
  RemoveHostLeftovers(
      dir.path(), [](const std::string& name) { return name == "page.html"; });
  EXPECT_FALSE(fs::exists(path + ".vantrel-new-k3j4h5g6f7d8"));
  EXPECT_TRUE(fs::exists(dir.path() + "/other.html.vantrel-new-aaaa"));
  EXPECT_TRUE(fs::is_symlink(path + ".vantrel-new"));
  EXPECT_TRUE(fs::is_symlink(path + ".vantrel-new-linked"));
  EXPECT_EQ(EPERM, RemoveHostPlainFile(path + ".vantrel-new"));
  EXPECT_EQ("precious", ReadWholeFile(target));
}

// With keep_unchanged, a file that comes out the same keeps its inode (no
// rename); any difference, early, late or in the length, replaces it.
TEST(HostOutputTest, AnUnchangedFileIsLeftAlone) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/page.html";
  const std::string old_text = std::string(200000, 'a') + "end";
  struct Case {
    std::string text;
    bool replaced;
  } cases[] = {
      {old_text, false},
      {"b" + old_text.substr(1), true},
      {std::string(200000, 'a') + "END", true},
      {std::string(200000, 'a'), true},
      {old_text + "more", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    std::ofstream(path, std::ios::trunc) << old_text;
    struct stat before;
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    HostReplacement page;
    ASSERT_EQ(0, page.Open(path, /*keep_unchanged=*/true));
    for (size_t i = 0; i < c.text.size(); i += 7000)
      page.Write(std::string_view(c.text).substr(i, 7000));
    EXPECT_EQ(0, page.Commit());
    struct stat after;
    ASSERT_EQ(0, ::stat(path.c_str(), &after));
    EXPECT_EQ(c.replaced, before.st_ino != after.st_ino);
    EXPECT_EQ(c.text, ReadWholeFile(path));
    EXPECT_EQ(1u, TreeListing(dir.path()).size());
  }
}

TEST(HostOutputTest, DirectoriesAreMadeAndListed) {
  ScratchDirectory dir;
  const std::string deep = dir.path() + "/a/b/c";
  EXPECT_EQ(0, MakeHostDirectories(deep));
  EXPECT_EQ(0, MakeHostDirectories(deep));
  std::ofstream(deep + "/f") << "x";
  EXPECT_EQ(ENOTDIR, MakeHostDirectories(deep + "/f/g"));
  int err = -1;
  EXPECT_EQ(std::vector<std::string>{"f"}, HostDirectoryNames(deep, &err));
  EXPECT_EQ(0, err);
  EXPECT_EQ(0, RemoveHostFile(deep + "/f"));
  EXPECT_EQ(0, RemoveHostFile(deep + "/f"));
  HostDirectoryNames(deep + "/none", &err);
  EXPECT_EQ(ENOENT, err);
}

TEST(HostOutputTest, WithinFollowsLinksAndDots) {
  ScratchDirectory dir;
  const std::string board = dir.path() + "/board";
  fs::create_directories(board + "/sub");
  fs::create_directory_symlink(board, dir.path() + "/link");
  fs::create_directory_symlink(board + "/sub", dir.path() + "/into-sub");
  struct Case {
    std::string path;
    bool within;
  } cases[] = {
      {board, true},
      {board + "/sub/new/deeper", true},
      {dir.path() + "/link/site", true},
      {board + "/../board/x", true},
      {board + "/../other", false},
      {dir.path() + "/boardroom", false},
      // ".." after a link is the parent of its target, as for the kernel.
      {dir.path() + "/into-sub/../x.zip", true},
      {dir.path() + "/into-sub/../../x.zip", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.within, HostPathIsWithin(c.path, board + "/")) << c.path;
}

}  // namespace
}  // namespace vantrel
