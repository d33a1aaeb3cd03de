// The 80x25 text screen: a buffer of cells (a CP437 character and a colour
// attribute each) that the status screen and the error box are drawn into.
// The buffer is the state; tests read it.  When a ScreenMirror is attached
// (a real terminal), every operation shows its changes there before it
// returns.
#ifndef VANTREL_HOST_SCREEN_H_
#define VANTREL_HOST_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The 16 text-mode colours that the program names.
namespace colour {
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightCyan = 11;
}  // namespace colour

// background * 16 + foreground, combined without masking.
inline uint8_t TextAttribute(int foreground, int background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen;

// Receives the screen's changes, e.g. to draw them on a terminal.
class ScreenMirror {
 public:
  virtual ~ScreenMirror() = default;
  virtual void Show(const Screen& screen) = 0;
  virtual void CursorVisible(bool visible) = 0;
  virtual void CursorMoved(int column, int row) = 0;
};

class Screen {
 public:
  Screen();

  void SetMirror(ScreenMirror* mirror) { mirror_ = mirror; }

  // Cells are addressed column then row, both from 1.
  const Cell& At(int column, int row) const;
  // The characters of one row (80 bytes) or of a stretch of it.
  std::string RowText(int row) const;
  std::string TextAt(int column, int row, int length) const;

  // Writes the text, cut to 80 characters, from the cell on; a run past
  // column 80 continues at column 1 of the next row (nothing is clipped
  // until the end of the screen).
  void WriteAt(int column, int row, int foreground, int background,
               std::string_view text);
  // Writes the text (cut to 80) from column 40 - length/2.
  void WriteCentered(int row, int foreground, int background,
                     std::string_view text);
  void FillArea(int left, int top, int right, int bottom, int foreground,
                int background, uint8_t character);
  // A right column beyond 80 is taken as 80.
  void ClearArea(int left, int top, int right, int bottom, int foreground,
                 int background);
  // Frame styles: 0 blanks, 1 single, 2 double, 3 double vertical with
  // single horizontal, 4 single vertical with double horizontal; any other
  // number is the character of all six parts.
  void DrawFrame(int left, int top, int right, int bottom, int foreground,
                 int background, int style);
  void DrawBox(int left, int top, int right, int bottom, int foreground,
               int background, int style);
  void SetAreaColours(int column, int row, uint8_t attribute, int count);
  void WriteChars(int column, int row, std::string_view text);
  void HideCursor();
  void RestoreCursor();
  // A cell outside the screen leaves the cursor where it is.
  void MoveCursor(int column, int row);
  // Black background, all blanks, cursor at column 1, row 1.
  void ClearScreen();

  bool cursor_visible() const { return cursor_visible_; }
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }

 private:
  // Cell index from column and row; may lie past the screen's end.
  static int Offset(int column, int row) {
    return (row - 1) * kScreenColumns + (column - 1);
  }
  void Store(int offset, uint8_t character, uint8_t attribute);
  void Changed();

  std::array<Cell, kScreenColumns * kScreenRows> cells_;
  bool cursor_visible_ = true;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  ScreenMirror* mirror_ = nullptr;
};

}  // namespace vantrel

#endif  // VANTREL_HOST_SCREEN_H_
