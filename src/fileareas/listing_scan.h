// The listing scan: counts an area's file entries and bytes and, when the
// listing is to be rewritten, copies it to SFFILES.BAK.
#ifndef VANTREL_FILEAREAS_LISTING_SCAN_H_
#define VANTREL_FILEAREAS_LISTING_SCAN_H_

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

Status ScanListing(RunContext& ctx, const CurrentArea& area,
                   ListingCounts* counts);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_SCAN_H_
