// Reading UTF-8, for the host names and the texts the program shows or
// matches against CP437: one rule of what a well-formed sequence is.
#ifndef VANTREL_SUPPORT_UTF8_H_
#define VANTREL_SUPPORT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

// The length of the well-formed UTF-8 sequence that begins at s[at] (1 for
// an ASCII byte), with its code point in *code_point; 0 when none begins
// there: a stray continuation byte, an overlong form, a surrogate, a code
// point beyond Unicode, or a sequence cut short by the end of `s`.
size_t Utf8SequenceAt(std::string_view s, size_t at, uint32_t* code_point);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_UTF8_H_
