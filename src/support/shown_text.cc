#include "support/shown_text.h"

#include <cstdint>

#include "support/terminal.h"

namespace vantrel {

namespace {

void AppendEscaped(unsigned char c, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[c >> 4];
  *out += kHex[c & 0x0F];
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of the well-formed UTF-8 sequence at `i` that is not a C1
// control, 0 when there is none.
size_t PrintableSequenceAt(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF || (cp >= 0x80 && cp <= 0x9F))
    return 0;
  return n;
}

}  // namespace

std::string EscapedUtf8Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80 && !IsControl(c)) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? PrintableSequenceAt(bytes, i) : 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      AppendEscaped(c, &out);
      ++i;
    }
  }
  return out;
}

std::string BoardTextForErrorLine(std::string_view cp437, bool utf8) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsControl(c) || (c >= 0x80 && !utf8))
      AppendEscaped(c, &out);
    else if (c >= 0x80)
      out += Cp437ToUtf8(c);
    else
      out += ch;
  }
  return out;
}

}  // namespace vantrel
