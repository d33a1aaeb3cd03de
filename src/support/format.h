// Text and number formatting: the few pure operations every fixed-width
// column of the bulletins, listing headers and master list is built from.
// Texts are CP437 byte strings; only the ASCII letters have case.
#ifndef VANTREL_SUPPORT_FORMAT_H_
#define VANTREL_SUPPORT_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Exactly `width` bytes: the text, then fill.  A longer text keeps its first
// `width` bytes.
std::string LeftJustify(std::string_view text, int width, char fill = ' ');
// Exactly `width` bytes: fill, then the text.  A longer text keeps its first
// `width` bytes too (the beginning survives, not the end).
std::string RightJustify(std::string_view text, int width, char fill = ' ');
// Exactly `width` bytes, the text centred; an odd fill byte goes right.  A
// longer text keeps its middle, an odd surplus byte dropped at the end.
std::string CentreText(std::string_view text, int width, char fill = ' ');

// The ASCII rule of letter case, for the program's own words and the host's
// names: a to z and A to Z fold, every other byte stays.  A DOS name is
// compared by the CP437 rule instead (DosUpperCase, files/name_index.h).
inline char AsciiUpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}
inline char AsciiLowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}
std::string AsciiUpperCaseText(std::string_view text);
std::string AsciiLowerCaseText(std::string_view text);
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
// Whether `word` stands anywhere in `text`, ASCII letter case ignored.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view word);

// Removes `ch` from the text: mode L leading, R trailing, B both ends,
// A everywhere (the mode letter in either case); other modes change nothing.
std::string StripChar(char mode, char ch, std::string_view text);

// Decimal text: "-" for negatives, no blanks, no leading zeros.
std::string NumberText(int64_t value);
// Decimal text with "," between groups of three digits: 1234567 -> 1,234,567.
std::string GroupedNumber(int64_t value);
// The listing's size form: one "," before the last three digits, at least
// one digit before it: 0 -> 0,000, 5 -> 0,005, 1234567 -> 1234,567.
std::string SizeText(int64_t value);
// SizeText written into `text`, which holds kSizeTextMax bytes; returns its
// length.  For lines built by the million, without a string of its own.
constexpr size_t kSizeTextMax = 24;
size_t SizeTextInto(int64_t value, char* text);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_FORMAT_H_
