/*
 * Turns raw bytes into text for a terminal or a log, copying what may be shown and writing the
 * rest as \xNN. The three public functions differ in how they treat bytes from 80h up: judged
 * sequence by sequence, decoded from CP437, or judged for the whole name at once. They keep no
 * state, and empty input gives an empty string.
 */
#include "support/shown_text.h"

#include <cstdint>

#include "support/cp437.h"
#include "support/utf8.h"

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
  // A C1 control takes two bytes, so U+0085 is C2 85; on 0 the caller escapes them one at a time,
  // as \xC2\x85.
  uint32_t cp = 0;
  const size_t n = Utf8SequenceAt(s, i, &cp);
  return n > 1 && !(cp >= 0x80 && cp <= 0x9F) ? n : 0;
}

bool IsUtf8(std::string_view s) {
  uint32_t cp = 0;
  for (size_t at = 0; at < s.size();) {
    const size_t n = Utf8SequenceAt(s, at, &cp);
    if (n == 0) return false;
    at += n;
  }
  return true;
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

std::string HostNameText(std::string_view name) {
  // One bad byte changes the whole name: 61 C3 A9 FF becomes a\xC3\xA9\xFF, where
  // EscapedUtf8Text() would keep C3 A9 and escape only the FF.
  const bool utf8 = IsUtf8(name);
  std::string text;
  text.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || (c >= 0x80 && !utf8))
      AppendEscaped(c, &text);
    else
      text.push_back(ch);
  }
  return text;
}

}  // namespace vantrel
