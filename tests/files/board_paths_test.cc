/*
 * Checks how DOS-style board paths become host paths through a table of drive letters, how that
 * table is filled from the environment, and how host error numbers turn into DOS ones. The path
 * tests run rows of board paths against fixed drive maps and touch no disk, so the host
 * directories named need not exist.
 */
#include "files/board_paths.h"

#include <cerrno>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/status.h"

namespace vantrel {
namespace {

// Letters keep the case they were written in; only the drive letter is matched without regard to
// it. A rooted path without a drive belongs to C when C is mapped and otherwise stays a host path.
// In "C:\FILES\..\..\..\OUT\X.BBS" the first ".." removes FILES and the other two stay at the
// drive's root.
TEST(MapBoardPathTest, DrivesRootsAndHostPaths) {
  DriveMap drives;
  drives.drives['C'] = "/srv/c";
  // The closing slash here must not be doubled when a path is joined on.
  drives.drives['E'] = "/mnt/cd/";
  DriveMap no_c;
  no_c.drives['E'] = "/mnt/cd";
  struct Case {
    const char* board;
    const DriveMap* map;
    bool ok;
    // For a path that must be refused this is only a filler, as it is compared only when ok is
    // true.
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

// A board directory maps onto the host directory a name in it would lie
// in: with its separator or without, padded, on a drive or relative.
TEST(MapBoardPathTest, DirectoriesMapAsTheDirectoryOfANameInThem) {
  // Without a closing separator the last part counts as a name: "C:\FILES" gives the drive's root,
  // "/srv/c/", not FILES. An empty directory is refused, as is one on an unmapped drive.
  DriveMap drives;
  drives.drives['C'] = "/srv/c";
  struct Case {
    const char* board;
    bool ok;
    const char* host;
  } cases[] = {
      {"C:\\FILES\\", true, "/srv/c/FILES/"},
      {"c:\\files\\picks \\", true, "/srv/c/files/picks/"},
      {"C:\\", true, "/srv/c/"},
      {"C:\\FILES", true, "/srv/c/"},
      {"FILES\\", true, "FILES/"},
      {"", false, ""},
      {"D:\\FILES\\", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::string host;
    EXPECT_EQ(c.ok, MapBoardDirectory(c.board, drives, &host));
    if (c.ok) {
      EXPECT_EQ(c.host, host);
    }
  }
}

TEST(MapBoardPathTest, DriveMapFromEnvironment) {
  // Only a single capital letter with a value that is not empty makes a drive, so the entries for
  // d, F and GG are passed over.
  char c[] = "VANTREL_DRIVE_C=/srv/c";
  char e[] = "VANTREL_DRIVE_E=/mnt/cd";
  char lower[] = "VANTREL_DRIVE_d=/nope";
  char empty[] = "VANTREL_DRIVE_F=";
  char other[] = "PATH=/bin";
  char long_name[] = "VANTREL_DRIVE_GG=/nope";
  // The null pointer ends the list, as in the environment a program receives.
  char* env[] = {c, e, lower, empty, other, long_name, nullptr};
  DriveMap map = DriveMap::FromEnvironment(env);
  std::map<char, std::string> expected = {{'C', "/srv/c"}, {'E', "/mnt/cd"}};
  EXPECT_EQ(expected, map.drives);
}

// Several host errors share one DOS number: both limits on open files give 4, refusals such as a
// read-only file system give 5, and a full disk, an exceeded quota or a failed transfer give 101.
// A missing file and a path through something that is no directory stay apart as 2 and 3.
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

}  // namespace
}  // namespace vantrel
