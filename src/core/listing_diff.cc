/*
 * Splits both versions into UTF-8 lines without their line ends and prints a unified diff of them.
 * Versions that differ only in their line ends count as equal and print nothing.
 */
#include "core/listing_diff.h"

#include <dtl/dtl.hpp>

#include <vector>

#include "support/cp437.h"

namespace vantrel {

namespace {

// Lines end at LF, CR LF or CR; what is shown is the text without its end.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair is skipped, or each such pair would add an empty line.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(Cp437TextToUtf8(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts: "A\r\nB" gives A and B.
  if (!line.empty()) lines.push_back(Cp437TextToUtf8(line));
  return lines;
}

}  // namespace

void WriteListingDiff(std::ostream& out, const std::string& path,
                      const std::string& old_bytes,
                      const std::string& new_bytes) {
  std::vector<std::string> old_lines = LinesOf(old_bytes);
  std::vector<std::string> new_lines = LinesOf(new_bytes);
  if (old_lines == new_lines) return;
  dtl::Diff<std::string, std::vector<std::string>> diff(old_lines, new_lines);
  diff.onHuge();
  diff.compose();
  diff.composeUnifiedHunks();
  const std::string name = Cp437TextToUtf8(path);
  out << "--- " << name << "\n+++ " << name << " (new)\n";
  diff.printUnifiedFormat(out);
}

}  // namespace vantrel
