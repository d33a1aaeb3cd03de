// The file-area bulletins Filst<level>.BBS and Filst<level>.CLR.
#ifndef VANTREL_FILEAREAS_FILE_LISTS_H_
#define VANTREL_FILEAREAS_FILE_LISTS_H_

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

// Creates both files of every requested level with the style's header.
Status CreateFileLists(RunContext& ctx);
// Appends the area's row to every requested list that takes it and adds
// the area to those lists' totals.
Status AddAreaToFileLists(RunContext& ctx, FileListTotals& totals,
                          const CurrentArea& area, const ListingCounts& counts);
// Writes every requested list's footer with its totals, and the colour
// file's closing line.
Status FinishFileLists(RunContext& ctx, const FileListTotals& totals);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_LISTS_H_
