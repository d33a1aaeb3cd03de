// Bytes from the board or the command line made safe to show on a
// terminal or in a log: never a raw control byte or escape sequence, and
// every byte still to be told from the text shown.
#ifndef VANTREL_SUPPORT_SHOWN_TEXT_H_
#define VANTREL_SUPPORT_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace vantrel {

// Printable UTF-8 as it stands; a control byte (below 20h, 7Fh), a C1
// control (U+0080 to U+009F) and every byte of what is not UTF-8 as
// \xNN.
std::string EscapedUtf8Text(std::string_view bytes);

// CP437 text (a board path, an area's name) for an error line: with
// `utf8` decoded as the screen shows it, otherwise the bytes from 80h up
// as \xNN; control bytes as \xNN either way.
std::string BoardTextForErrorLine(std::string_view cp437, bool utf8);

// A name the host gives a file, shown to a sysop or a script: as it is
// when it is valid UTF-8, otherwise with every byte from 80h up written
// \xNN, so that a script can tell which file is meant; control bytes are
// always written \xNN.
std::string HostNameText(std::string_view name);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_SHOWN_TEXT_H_
