/*
 * Decodes and checks one UTF-8 sequence: the lead byte gives the length and the top bits, each
 * continuation byte adds six more, and the result must lie in the range for its length. `at` must
 * be inside `s`, and *code_point is written only on success.
 */
#include "support/utf8.h"

namespace vantrel {

size_t Utf8SequenceAt(std::string_view s, size_t at, uint32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t extra = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + extra >= s.size()) return 0;
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // E2 82 AC, for example, goes from 2h to 82h to 20ACh.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
    return 0;
  *code_point = code;
  return extra + 1;
}

}  // namespace vantrel
