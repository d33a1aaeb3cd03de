// What the run does with one file area's listing, worked out once from the
// settings and the area's record, and read by the scan, the rewrite, the
// look-ahead hint and the board report alike, so that they cannot disagree.
#ifndef VANTREL_FILEAREAS_AREA_PLAN_H_
#define VANTREL_FILEAREAS_AREA_PLAN_H_

#include <string>

#include "fileareas/file_area_types.h"

namespace vantrel {

struct Settings;

struct AreaPlan {
  // The pass takes the area up at all (for its header or the master list).
  bool selected = false;
  // The listing is rewritten under a header, and backed up by the scan
  // first: the area is not named in HeaderSkipAreas and either it is not
  // on CD-ROM or ProcessCdRomAreas is on.
  bool rewritten = false;
  // Its files are looked up on the disk: VerifyFiles on, not on CD-ROM.
  bool looks_up_files = false;
  // The rewrite reads the board's own listing on the CD-ROM.
  bool read_from_cd_rom = false;
  // Its lines go to the master list, and its block begins there.
  bool to_master_list = false;
  bool begins_master_list_block = false;
  // It gets its rows in the file-area bulletins.
  bool to_file_lists = false;
  // The header filter is on (WriteHeaders).
  bool filters_header = false;
  // Entries of missing files are dropped (DropMissingFiles).
  bool drops_missing_files = false;
  // The master list's own entries are left out of the listing.
  bool leaves_out_master_entries = true;
  // Indented description lines are joined onto their entry with 02h.
  bool joins_continuations = false;
  // The names of the master list's own entries.
  std::string master_list_name;
  std::string master_archive_name;
};

// `last_master_pass` for the master-list area's pass that keeps the
// master list's own entries; `join_continuations` from the command line.
AreaPlan PlanArea(const Settings& settings, const CurrentArea& area,
                  bool join_continuations, bool last_master_pass = false);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_AREA_PLAN_H_
