/*
 * Copies a screen of CP437 cells to a terminal with ANSI escape sequences, and chooses from the
 * given settings and window size how to draw. Show() compares each cell with shown_, the copy of
 * what was last sent, and writes only the differences; drawn_ tells whether that copy can be
 * relied on. Drawing and cursor calls first ask StillShowing(), which takes up a window change and
 * either forces a full redraw or hands the terminal back. Each call that writes flushes before it
 * returns.
 */
#include "support/terminal.h"

#include <unistd.h>

#include <cctype>
#include <string_view>
#include <utility>

#include "support/format.h"

namespace vantrel {

namespace {

// The PC's screen glyphs, code page 437; the control codes show the
// symbols the display adapter draws for them, and 00h is blank.
// clang-format off
const char* const kCp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // A0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // B0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // C0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // D0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // E0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\xC2\xA0",  // F0
};
// clang-format on

// Text-mode colour numbers run blue, green, cyan, red...; the terminal's
// run red, green, yellow, blue...
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsSet(const char* value) { return value && *value; }

}  // namespace

const char* Cp437ToUtf8(unsigned char c) { return kCp437[c]; }

// Only 20h to 7Eh pass unchanged; the other bytes take their screen glyph, so 0Ah becomes a symbol
// and not a line break.
std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
      text += c;
    else
      text += kCp437[byte];
  }
  return text;
}

// The order of the tests matters: BAh, C4h and CDh lie inside B4h to DAh, so bars and dashes must
// be picked out before the rest of that range becomes '+'. CDh gives '-', C9h gives '+', and a
// letter such as 82h gives '?'. Codes below 80h pass through, controls included, which is why
// Show() blanks those first.
char Cp437ToAscii(unsigned char c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c == 0xC4 || c == 0xCD) return '-';
  if (c == 0xB3 || c == 0xBA) return '|';
  if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF)) return '#';
  if (c >= 0xB4 && c <= 0xDA) return '+';
  return '?';
}

bool WindowFits(WindowSize size) {
  // A zero stands for an unknown size and counts as fitting, so a terminal that does not tell its
  // size still gets the screen.
  if (size.columns == 0 || size.rows == 0) return true;
  return size.columns >= kScreenColumns && size.rows >= kScreenRows;
}

// Plain output wins over the colour setting, which matters only once the terminal can take the
// screen. An empty `no_color` leaves colours on.
ScreenDrawing ChooseDrawing(bool is_terminal, const char* term,
                            const char* no_color, WindowSize size) {
  // IsSet() has to come before the comparison: a string_view must not be built from a null
  // pointer.
  if (!is_terminal || !IsSet(term) || std::string_view(term) == "dumb" ||
      !WindowFits(size))
    return ScreenDrawing::kPlain;
  return IsSet(no_color) ? ScreenDrawing::kMonochrome : ScreenDrawing::kColour;
}

ScreenCharset ChooseCharset(const char* lc_all, const char* lc_ctype,
                            const char* lang) {
  // The first non-empty value decides alone: with `lc_all` "C" and `lang` "en_US.UTF-8" the answer
  // is ASCII. With none set, UTF-8 is assumed.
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
  // The size is asked of descriptor 1 at each call, not stored here, so StillShowing() sees the
  // window as it is after the change.
  return WindowWatch{TakeWindowChange, [] { return WindowSizeOf(1); }};
}

TerminalMirror::TerminalMirror(FILE* out, ScreenCharset charset, bool colour,
                               WindowWatch watch)
    : out_(out), charset_(charset), colour_(colour), watch_(std::move(watch)) {}

TerminalMirror::~TerminalMirror() {
  if (showing_) HandBack();
}

void TerminalMirror::HandBack() {
  // The cursor goes to row 25 before the newline, so later output begins below the picture; a
  // terminal with fewer rows stops at its last one.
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
  // Cleared before the callback runs, so that a drawing call made from given_up_ returns at once
  // and the destructor does not hand back a second time.
  showing_ = false;
  if (given_up_) given_up_();
  return false;
}

void TerminalMirror::Show(const Screen& screen) {
  if (!StillShowing()) return;
  bool all = !drawn_;
  if (all) std::fputs("\x1b[0m\x1b[2J", out_);
  // Nothing is assumed about the colour or position left by earlier calls: the first cell written
  // is always addressed and, with colours on, sends its attribute.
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
      // A run of changed cells needs one address: writing column 5 leaves the cursor at 6, and
      // only a gap or a new row costs another move.
      if (row != at_row || column != at_column)
        std::fprintf(out_, "\x1b[%d;%dH", row, column);
      // Attribute 1Eh, for example: foreground 14 gives 90 + kAnsiColour[6] = 93, background 1
      // gives 40 + kAnsiColour[1] = 44, so ESC[0;93;44m is sent. Without colour_ no attribute goes
      // out at all.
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
  // With no cell changed the cursor has not moved; otherwise drawing has displaced it and it must
  // return to the screen's own position.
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
