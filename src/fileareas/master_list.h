// The master list of every file on the board, its archive, and their two
// entries in the master-list area's listing.
#ifndef VANTREL_FILEAREAS_MASTER_LIST_H_
#define VANTREL_FILEAREAS_MASTER_LIST_H_

#include <string_view>

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

class DiskHints;
class DiskInterface;
struct RunContext;
struct Settings;

// Looks up the master-list area, creates the master list and writes its
// top lines.
Status StartMasterList(RunContext& ctx, FileAreaPass& pass);
// Writes the framed block that opens an area in the master list.
Status BeginMasterListArea(MasterList& master, const CurrentArea& area,
                           const ListingCounts& counts);
// Writes one listing line, its 02h-joined description lines unfolded.
Status CopyToMasterList(MasterList& master, std::string_view line);
// Closes the master list, runs the archiver and draws the status screen
// anew.
Status ArchiveMasterList(RunContext& ctx, FileAreaPass& pass);
// Whether the pass is at the master-list area in the loop over the areas:
// its new listing is then held (FileAreaPass::heldMasterListing) until the
// entries are added to it, so that it is replaced once.
bool HoldsMasterListing(const RunContext& ctx, const FileAreaPass& pass);
// Enters the master list and its archive in the master-list area's
// listing: in the listing held from the loop, or else in the listing on
// the disk.  *go_on is false when that listing could not be opened or
// replaced (the pass then ends without its closing message, and the area
// gets no last pass).
Status EnterMasterList(RunContext& ctx, FileAreaPass& pass, bool* go_on);

// The steps the operations above are made of.

// Creates the master list in the master-list area whose record is given
// (emptying an old one) and writes its top lines; `hints` is told that
// the run never reads it back.
Status CreateMasterList(DiskInterface& disk, DiskHints& hints,
                        const Settings& settings, MasterList& master,
                        const FileAreaRecord& record);
// Writes through the master list's 4096-byte buffer.
Status WriteToMasterList(MasterList& master, std::string_view bytes);
// Writes out the buffer and closes the master list (nothing when it is not
// open).
Status CloseMasterList(MasterList& master);
// Puts the entries of the master list and its archive at the end of the
// master-list area's listing: of `held`, the lines of a listing not yet on
// the disk, when given, or else of the listing on the disk, which is
// replaced.  *go_on is false when the listing could not be read or
// replaced; the old listing then stays as it was.
void AddMasterListEntries(RunContext& ctx, const MasterList& master,
                          bool* go_on, std::string* held = nullptr);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_MASTER_LIST_H_
