// The master list of every file on the board, its archive, and their two
// entries in the master-list area's listing.
#ifndef VANTREL_FILEAREAS_MASTER_LIST_H_
#define VANTREL_FILEAREAS_MASTER_LIST_H_

#include <string_view>

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

// Looks up the master-list area, creates the master list and writes its
// top lines.
Status StartMasterList(RunContext& ctx, FileAreaPass& pass);
// Writes the framed block that opens an area in the master list.
Status BeginMasterListArea(RunContext& ctx, MasterList& master,
                           const CurrentArea& area,
                           const ListingCounts& counts);
// Writes one listing line, its 02h-joined description lines unfolded.
Status CopyToMasterList(RunContext& ctx, MasterList& master,
                        std::string_view line);
// Closes the master list, runs the archiver and draws the status screen
// anew.
Status ArchiveMasterList(RunContext& ctx, FileAreaPass& pass);
// Enters the master list and its archive in the master-list area's listing
// and processes that area once more.  *go_on is false when that listing
// could not be opened (the pass then ends without its closing message).
Status EnterMasterList(RunContext& ctx, FileAreaPass& pass, bool* go_on);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_MASTER_LIST_H_
