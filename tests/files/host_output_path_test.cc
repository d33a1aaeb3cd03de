/*
 * Builds small trees of files, directories, links and a fifo in a scratch directory and checks
 * where output paths lead in them. One test locates files, one locates directories with and
 * without making them, and one resolves a path as text, including parts not yet on disk. Results
 * are compared as an errno-style code plus the resolved path.
 */
#include "files/host_output_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// What a file output's path leads to: the real path, and whether it may be
// written.  Another account's link (root only) is refused anywhere on the
// path as root, and at the last component for every caller.
TEST(HostOutputPathTest, FilesAreLocatedAsTheRunMayFollowThem) {
  ScratchDirectory scratch;
  const std::string d = scratch.path();
  fs::create_directories(d + "/real/sub");
  std::ofstream(d + "/real/file") << "x";
  fs::create_symlink(d + "/real/file", d + "/own-link");
  // The target is relative, so it is resolved from the directory holding the link, while own-link
  // covers an absolute target.
  fs::create_directory_symlink("real/sub", d + "/dir-link");
  ::mkfifo((d + "/fifo").c_str(), 0600);
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::create_symlink(d + "/real/file", d + "/others-link");
    fs::create_directory_symlink(d + "/real", d + "/others-dir");
    ::lchown((d + "/others-link").c_str(), 65534, 65534);
    ::lchown((d + "/others-dir").c_str(), 65534, 65534);
  }
  // real_path is compared in every row that runs; in the missing/new and real/file/new rows it
  // names the component where the walk stopped. exists is compared only when error is 0, so its
  // value in the failing rows carries no meaning.
  struct Case {
    std::string path;
    bool needs_root;
    int error;
    std::string real_path;
    bool exists;
  } cases[] = {
      {d + "/real/file", false, 0, d + "/real/file", true},
      {d + "/real/new", false, 0, d + "/real/new", false},
      {d + "/own-link", false, 0, d + "/real/file", true},
      {d + "/dir-link/../file", false, 0, d + "/real/file", true},
      {d + "/dir-link/./new", false, 0, d + "/real/sub/new", false},
      {d + "/fifo", false, kNotRegularFile, d + "/fifo", true},
      {d + "/real", false, EISDIR, d + "/real", true},
      {d + "/real/", false, EISDIR, d + "/real", true},
      {d + "/missing/new", false, ENOENT, d + "/missing", false},
      {d + "/real/file/new", false, ENOTDIR, d + "/real/file", false},
      {d + "/others-link", true, kOthersLink, d + "/others-link", false},
      {d + "/others-dir/file", true, kOthersLink, d + "/others-dir", false},
  };
  for (const Case& c : cases) {
    if (c.needs_root && !root) continue;
    SCOPED_TRACE(c.path);
    HostOutputPlace place = LocateHostFile(c.path);
    EXPECT_EQ(c.error, place.error);
    EXPECT_EQ(c.real_path, place.real_path);
    if (c.error == 0) {
      EXPECT_EQ(c.exists, place.exists);
      EXPECT_TRUE(place.dir.valid());
    }
  }
}

TEST(HostOutputPathTest, DirectoriesAreMadeOnlyWhenAsked) {
  ScratchDirectory scratch;
  const std::string site = scratch.path() + "/a/b/site";
  EXPECT_EQ(ENOENT, LocateHostDirectory(site, false).error);
  // A refused lookup must leave nothing behind, not even the topmost missing parent.
  EXPECT_FALSE(fs::exists(scratch.path() + "/a"));
  HostOutputPlace made = LocateHostDirectory(site, true);
  EXPECT_EQ(0, made.error);
  EXPECT_EQ(site, made.real_path);
  EXPECT_TRUE(fs::is_directory(site));
  std::ofstream(scratch.path() + "/plain") << "x";
  EXPECT_EQ(ENOTDIR,
            LocateHostDirectory(scratch.path() + "/plain", true).error);
}

TEST(HostOutputPathTest, TheKernelsResolutionAsFarAsThePathExists) {
  ScratchDirectory scratch;
  const std::string d = scratch.path();
  fs::create_directories(d + "/board/area/sub");
  fs::create_directory_symlink(d + "/board/area/sub", d + "/link");
  // The working directory belongs to the whole process, so it is put back at the end for whatever
  // test runs next.
  const fs::path before = fs::current_path();
  ASSERT_EQ(0, ::chdir(d.c_str()));
  // A ".." after a link climbs from the link's target: link/../x.zip goes to board/area/sub, up to
  // board/area, then x.zip, where cancelling the text would give x.zip beside link. In the second
  // row two steps up reach board, and the missing "new" is cancelled by the ".." after it, leaving
  // board/y.
  struct Case {
    std::string path, resolved;
  } cases[] = {
      {"link/../x.zip", d + "/board/area/x.zip"},
      {d + "/link/../../new/../y", d + "/board/y"},
      {"board/./area//", d + "/board/area"},
      {"/", "/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.resolved, KernelResolvedPath(c.path)) << c.path;
  fs::current_path(before);
}

}  // namespace
}  // namespace vantrel
