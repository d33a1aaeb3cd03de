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
// of LineReader: a UTF-8 byte-order mark at the start belongs to no line;
// the text ends at the first 1Ah behind which only 1Ah, CR, LF and NUL
// stand, or at the end of the bytes; every other run of 1Ah is dropped, and
// one between two bytes of a line ends the line; a line ends at CR LF, CR
// or LF; a last line without a line end still counts.  A file the program
// wrote has no mark of its own: with `takes_byte_order_mark` false, bytes
// that look like one belong to the first line.
inline bool StartsWithByteOrderMark(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

inline std::vector<std::string> TextLines(std::string_view bytes,
                                          bool takes_byte_order_mark = true) {
  if (takes_byte_order_mark && StartsWithByteOrderMark(bytes))
    bytes.remove_prefix(3);
  auto padding = [](char c) {
    return c == '\x1A' || c == '\r' || c == '\n' || c == '\0';
  };
  size_t end = bytes.size();
  while (end > 0 && padding(bytes[end - 1])) --end;
  const size_t mark = bytes.find('\x1A', end);
  if (mark != std::string_view::npos) bytes = bytes.substr(0, mark);
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes of a line without its line end yet
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1A') {
      while (i + 1 < bytes.size() && bytes[i + 1] == '\x1A') ++i;
      const bool next_ends = i + 1 < bytes.size() &&
                             (bytes[i + 1] == '\r' || bytes[i + 1] == '\n');
      if (open && !next_ends) {
        lines.push_back(line);
        line.clear();
        open = false;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // An LF after the CR, even with 1Ah between them, is the same end.
      if (c == '\r') {
        size_t j = i + 1;
        while (j < bytes.size() && bytes[j] == '\x1A') ++j;
        if (j < bytes.size() && bytes[j] == '\n') i = j;
      }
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
