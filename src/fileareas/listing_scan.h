// The listing scan: counts an area's file entries and bytes and, when the
// listing is to be rewritten, copies it to SFFILES.BAK.
#ifndef VANTREL_FILEAREAS_LISTING_SCAN_H_
#define VANTREL_FILEAREAS_LISTING_SCAN_H_

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

// With `lookups` set, the files are looked up through it, so that the
// rewrite that follows can use what the scan found.  With `held`, the
// listing is those lines, not yet on the disk (the master-list area's in
// the last pass), and no backup is made of them.
Status ScanListing(RunContext& ctx, const CurrentArea& area,
                   ListingCounts* counts, ListedFileLookups* lookups = nullptr,
                   const std::string* held = nullptr);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_SCAN_H_
