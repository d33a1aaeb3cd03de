// The listing rewrite: reads the backup back and writes the new listing
// under its header, cleaned; hands the area to the master list and the
// file-area bulletins on the way.
#ifndef VANTREL_FILEAREAS_LISTING_REWRITE_H_
#define VANTREL_FILEAREAS_LISTING_REWRITE_H_

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

Status RewriteListing(RunContext& ctx, FileAreaPass& pass);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_REWRITE_H_
