// The file-area pass: every record of SFFArea.DAT in file order.
#ifndef VANTREL_FILEAREAS_FILE_AREA_PASS_H_
#define VANTREL_FILEAREAS_FILE_AREA_PASS_H_

#include <cstdint>
#include <string>

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;
struct Settings;
class WebLists;

// With `web`, each area is handed to it once the pass is done with it (the
// master-list area after its entries are added), and it is finished at the
// end of the pass.
Status RunFileAreaPass(RunContext& ctx, WebLists* web = nullptr);

// The master-list area once more, once its entries are added, so that its
// header counts them; this time they stay in its listing.  The lines held
// from its turn in the loop are read, and only this pass's listing
// replaces the old one; without them, the listing on the disk is scanned
// and rewritten.  The master list and the file-area bulletins are
// finished: the area goes into neither again.
Status RewriteMasterListArea(RunContext& ctx, FileAreaPass& pass);

// Fills the current area from record k: its number, and where its listing
// lies (a CD-ROM area's listing is SFFILES.<number> in TextDir).
void SetCurrentArea(const std::string& text_dir, int64_t k,
                    const FileAreaRecord& record, CurrentArea* area);

// Whether the pass scans and rewrites the area: for its header (not named
// in HeaderSkipAreas, and not on CD-ROM, or CD-ROM areas processed, or file
// lists made), or for the master list (made, and the area not named in
// MasterSkipAreas).
bool AreaIsSelected(const Settings& settings, const CurrentArea& area);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_AREA_PASS_H_
