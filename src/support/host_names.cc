/*
 * Makes a host file name printable. The whole name is first checked as UTF-8, and that one answer
 * decides for every byte from 80h up whether it is copied or escaped, so a single bad byte causes
 * the valid characters beside it to be escaped too.
 */
#include "support/host_names.h"

#include <cstdint>

namespace vantrel {

namespace {

// The length of the UTF-8 character at s[at], 0 when none begins there.
size_t Utf8Length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t extra = 0;
  uint32_t code = 0;
  // C0h and C1h could begin only overlong forms, so the range starts at C2h.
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
  // at + extra is the index of the character's last byte; one cut off by the end of the name is
  // not valid.
  if (at + extra >= s.size()) return 0;
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3h A9h starts as 3 and becomes (3 << 6) | 29h = E9h.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode.
  if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
    return 0;
  return extra + 1;
}

bool IsUtf8(std::string_view s) {
  for (size_t at = 0; at < s.size();) {
    const size_t n = Utf8Length(s, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

void AppendEscaped(unsigned char c, std::string* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out->append("\\x");
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0x0F]);
}

}  // namespace

std::string HostNameText(std::string_view name) {
  const bool utf8 = IsUtf8(name);
  std::string text;
  text.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8))
      AppendEscaped(c, &text);
    else
      text.push_back(ch);
  }
  return text;
}

}  // namespace vantrel
