#include "fileareas/listing_rewrite.h"

namespace vantrel {

Status RewriteListing(RunContext&, FileAreaPass&) { return Status(); }

}  // namespace vantrel
