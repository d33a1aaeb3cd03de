#include "host/screen.h"

namespace vantrel {

namespace {

struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameChars FrameStyle(int style) {
  switch (style) {
    case 0: return {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case 3: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case 4: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    default: {
      uint8_t c = static_cast<uint8_t>(style);
      return {c, c, c, c, c, c};
    }
  }
}

std::string_view CutTo80(std::string_view text) {
  return text.size() > 80 ? text.substr(0, 80) : text;
}

}  // namespace

Screen::Screen() { cells_.fill(Cell{' ', 0x07}); }

const Cell& Screen::At(int column, int row) const {
  return cells_[static_cast<size_t>(Offset(column, row))];
}

std::string Screen::RowText(int row) const {
  return TextAt(1, row, kScreenColumns);
}

std::string Screen::TextAt(int column, int row, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) {
    int offset = Offset(column, row) + i;
    if (offset < 0 || offset >= static_cast<int>(cells_.size())) break;
    out.push_back(
        static_cast<char>(cells_[static_cast<size_t>(offset)].character));
  }
  return out;
}

void Screen::Store(int offset, uint8_t character, uint8_t attribute) {
  // Video memory ends with the screen; stores beyond it are lost.
  if (offset < 0 || offset >= static_cast<int>(cells_.size())) return;
  cells_[static_cast<size_t>(offset)] = Cell{character, attribute};
}

void Screen::Changed() {
  if (mirror_) mirror_->Show(*this);
}

void Screen::WriteAt(int column, int row, int foreground, int background,
                     std::string_view text) {
  text = CutTo80(text);
  uint8_t attribute = TextAttribute(foreground, background);
  int offset = Offset(column, row);
  for (char c : text) Store(offset++, static_cast<uint8_t>(c), attribute);
  Changed();
}

void Screen::WriteCentered(int row, int foreground, int background,
                           std::string_view text) {
  text = CutTo80(text);
  WriteAt(40 - static_cast<int>(text.size()) / 2, row, foreground, background,
          text);
}

void Screen::FillArea(int left, int top, int right, int bottom, int foreground,
                      int background, uint8_t character) {
  int width = right - left + 1;
  if (width <= 0) return;
  uint8_t attribute = TextAttribute(foreground, background);
  for (int row = top; row <= bottom; ++row) {
    int offset = Offset(left, row);
    for (int i = 0; i < width; ++i) Store(offset + i, character, attribute);
  }
  Changed();
}

void Screen::ClearArea(int left, int top, int right, int bottom, int foreground,
                       int background) {
  if (right > kScreenColumns) right = kScreenColumns;
  FillArea(left, top, right, bottom, foreground, background, ' ');
}

void Screen::DrawFrame(int left, int top, int right, int bottom, int foreground,
                       int background, int style) {
  FrameChars f = FrameStyle(style);
  uint8_t a = TextAttribute(foreground, background);
  Store(Offset(left, top), f.top_left, a);
  for (int x = left + 1; x < right; ++x) Store(Offset(x, top), f.horizontal, a);
  Store(Offset(right, top), f.top_right, a);
  for (int y = top + 1; y < bottom; ++y) {
    Store(Offset(left, y), f.vertical, a);
    Store(Offset(right, y), f.vertical, a);
  }
  Store(Offset(left, bottom), f.bottom_left, a);
  for (int x = left + 1; x < right; ++x)
    Store(Offset(x, bottom), f.horizontal, a);
  Store(Offset(right, bottom), f.bottom_right, a);
  Changed();
}

void Screen::DrawBox(int left, int top, int right, int bottom, int foreground,
                     int background, int style) {
  DrawFrame(left, top, right, bottom, foreground, background, style);
  ClearArea(left + 1, top + 1, right - 1, bottom - 1, foreground, background);
}

void Screen::SetAreaColours(int column, int row, uint8_t attribute, int count) {
  int offset = Offset(column, row);
  for (int i = 0; i < count; ++i) {
    int o = offset + i;
    if (o < 0 || o >= static_cast<int>(cells_.size())) continue;
    cells_[static_cast<size_t>(o)].attribute = attribute;
  }
  Changed();
}

void Screen::WriteChars(int column, int row, std::string_view text) {
  int offset = Offset(column, row);
  for (char c : text) {
    if (offset >= 0 && offset < static_cast<int>(cells_.size()))
      cells_[static_cast<size_t>(offset)].character = static_cast<uint8_t>(c);
    ++offset;
  }
  Changed();
}

void Screen::HideCursor() {
  cursor_visible_ = false;
  if (mirror_) mirror_->CursorVisible(false);
}

void Screen::RestoreCursor() {
  cursor_visible_ = true;
  if (mirror_) mirror_->CursorVisible(true);
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows)
    return;
  cursor_column_ = column;
  cursor_row_ = row;
  if (mirror_) mirror_->CursorMoved(column, row);
}

void Screen::ClearScreen() {
  cells_.fill(Cell{' ', TextAttribute(colour::kLightGrey, colour::kBlack)});
  cursor_column_ = 1;
  cursor_row_ = 1;
  Changed();
  if (mirror_) mirror_->CursorMoved(1, 1);
}

}  // namespace vantrel
