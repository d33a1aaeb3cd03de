// Code page 437, the PC's character set, in which the board's files are
// written: each byte's glyph as the PC screen shows it, in UTF-8 and as an
// ASCII stand-in.  The screen's mirror draws with it, the shown text and
// the reports write with it, and the name index reads host names back
// into it.
#ifndef VANTREL_SUPPORT_CP437_H_
#define VANTREL_SUPPORT_CP437_H_

#include <string>
#include <string_view>

namespace vantrel {

// The UTF-8 form of a CP437 byte as the PC screen shows it.
const char* Cp437ToUtf8(unsigned char c);
// CP437 text in UTF-8: printable ASCII as it is, every other byte as the
// PC screen shows it (so a control byte cannot break a line of a report).
std::string Cp437TextToUtf8(std::string_view bytes);
// The ASCII stand-in of a CP437 byte: frames as + - |, shades and blocks
// as #, any other byte from 80h up as ?.
char Cp437ToAscii(unsigned char c);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_CP437_H_
