// The file-area bulletins Filst<level>.BBS and Filst<level>.CLR.
#ifndef VANTREL_FILEAREAS_FILE_LISTS_H_
#define VANTREL_FILEAREAS_FILE_LISTS_H_

#include "fileareas/file_area_types.h"
#include "files/bulletin_rows.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

// Whether the list of `level` (1 to 1000) takes the area.
bool ListTakesArea(int level, const FileAreaRecord& record);

// Creates both files of every requested level with the style's header.
Status CreateFileLists(RunContext& ctx);
// Appends the area's row to every requested list that takes it and adds
// the area to those lists' totals.  The rows wait in `rows`, which writes
// them in batches (and all that waits when it is destroyed).
Status AddAreaToFileLists(RunContext& ctx, BulletinRows& rows,
                          FileListTotals& totals, const CurrentArea& area,
                          const ListingCounts& counts);
// Writes every requested list's footer with its totals, and the colour
// file's closing line, then everything that waits in `rows`.
Status FinishFileLists(RunContext& ctx, BulletinRows& rows,
                       const FileListTotals& totals);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_LISTS_H_
