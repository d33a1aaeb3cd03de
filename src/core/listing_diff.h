// A unified diff of a listing's old and new bytes, its CP437 text shown as
// UTF-8, for a dry run that shows what it would rewrite.
#ifndef VANTREL_CORE_LISTING_DIFF_H_
#define VANTREL_CORE_LISTING_DIFF_H_

#include <ostream>
#include <string>

namespace vantrel {

// Writes "--- PATH", "+++ PATH (new)" and the hunks, each with three lines
// of context; nothing when the two are the same line for line.
void WriteListingDiff(std::ostream& out, const std::string& path,
                      const std::string& old_bytes,
                      const std::string& new_bytes);

}  // namespace vantrel

#endif  // VANTREL_CORE_LISTING_DIFF_H_
