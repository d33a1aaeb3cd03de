#include "support/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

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

}  // namespace

const char* Cp437ToUtf8(unsigned char c) { return kCp437[c]; }

TerminalMirror::TerminalMirror(FILE* out, bool utf8) : out_(out), utf8_(utf8) {}

TerminalMirror::~TerminalMirror() {
  std::fputs("\x1b[0m\x1b[?25h\x1b[25;1H\n", out_);
  std::fflush(out_);
}

void TerminalMirror::Show(const Screen& screen) {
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
      if (cell.attribute != pen) {
        int foreground = cell.attribute & 0x0F;
        int background = (cell.attribute >> 4) & 0x07;  // blink bit ignored
        int fg = foreground < 8 ? 30 + kAnsiColour[foreground]
                                : 90 + kAnsiColour[foreground - 8];
        std::fprintf(out_, "\x1b[0;%d;%dm", fg, 40 + kAnsiColour[background]);
        pen = cell.attribute;
      }
      if (utf8_) {
        std::fputs(Cp437ToUtf8(cell.character), out_);
      } else {
        // Control codes would act on the terminal instead of showing.
        unsigned char c = cell.character;
        std::fputc(c < 0x20 || c == 0x7F ? ' ' : c, out_);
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
  std::fputs(visible ? "\x1b[?25h" : "\x1b[?25l", out_);
  std::fflush(out_);
}

void TerminalMirror::CursorMoved(int column, int row) {
  std::fprintf(out_, "\x1b[%d;%dH", row, column);
  std::fflush(out_);
}

bool TerminalMirror::StdoutIsTerminal() { return ::isatty(1) == 1; }

// The user's locale is consulted and the "C" character handling put back
// afterwards, so that no text routine starts treating high bytes by the
// user's code page.
bool TerminalMirror::LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = ::nl_langinfo(CODESET);
    utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace vantrel
