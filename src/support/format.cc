/*
 * Pads, cuts, compares and formats text by counting bytes, with no locale and no shared state. The
 * justifying functions differ in where the fill goes and which bytes of a long text survive. The
 * case-blind comparisons fold through AsciiUpperCase, and the number functions work on the decimal
 * digits, with the sign held apart while separators are placed.
 */
#include "support/format.h"

namespace vantrel {

std::string LeftJustify(std::string_view text, int width, char fill) {
  // Tested before the cast below, which would turn a width of -1 into a huge size.
  if (width <= 0) return std::string();
  size_t w = static_cast<size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  std::string out(text);
  out.append(w - text.size(), fill);
  return out;
}

std::string RightJustify(std::string_view text, int width, char fill) {
  if (width <= 0) return std::string();
  size_t w = static_cast<size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  std::string out(w - text.size(), fill);
  out.append(text);
  return out;
}

std::string CentreText(std::string_view text, int width, char fill) {
  if (width <= 0) return std::string();
  size_t w = static_cast<size_t>(width);
  size_t n = text.size();
  // ABCDE in width 2 starts at (5 - 2) / 2 = 1 and gives BC: one byte lost in front, two behind.
  if (n > w) return std::string(text.substr((n - w) / 2, w));
  size_t left = (w - n) / 2;
  std::string out(left, fill);
  out.append(text);
  // AB in width 5 has one fill byte on the left, so 5 - 2 - 1 = 2 go on the right.
  out.append(w - n - left, fill);
  return out;
}

std::string AsciiUpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpperCase(c);
  return out;
}

std::string AsciiLowerCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLowerCase(c);
  return out;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpperCase(a[i]) != AsciiUpperCase(b[i])) return false;
  return true;
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view word) {
  // Written as a sum because text.size() - word.size() would wrap round for a word longer than the
  // text. An empty word is found at once, even in an empty text.
  for (size_t at = 0; at + word.size() <= text.size(); ++at)
    if (SameIgnoringAsciiCase(text.substr(at, word.size()), word)) return true;
  return false;
}

std::string StripChar(char mode, char ch, std::string_view text) {
  mode = AsciiUpperCase(mode);
  size_t begin = 0;
  size_t end = text.size();
  switch (mode) {
    case 'L':
    case 'R':
    case 'B':
      if (mode != 'R')
        while (begin < end && text[begin] == ch) ++begin;
      // With B, a text made of nothing but ch is used up by the first loop; begin then equals end,
      // and the result is empty.
      if (mode != 'L')
        while (end > begin && text[end - 1] == ch) --end;
      return std::string(text.substr(begin, end - begin));
    case 'A': {
      std::string out;
      for (char c : text)
        if (c != ch) out.push_back(c);
      return out;
    }
    default: return std::string(text);
  }
}

std::string NumberText(int64_t value) { return std::to_string(value); }

namespace {

// The sign ("-" or nothing) and the digits of a number, apart, so the
// grouping sees digits only.
struct SignAndDigits {
  bool negative;
  std::string digits;
};

// The sign is cut from the text instead of negating the value, because the lowest int64_t has no
// positive counterpart.
SignAndDigits SplitSign(int64_t value) {
  std::string s = NumberText(value);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  return SignAndDigits{negative, std::move(s)};
}

}  // namespace

std::string GroupedNumber(int64_t value) {
  auto [negative, digits] = SplitSign(value);
  std::string out = negative ? "-" : "";
  size_t len = digits.size();
  if (len < 4) return out.append(digits);
  // The first group takes the digits left over: 1234567 has 7 % 3 = 1, so 1, then 234 and 567.
  // With 123456 the remainder is 0 and the group must be 3, or the text would begin with a comma.
  size_t first = len % 3 == 0 ? 3 : len % 3;
  out.append(digits, 0, first);
  for (size_t i = first; i < len; i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return out;
}

std::string SizeText(int64_t value) {
  char text[kSizeTextMax];
  // SizeTextInto writes no terminating zero; its returned length marks the end.
  return std::string(text, SizeTextInto(value, text));
}

size_t SizeTextInto(int64_t value, char* text) {
  const bool negative = value < 0;
  // Negated as unsigned, which is defined for the lowest int64_t too. A magnitude has at most 19
  // digits, so with sign and comma the text needs 21 of the kSizeTextMax bytes.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value)
                                : static_cast<uint64_t>(value);
  char digits[20];  // least significant first
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count < 4) digits[count++] = '0';
  size_t length = 0;
  if (negative) text[length++] = '-';
  // Walks the digits back to front; index 3 is the thousands digit, which the padding to four
  // guarantees. For 5 the array holds 5, 0, 0, 0 and the text becomes 0,005.
  for (size_t i = count; i-- > 0;) {
    text[length++] = digits[i];
    if (i == 3) text[length++] = ',';
  }
  return length;
}

}  // namespace vantrel
