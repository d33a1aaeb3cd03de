// Showing the screen buffer on a real terminal: ANSI colours (or none),
// the CP437 characters in UTF-8, as raw bytes or as ASCII stand-ins,
// cursor hide and show.  Used only when standard output is a terminal
// that can show the whole screen; a window made too small during the run
// makes the mirror hand the terminal back and draw nothing more.
#ifndef VANTREL_HOST_TERMINAL_H_
#define VANTREL_HOST_TERMINAL_H_

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "host/screen.h"
#include "host/window_change.h"
#include "support/cp437.h"

namespace vantrel {

// How the terminal shows the screen, if at all.
enum class ScreenDrawing {
  kPlain,       // not drawn: every message a plain line on standard error
  kColour,      // drawn with its colours
  kMonochrome,  // drawn with its characters only (NO_COLOR)
};

// How the screen's characters are written.
enum class ScreenCharset { kUtf8, kCp437, kAscii };

// Whether a window shows the whole 80x25 screen; an unknown size (0 rows
// or columns) is taken to fit.
bool WindowFits(WindowSize size);

// The drawing for standard output: whether it is a terminal, TERM and
// NO_COLOR (null when unset) and the window's size.
ScreenDrawing ChooseDrawing(bool is_terminal, const char* term,
                            const char* no_color, WindowSize size);

// The character set from LC_ALL, LC_CTYPE and LANG (null when unset): the
// first of them that is set and not empty decides.
ScreenCharset ChooseCharset(const char* lc_all, const char* lc_ctype,
                            const char* lang);

// Where the mirror learns of a change of the window: `take_change` says
// whether it changed since last asked, `size` what it is now.
struct WindowWatch {
  std::function<bool()> take_change = [] { return false; };
  std::function<WindowSize()> size = [] { return WindowSize(); };
};

// The window of standard output, told by SIGWINCH.
WindowWatch StdoutWindowWatch();

class TerminalMirror : public ScreenMirror {
 public:
  TerminalMirror(FILE* out, ScreenCharset charset, bool colour,
                 WindowWatch watch = WindowWatch());
  // Leaves the terminal usable whatever the run did: colours reset, cursor
  // shown, at the start of the bottom row; nothing when it was handed back
  // already.
  ~TerminalMirror() override;

  void Show(const Screen& screen) override;
  void CursorVisible(bool visible) override;
  void CursorMoved(int column, int row) override;

  // False once the window became too small to show the screen: the
  // terminal was handed back and nothing more is drawn.
  bool showing() const { return showing_; }
  // Called once, right after the terminal is handed back for a window too
  // small.
  void OnGivenUp(std::function<void()> given_up) {
    given_up_ = std::move(given_up);
  }

  // True when standard output is a terminal.
  static bool StdoutIsTerminal();

 private:
  // Follows a change of the window; false when the mirror gave up.
  bool StillShowing();
  void HandBack();

  FILE* out_;
  ScreenCharset charset_;
  bool colour_;
  WindowWatch watch_;
  std::function<void()> given_up_;
  bool showing_ = true;
  bool drawn_ = false;
  Cell shown_[kScreenRows][kScreenColumns];
};

}  // namespace vantrel

#endif  // VANTREL_HOST_TERMINAL_H_
