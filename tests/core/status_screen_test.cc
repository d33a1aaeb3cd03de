/*
 * Draws the status screen and error boxes on a test context and compares the resulting cells, both
 * character and colour attribute, with fixed positions. The StatusScreenTest fixture has the full
 * status screen drawn before a test body starts, so those tests check it as it stands or write a
 * status line or error box over it. The ShowErrorTest cases start from a bare context and look at
 * message length and at where a report goes. Positions are column first, then row, both counted
 * from 1.
 */
#include "core/status_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_context.h"
#include "host/screen.h"
#include "support/format.h"

namespace vantrel {
namespace {

using namespace colour;

// Every cell of the rectangle has the character and attribute.
void ExpectCells(const Screen& s, int left, int top, int right, int bottom,
                 uint8_t character, uint8_t attribute) {
  // Both ends of each range are included, so a single cell is given as left == right and top ==
  // bottom. A failing ASSERT leaves only this helper: one wrong cell gives one failure instead of
  // hundreds, and the calling test goes on.
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      SCOPED_TRACE("column " + std::to_string(col) + " row " +
                   std::to_string(row));
      ASSERT_EQ(character, s.At(col, row).character);
      ASSERT_EQ(attribute, s.At(col, row).attribute);
    }
}

// Compares colours only; the tests check the characters separately through TextAt.
void ExpectAttribute(const Screen& s, int column, int row, int length,
                     uint8_t attribute) {
  for (int i = 0; i < length; ++i)
    ASSERT_EQ(attribute, s.At(column + i, row).attribute)
        << "column " << column + i;
}

// A double frame with blanks inside, all in one attribute.
void ExpectDoubleBox(const Screen& s, int left, int top, int right, int bottom,
                     uint8_t attribute) {
  // The corners go first as one-cell rectangles, then the edges between them, shortened by one
  // cell at each end so that they don't overlap the corners.
  ExpectCells(s, left, top, left, top, 0xC9, attribute);
  ExpectCells(s, right, top, right, top, 0xBB, attribute);
  ExpectCells(s, left, bottom, left, bottom, 0xC8, attribute);
  ExpectCells(s, right, bottom, right, bottom, 0xBC, attribute);
  ExpectCells(s, left + 1, top, right - 1, top, 0xCD, attribute);
  ExpectCells(s, left + 1, bottom, right - 1, bottom, 0xCD, attribute);
  ExpectCells(s, left, top + 1, left, bottom - 1, 0xBA, attribute);
  ExpectCells(s, right, top + 1, right, bottom - 1, 0xBA, attribute);
}

struct StatusScreenTest : testing::Test {
  // The names have to be in the settings before the screen is drawn, because the tests expect to
  // find them in the panel.
  StatusScreenTest() {
    t.ctx.mutable_settings().BoardName = "The Board";
    t.ctx.mutable_settings().SysopName = "Jo Sysop";
    ShowStatusScreen(t.ctx);
  }
  // Must stay declared before `s`: members are initialised in declaration order, and `s` is bound
  // to this object's screen.
  TestContext t;
  const Screen& s = t.screen;
};

TEST_F(StatusScreenTest, ShadingPanelShadowAndTexts) {
  const uint8_t red_shade = TextAttribute(kRed, kBlack);
  const uint8_t grey_shade = TextAttribute(kDarkGrey, kBlack);
  const uint8_t panel = TextAttribute(kCyan, kBlue);
  // The shading around the panel, rows 1 to 24.
  ExpectCells(s, 1, 1, 80, 4, 0xB0, red_shade);
  ExpectCells(s, 1, 5, 8, 24, 0xB0, red_shade);
  ExpectCells(s, 73, 5, 80, 24, 0xB0, red_shade);
  ExpectCells(s, 1, 22, 80, 24, 0xB0, red_shade);
  // The shadow is the panel's rectangle moved one column right and one row down: columns 9 to 71
  // and rows 5 to 20 become 10 to 72 and 6 to 21. That leaves this cell and the one at column 72,
  // row 5 in the red shading.
  ExpectCells(s, 9, 21, 9, 21, 0xB0, red_shade);
  ExpectCells(s, 72, 5, 72, 5, 0xB0, red_shade);
  // The shadow: column 72 of rows 6 to 21 and row 21 from column 10 to 72.
  ExpectCells(s, 72, 6, 72, 21, 0xB0, grey_shade);
  ExpectCells(s, 10, 21, 72, 21, 0xB0, grey_shade);
  // The panel.
  ExpectDoubleBox(s, 9, 5, 71, 20, TextAttribute(kLightCyan, kBlue));
  ExpectCells(s, 10, 19, 70, 19, ' ', TextAttribute(kLightCyan, kBlue));
  // Row 25 keeps the console's colours.
  ExpectAttribute(s, 1, 25, 80, TextAttribute(kLightGrey, kBlack));

  // Seventeen characters from column 32 end at column 48, which centres the title on column 40,
  // the middle of the panel.
  EXPECT_EQ("Vantrel Ver 1.14a", s.TextAt(32, 6, 17));
  ExpectAttribute(s, 32, 6, 17, TextAttribute(kLightGrey, kBlue));
  EXPECT_EQ("Vantrel - A multi-purpose utility for the Spitfire Sysop.",
            s.TextAt(12, 8, 57));
  ExpectAttribute(s, 12, 8, 57, panel);
  EXPECT_EQ("All ideas for updates to this program are welcome.",
            s.TextAt(15, 9, 50));
  EXPECT_EQ("Also if you would like to be notified of future",
            s.TextAt(17, 10, 47));
  EXPECT_EQ("Releases and updates to Vantrel, EMail me at:",
            s.TextAt(18, 11, 45));
  // The tenth cell shows that nothing follows the nine-character name; the colour check below
  // covers the name alone.
  EXPECT_EQ("The Board ", s.TextAt(11, 16, 10));
  ExpectAttribute(s, 11, 16, 9, panel);
  EXPECT_EQ("Sysop: Jo Sysop ", s.TextAt(11, 17, 16));
  ExpectAttribute(s, 11, 17, 15, panel);
  // The maker's lines send the sysop to where problems are reported, within
  // the screen and inside the panel.
  EXPECT_NE(std::string::npos, s.RowText(25).find(kProblemReports));
  // Position 0 means the text starts exactly at column 11. The frame character at column 71 shows
  // that the line did not run over the panel's edge.
  EXPECT_EQ(0u, s.TextAt(11, 13, 60).find(kProblemReports));
  EXPECT_EQ(0xBA, s.At(71, 13).character);
}

TEST_F(StatusScreenTest, StatusLineIsBlankedBeforeEachText) {
  ShowStatus(t.screen,
             "File Area: A rather long area name that fills the line");
  ShowStatus(t.screen, "Thank You for using Vantrel Ver 1.14a");
  // The first text has 54 characters and the second 37, so without blanking the old text would
  // remain in columns 48 to 64.
  EXPECT_EQ(LeftJustify("Thank You for using Vantrel Ver 1.14a", 60),
            s.TextAt(11, 19, 60));
  ExpectAttribute(s, 11, 19, 60, 0x13);
  EXPECT_EQ(0xBA, s.At(71, 19).character);  // the frame is untouched
}

TEST_F(StatusScreenTest, ErrorBoxOverTheStatusScreen) {
  ShowStatus(t.screen, "File Area: Uploads");
  ShowError(t.ctx, ErrorKind::FileError, "Error Reading SFNode.Dat", false);
  const uint8_t box = TextAttribute(kBlack, kRed);
  const uint8_t black = TextAttribute(kBlack, kBlack);
  ExpectDoubleBox(s, 20, 7, 66, 14, box);
  // Rows 10 and 11 are left out here because they hold the error's heading and message.
  ExpectCells(s, 21, 8, 65, 9, ' ', box);
  ExpectCells(s, 21, 12, 65, 13, ' ', box);
  // Shadow: column 67 of rows 8 to 15, row 15 from column 21 to 67.
  ExpectCells(s, 67, 8, 67, 15, ' ', black);
  // This shadow is made of blanks, so it hides the panel text under it, whereas the panel's own
  // shadow keeps the shading character.
  ExpectCells(s, 21, 15, 67, 15, ' ', black);
  // Just beyond the shadow the panel shows as before.
  ExpectCells(s, 20, 15, 20, 15, ' ', TextAttribute(kLightCyan, kBlue));
  // The full stop ending the panel's row 8 text: 57 characters from column 12 end at column 68,
  // one past the shadow.
  ExpectCells(s, 68, 8, 68, 8, '.', TextAttribute(kCyan, kBlue));

  EXPECT_EQ("File Error....", s.TextAt(22, 10, 14));
  ExpectAttribute(s, 22, 10, 14, TextAttribute(kCyan, kRed));
  EXPECT_EQ("Error Reading SFNode.Dat", s.TextAt(22, 11, 24));
  ExpectAttribute(s, 22, 11, 24, TextAttribute(kCyan, kRed));
  // Not fatal: no termination line; the status line below stays.
  EXPECT_EQ(std::string(45, ' '), s.TextAt(21, 8, 45));
  EXPECT_EQ("File Area: Uploads", s.TextAt(11, 19, 18));

  // A second report draws its box over the first.
  ShowError(t.ctx, ErrorKind::GeneralError, "Second", false);
  // The new heading and message are shorter than the old ones, so the trailing blanks prove that
  // nothing of the first report shows through.
  EXPECT_EQ("Error ....     ", s.TextAt(22, 10, 15));
  EXPECT_EQ("Second" + std::string(18, ' '), s.TextAt(22, 11, 24));
}

TEST_F(StatusScreenTest, LongMessageRunsOnAndFatalTerminates) {
  // Hidden first so that the check for a visible cursor below can only pass if the fatal report
  // turns it on again.
  t.screen.HideCursor();
  std::string message(59, 'm');
  message += "X";  // the 60th character lands at column 1 of row 12
  ShowError(t.ctx, ErrorKind::ConfigError, message, true);
  // Starting at column 22, 59 characters fill the row up to column 80, passing over the box's
  // right frame and shadow.
  EXPECT_EQ(std::string(59, 'm'), s.TextAt(22, 11, 59));
  EXPECT_EQ('X', s.At(1, 12).character);
  EXPECT_EQ(TextAttribute(kCyan, kRed), s.At(1, 12).attribute);
  // The shading is still here, so just one character ran on to this row.
  EXPECT_EQ(0xB0, s.At(2, 12).character);
  EXPECT_EQ("Error With Config File...", s.TextAt(22, 10, 25));

  EXPECT_EQ("Program Terminated....", s.TextAt(29, 8, 22));
  ExpectAttribute(s, 29, 8, 22, TextAttribute(kBlack, kRed));
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(1, s.cursor_column());  // not moved
  EXPECT_EQ(1, s.cursor_row());
}

TEST(ShowErrorTest, MessagesBeyond80AreCut) {
  TestContext t;
  ShowError(t.ctx, ErrorKind::GeneralError, std::string(90, 'm'), false);
  EXPECT_EQ(std::string(80, 'm'), t.screen.TextAt(22, 11, 80));
  // Of the 80 characters kept, 59 fit on row 11 and 21 go to columns 1 to 21 of row 12. Uncut, all
  // 90 would reach column 31 and put an 'm' here.
  EXPECT_EQ(' ', t.screen.At(22, 12).character);
}

TEST(ShowErrorTest, OnePlainLinePerReportWithoutTerminal) {
  TestContext t;
  ShowError(t.ctx, ErrorKind::FileError, "Error Reading SFNode.Dat", false);
  ShowError(t.ctx, ErrorKind::CompressionError, "Error in Config Line 8x",
            true);
  EXPECT_EQ("vantrel: File Error.... Error Reading SFNode.Dat\n"
            "vantrel: Compression Type Error..... Error in Config Line 8x "
            "Program Terminated....\n",
            t.err.str());

  TestContext terminal;
  bool on_terminal = true;
  std::string kept;
  // Captured by reference, so changing `on_terminal` later changes the answer the next report gets
  // from the same context.
  terminal.ctx.screen_on_terminal = [&] { return on_terminal; };
  terminal.ctx.shown_in_box = [&](const std::string& line) { kept += line; };
  ShowError(terminal.ctx, ErrorKind::FileError, "Shown on the screen", false);
  EXPECT_EQ("", terminal.err.str());
  EXPECT_EQ("Shown on the screen", terminal.screen.TextAt(22, 11, 19));
  // Kept to be repeated should the terminal stop showing the screen.
  EXPECT_EQ("vantrel: File Error.... Shown on the screen\n", kept);

  // Once it has, a report is a plain line again.
  on_terminal = false;
  // The same context now writes to the error stream, which was still empty after the boxed report,
  // so the expected text holds this report alone.
  ShowError(terminal.ctx, ErrorKind::GeneralError, "After a resize", true);
  EXPECT_EQ("vantrel: Error .... After a resize Program Terminated....\n",
            terminal.err.str());
}

}  // namespace
}  // namespace vantrel
