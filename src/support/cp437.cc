#include "support/cp437.h"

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

}  // namespace

// The result points into the static table, so the caller neither frees it nor needs to copy it.
const char* Cp437ToUtf8(unsigned char c) { return kCp437[c]; }

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, B3h would be -77 and index before the table without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    // 20h to 7Eh skip the table, which holds the same characters there; 7Fh goes through it for
    // its glyph. A glyph may take up to three bytes, so the text can outgrow the reserve.
    if (byte >= 0x20 && byte < 0x7F)
      text += c;
    else
      text += kCp437[byte];
  }
  return text;
}

char Cp437ToAscii(unsigned char c) {
  // Control bytes come back unchanged here, unlike in Cp437ToUtf8.
  if (c < 0x80) return static_cast<char>(c);
  if (c == 0xC4 || c == 0xCD) return '-';
  if (c == 0xB3 || c == 0xBA) return '|';
  if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF)) return '#';
  // This test must follow the two above: BAh, C4h and CDh lie in its range and would become + as
  // well.
  if (c >= 0xB4 && c <= 0xDA) return '+';
  return '?';
}

}  // namespace vantrel
