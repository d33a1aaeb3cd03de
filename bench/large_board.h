// Large boards for the benchmarks, described for the board builder: many
// file areas with their listings and files on the disk, many conferences
// with their pointer files, and every output switched on but archiving.
#ifndef VANTREL_BENCH_LARGE_BOARD_H_
#define VANTREL_BENCH_LARGE_BOARD_H_

#include <string>

#include "fixtures/board_builder.h"

namespace vantrel {

struct LargeBoardShape {
  int areas = 2000;
  int entries_per_area = 100;
  int conferences = 300;
  // Configuration line 13: the levels that get bulletins.
  std::string list_levels = "10..100 1000";
  // File sizes spread so that no two files share one, but for one file in
  // a hundred, which has the size (and, being sparse, the content) of its
  // namesake in the area before: the board report's duplicates.
  bool spread_sizes = false;
};

// The board of `shape`:
// - VerifyFiles and DropMissingFiles on, headers (style 7 with a header
//   text line), message and file-area bulletins (style 1), the master list
//   in area 1 with archiver "Z": the run finds no archiver when PATH holds
//   none, so archiving costs nothing.
// - Area n lies in C:\FILES\A<n>\ at level 10 to 100; its listing holds
//   `entries_per_area` entries in the board's own layout, every fourth with
//   a second description line joined by 02h and every seventh with an
//   indented continuation line.  Every entry but one in ten has its file
//   on the disk, named in mixed letter case ("a0001007.Zip" for
//   A0001007.ZIP) and with a size other than the listed one.  Files are
//   sparse, so a board of millions of entries takes little disk.
// - Conference n at level 10 to 100 with n % 97 * 3 messages.
BoardDescription MakeLargeBoard(const LargeBoardShape& shape);

}  // namespace vantrel

#endif  // VANTREL_BENCH_LARGE_BOARD_H_
