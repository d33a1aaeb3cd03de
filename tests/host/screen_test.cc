/*
 * Checks the in-memory text screen of 80 columns by 25 rows, addressed as column, then row, both
 * counted from 1. Each test draws on a fresh Screen and reads back characters and colour
 * attributes through At, RowText and TextAt, with no mirror attached. The edges matter most: what
 * wraps to the next row, what is cut and what must stay untouched beside a drawn area.
 */
#include "host/screen.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace colour;

// The start column is 40 minus half the length, rounded down: 17 characters start at 40 - 8 = 32
// and end at 48, and 57 start at 40 - 28 = 12 and end at 68.
TEST(ScreenTest, CentredTextStartsAtFortyLessHalfItsLength) {
  Screen s;
  s.WriteCentered(3, kLightCyan, kBlue, std::string(17, 'x'));
  EXPECT_EQ(' ', s.At(31, 3).character);
  EXPECT_EQ('x', s.At(32, 3).character);
  EXPECT_EQ('x', s.At(48, 3).character);
  EXPECT_EQ(' ', s.At(49, 3).character);
  EXPECT_EQ(TextAttribute(kLightCyan, kBlue), s.At(32, 3).attribute);

  s.WriteCentered(4, kLightGrey, kBlack, std::string(57, 'y'));
  EXPECT_EQ(' ', s.At(11, 4).character);
  EXPECT_EQ('y', s.At(12, 4).character);
  EXPECT_EQ('y', s.At(68, 4).character);
  EXPECT_EQ(' ', s.At(69, 4).character);
}

TEST(ScreenTest, RunsContinueOnTheNextRowAndAreCutTo80) {
  Screen s;
  // From column 22 the 59 a's fill up to column 80, so the 60th character wraps to column 1 of row
  // 6.
  s.WriteAt(22, 5, kLightGrey, kBlack, std::string(59, 'a') + "Z");
  EXPECT_EQ('a', s.At(80, 5).character);
  EXPECT_EQ('Z', s.At(1, 6).character);
  EXPECT_EQ(' ', s.At(2, 6).character);

  // The cut counts characters of the text, not columns left in the row: of 82, the last two are
  // dropped instead of wrapping to row 11.
  s.WriteAt(1, 10, kLightGrey, kBlack, std::string(80, 'b') + "cc");
  EXPECT_EQ(std::string(80, 'b'), s.RowText(10));
  EXPECT_EQ(std::string(80, ' '), s.RowText(11));

  // Cut before centring: 80 characters start at column 0, which is the
  // last column of the row above.
  s.WriteCentered(15, kLightGrey, kBlack,
                  "d" + std::string(78, 'e') + "f" + std::string(10, 'g'));
  // With the d at column 0, the 78 e's take columns 1 to 78 and the f, the 80th character, column
  // 79; the g's were cut.
  EXPECT_EQ('d', s.At(80, 14).character);
  EXPECT_EQ('f', s.At(79, 15).character);
  EXPECT_EQ(' ', s.At(80, 15).character);

  // Nothing is stored past the end of the screen.
  s.WriteAt(79, 25, kLightGrey, kBlack, "xyz");
  EXPECT_EQ("xy", s.TextAt(79, 25, 2));
}

// Styles 0 to 4 select a set of corner and edge characters, while 0xB1 serves as the character for
// the whole frame.
TEST(ScreenTest, FrameStyles) {
  struct Case {
    int style;
    uint8_t tl, tr, bl, br, h, v;
  } cases[] = {
      {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
      {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
      {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
      {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
      {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Screen s;
    // Written before the frame, so a DrawFrame that cleared its inside would be caught.
    s.WriteAt(11, 6, kLightGrey, kBlack, "inside");
    s.DrawFrame(10, 5, 20, 8, kRed, kCyan, c.style);
    EXPECT_EQ(c.tl, s.At(10, 5).character);
    EXPECT_EQ(c.h, s.At(11, 5).character);
    EXPECT_EQ(c.h, s.At(19, 5).character);
    EXPECT_EQ(c.tr, s.At(20, 5).character);
    EXPECT_EQ(c.v, s.At(10, 6).character);
    EXPECT_EQ(c.v, s.At(20, 7).character);
    EXPECT_EQ(c.bl, s.At(10, 8).character);
    EXPECT_EQ(c.h, s.At(15, 8).character);
    EXPECT_EQ(c.br, s.At(20, 8).character);
    EXPECT_EQ(TextAttribute(kRed, kCyan), s.At(20, 8).attribute);
    EXPECT_EQ("inside", s.TextAt(11, 6, 6));  // the inside is left alone
    EXPECT_EQ(' ', s.At(21, 5).character);
  }
}

// The # background shows both that each cell inside becomes a blank with attribute 0 and that the
// neighbours just outside keep their text.
TEST(ScreenTest, BlackBoxIsABlackRectangle) {
  Screen s;
  for (int row = 1; row <= 25; ++row)
    s.WriteAt(1, row, kLightGrey, kBlue, std::string(80, '#'));
  s.DrawBox(5, 3, 30, 9, kBlack, kBlack, 0);
  for (int row = 3; row <= 9; ++row) {
    for (int column = 5; column <= 30; ++column) {
      EXPECT_EQ(Cell({' ', 0}), s.At(column, row)) << column << "," << row;
    }
  }
  EXPECT_EQ('#', s.At(4, 3).character);
  EXPECT_EQ('#', s.At(31, 9).character);
  EXPECT_EQ('#', s.At(5, 10).character);
}

// Without the stop, columns 81 to 90 of row 3 would run on into columns 1 to 10 of row 4, where
// "keep" stands.
TEST(ScreenTest, ClearAreaStopsAtColumn80) {
  Screen s;
  s.WriteAt(1, 4, kLightGrey, kBlack, "keep");
  s.ClearArea(70, 3, 90, 3, kLightGrey, kRed);
  EXPECT_EQ(TextAttribute(kLightGrey, kRed), s.At(80, 3).attribute);
  EXPECT_EQ("keep", s.TextAt(1, 4, 4));
  EXPECT_EQ(TextAttribute(kLightGrey, kBlack), s.At(1, 4).attribute);
}

TEST(ScreenTest, CharsAndColoursAloneAndFill) {
  Screen s;
  s.WriteAt(1, 1, kRed, kBlue, "abc");
  s.WriteChars(1, 1, "XY");
  EXPECT_EQ(Cell({'X', TextAttribute(kRed, kBlue)}), s.At(1, 1));
  // The last argument is a count of cells: columns 2 and 3 change colour and keep their
  // characters.
  s.SetAreaColours(2, 1, 0x70, 2);
  EXPECT_EQ(Cell({'Y', 0x70}), s.At(2, 1));
  EXPECT_EQ(Cell({'c', 0x70}), s.At(3, 1));
  s.FillArea(2, 2, 3, 3, kCyan, kBlack, 0xB0);
  EXPECT_EQ(Cell({0xB0, TextAttribute(kCyan, kBlack)}), s.At(3, 3));
  EXPECT_EQ(' ', s.At(4, 3).character);
}

TEST(ScreenTest, CursorMovesOnlyWithinTheScreen) {
  Screen s;
  s.MoveCursor(10, 12);
  // A move with either coordinate out of range is dropped whole; the valid one is not taken on its
  // own.
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
    s.MoveCursor(c, r);
    EXPECT_EQ(10, s.cursor_column());
    EXPECT_EQ(12, s.cursor_row());
  }
  s.MoveCursor(1, 25);
  EXPECT_EQ(1, s.cursor_column());
  EXPECT_EQ(25, s.cursor_row());
  s.HideCursor();
  EXPECT_FALSE(s.cursor_visible());
  s.ClearScreen();
  EXPECT_EQ(1, s.cursor_row());
  EXPECT_EQ(Cell({' ', 0x07}), s.At(80, 25));
}

}  // namespace
}  // namespace vantrel
