#include "fileareas/listing_scan.h"

namespace vantrel {

Status ScanListing(RunContext&, const CurrentArea&, ListingCounts* counts) {
  *counts = ListingCounts();
  return Status();
}

}  // namespace vantrel
