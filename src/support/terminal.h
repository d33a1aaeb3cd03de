// Showing the screen buffer on a real terminal: ANSI colours, the CP437
// characters in UTF-8 (raw CP437 when the locale is not UTF-8), cursor hide
// and show.  Used only when standard output is a terminal.
#ifndef VANTREL_SUPPORT_TERMINAL_H_
#define VANTREL_SUPPORT_TERMINAL_H_

#include <cstdio>
#include <string>

#include "support/screen.h"

namespace vantrel {

// The UTF-8 form of a CP437 byte as the PC screen shows it.
const char* Cp437ToUtf8(unsigned char c);

class TerminalMirror : public ScreenMirror {
 public:
  TerminalMirror(FILE* out, bool utf8);
  // Leaves the terminal usable whatever the run did: colours reset, cursor
  // shown, at the start of the bottom row.
  ~TerminalMirror() override;

  void Show(const Screen& screen) override;
  void CursorVisible(bool visible) override;
  void CursorMoved(int column, int row) override;

  // True when standard output is a terminal; whether the locale is UTF-8.
  static bool StdoutIsTerminal();
  static bool LocaleIsUtf8();

 private:
  FILE* out_;
  bool utf8_;
  bool drawn_ = false;
  Cell shown_[kScreenRows][kScreenColumns];
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_TERMINAL_H_
