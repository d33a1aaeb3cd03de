#include "host/terminal.h"

#include <unistd.h>

#include <string_view>
#include <utility>

#include "support/cp437.h"
#include "support/format.h"

namespace vantrel {

namespace {

// Text-mode colour numbers run blue, green, cyan, red...; the terminal's
// run red, green, yellow, blue...
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsSet(const char* value) { return value && *value; }

}  // namespace

bool WindowFits(WindowSize size) {
  if (size.columns == 0 || size.rows == 0) return true;
  return size.columns >= kScreenColumns && size.rows >= kScreenRows;
}

ScreenDrawing ChooseDrawing(bool is_terminal, const char* term,
                            const char* no_color, WindowSize size) {
  if (!is_terminal || !IsSet(term) || std::string_view(term) == "dumb" ||
      !WindowFits(size))
    return ScreenDrawing::kPlain;
  return IsSet(no_color) ? ScreenDrawing::kMonochrome : ScreenDrawing::kColour;
}

ScreenCharset ChooseCharset(const char* lc_all, const char* lc_ctype,
                            const char* lang) {
  const char* value = IsSet(lc_all)     ? lc_all
                      : IsSet(lc_ctype) ? lc_ctype
                      : IsSet(lang)     ? lang
                                        : nullptr;
  if (!value || ContainsIgnoringAsciiCase(value, "utf-8") ||
      ContainsIgnoringAsciiCase(value, "utf8"))
    return ScreenCharset::kUtf8;
  if (ContainsIgnoringAsciiCase(value, "cp437") ||
      ContainsIgnoringAsciiCase(value, "ibm437"))
    return ScreenCharset::kCp437;
  return ScreenCharset::kAscii;
}

WindowWatch StdoutWindowWatch() {
  return WindowWatch{TakeWindowChange, [] { return WindowSizeOf(1); }};
}

TerminalMirror::TerminalMirror(FILE* out, ScreenCharset charset, bool colour,
                               WindowWatch watch)
    : out_(out), charset_(charset), colour_(colour), watch_(std::move(watch)) {}

TerminalMirror::~TerminalMirror() {
  if (showing_) HandBack();
}

void TerminalMirror::HandBack() {
  std::fputs("\x1b[0m\x1b[?25h\x1b[25;1H\n", out_);
  std::fflush(out_);
}

bool TerminalMirror::StillShowing() {
  if (!showing_) return false;
  if (!watch_.take_change()) return true;
  if (WindowFits(watch_.size())) {
    // What the terminal shows now is not known: all of it anew.
    drawn_ = false;
    return true;
  }
  // The screen would wrap into fragments: the terminal goes back to the
  // plain lines at once.
  HandBack();
  showing_ = false;
  if (given_up_) given_up_();
  return false;
}

void TerminalMirror::Show(const Screen& screen) {
  if (!StillShowing()) return;
  bool all = !drawn_;
  if (all) std::fputs("\x1b[0m\x1b[2J", out_);
  int pen = -1;        // attribute the terminal draws with; -1 unknown
  int at_column = -1;  // where the terminal's cursor is; -1 unknown
  int at_row = -1;
  bool wrote = all;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& shown = shown_[row - 1][column - 1];
      if (!all && cell == shown) continue;
      shown = cell;
      wrote = true;
      if (row != at_row || column != at_column)
        std::fprintf(out_, "\x1b[%d;%dH", row, column);
      if (colour_ && cell.attribute != pen) {
        int foreground = cell.attribute & 0x0F;
        int background = (cell.attribute >> 4) & 0x07;  // blink bit ignored
        int fg = foreground < 8 ? 30 + kAnsiColour[foreground]
                                : 90 + kAnsiColour[foreground - 8];
        std::fprintf(out_, "\x1b[0;%d;%dm", fg, 40 + kAnsiColour[background]);
        pen = cell.attribute;
      }
      unsigned char c = cell.character;
      if (charset_ == ScreenCharset::kUtf8) {
        std::fputs(Cp437ToUtf8(c), out_);
      } else {
        // Control codes would act on the terminal instead of showing.
        if (c < 0x20 || c == 0x7F) c = ' ';
        std::fputc(charset_ == ScreenCharset::kAscii ? Cp437ToAscii(c) : c,
                   out_);
      }
      // After the last column the terminal's cursor position is not
      // certain (it may wait to wrap), so the next cell is addressed.
      at_row = row;
      at_column = column < kScreenColumns ? column + 1 : -1;
    }
  }
  drawn_ = true;
  if (!wrote) return;
  std::fprintf(out_, "\x1b[%d;%dH", screen.cursor_row(),
               screen.cursor_column());
  std::fflush(out_);
}

void TerminalMirror::CursorVisible(bool visible) {
  if (!StillShowing()) return;
  std::fputs(visible ? "\x1b[?25h" : "\x1b[?25l", out_);
  std::fflush(out_);
}

void TerminalMirror::CursorMoved(int column, int row) {
  if (!StillShowing()) return;
  std::fprintf(out_, "\x1b[%d;%dH", row, column);
  std::fflush(out_);
}

bool TerminalMirror::StdoutIsTerminal() { return ::isatty(1) == 1; }

}  // namespace vantrel
