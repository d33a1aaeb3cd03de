// What the fuzz targets share: a check that stops the run so that libFuzzer
// reports the input, and the split of a listing into the lines the board's
// line reader gives.
#ifndef VANTREL_FUZZ_FUZZ_CHECK_H_
#define VANTREL_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A property that must hold for every input: abort() makes libFuzzer save
// the input that broke it.
inline void FuzzCheck(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", property);
  std::abort();
}

// The lines of a text file as the board reads it, written out independently
// of LineReader: a line ends at CR, an LF right after that CR belongs to the
// line end, 1Ah or the end of the bytes ends the text, and a last line
// without CR still counts.
inline std::vector<std::string> TextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes of a line without its CR yet
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace vantrel

#endif  // VANTREL_FUZZ_FUZZ_CHECK_H_
