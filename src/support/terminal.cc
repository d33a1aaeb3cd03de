#include "support/terminal.h"

namespace vantrel {

const char* Cp437ToUtf8(unsigned char) { return "?"; }
TerminalMirror::TerminalMirror(FILE* out, bool utf8) : out_(out), utf8_(utf8) {}
TerminalMirror::~TerminalMirror() = default;
void TerminalMirror::Show(const Screen&) {}
void TerminalMirror::CursorVisible(bool) {}
void TerminalMirror::CursorMoved(int, int) {}
bool TerminalMirror::StdoutIsTerminal() { return false; }
bool TerminalMirror::LocaleIsUtf8() { return true; }

}  // namespace vantrel
