#include "fileareas/listing_header_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/settings.h"
#include "fixtures/byte_checks.h"
#include "fixtures/number_checks.h"
#include "support/format.h"

namespace vantrel {
namespace {

struct HeaderTest : public ::testing::Test {
  HeaderTest() {
    settings.BoardName = "The Board";
    settings.HeaderText = "Welcome to our files";
    area.number = 12;
    area.record.areaName = "Games";
    counts.fileCount = 0;
    counts.byteTotal = 0;
  }
  std::vector<std::string> Lines(uint8_t style, bool text) {
    settings.HeaderStyle = style;
    settings.ShowHeaderText = text;
    return EndedCrlfLines(AreaHeaderText(settings, area, counts));
  }
  Settings settings;
  CurrentArea area;
  ListingCounts counts;
};

TEST_F(HeaderTest, EveryTableLineIsWellFormed) {
  for (int style = 1; style <= kListingHeaderStyleCount; ++style)
    for (std::string_view line : FindListingHeaderStyle(style)->lines)
      EXPECT_EQ("", CheckTemplateLine(line)) << style << ": " << line;
}

TEST_F(HeaderTest, LineCountsAndWidths) {
  // The width of every line with the text shown; the text line is the one
  // left out without it.
  struct Case {
    int style;
    std::vector<size_t> widths;
    size_t text_line;  // index of the *(text)* line
  } cases[] = {
      {1, {79, 79, 79, 79, 79, 79, 79, 79}, 3},
      {2, {79, 79, 79, 79, 79, 79, 79, 79}, 3},
      {3, {79, 79, 79, 79, 79, 79, 79}, 4},
      {4, {79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79}, 3},
      {5, {78, 79, 79, 79, 79, 79, 79, 79, 79, 79}, 3},
      {6, {78, 79, 79, 79, 79, 79, 79, 79}, 2},
      {7, {78, 79, 79, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> with_text =
        Lines(static_cast<uint8_t>(c.style), true);
    ASSERT_EQ(c.widths.size(), with_text.size()) << "style " << c.style;
    for (size_t i = 0; i < with_text.size(); ++i)
      EXPECT_EQ(c.widths[i], with_text[i].size())
          << "style " << c.style << " line " << i + 1;
    std::vector<std::string> without =
        Lines(static_cast<uint8_t>(c.style), false);
    with_text.erase(with_text.begin() + static_cast<long>(c.text_line));
    EXPECT_EQ(with_text, without) << "style " << c.style;
  }
  EXPECT_EQ(7u, Lines(1, false).size());
  EXPECT_EQ(13u, Lines(7, false).size());
}

TEST_F(HeaderTest, StyleByteSelection) {
  EXPECT_EQ("", AreaHeaderText(settings, area, counts));  // style 0
  for (uint8_t none : {uint8_t{0}, uint8_t{128}, uint8_t{255}})
    EXPECT_TRUE(Lines(none, true).empty()) << int(none);
  std::vector<std::string> seven = Lines(7, true);
  EXPECT_EQ(seven, Lines(9, true));
  EXPECT_EQ(seven, Lines(127, true));
}

TEST_F(HeaderTest, StyleOneLines) {
  counts.fileCount = 3;
  counts.byteTotal = 1234567;
  std::vector<std::string> lines = Lines(1, true);
  ASSERT_EQ(8u, lines.size());
  EXPECT_EQ("\xC9" + std::string(77, '\xCD') + "\xBB", lines[0]);
  EXPECT_EQ("\xBA " + std::string(33, ' ') + "The Board" +
                std::string(34, ' ') + "\xBA",
            lines[1]);
  EXPECT_NE(std::string::npos, lines[2].find("File Area 12 - Games"));
  EXPECT_EQ("\xBA Total Files: 3" + std::string(21, ' ') +
                std::string(18, ' ') + "Total Bytes: 1,234,567 \xBA",
            lines[4]);
  EXPECT_EQ("\xBA Filename        Size    Date     File Description        "
            "(Vantrel Ver 1.14a)\xBA",
            lines[6]);
}

TEST_F(HeaderTest, ZeroTotals) {
  std::vector<std::string> one = Lines(1, false);
  EXPECT_EQ("\xBA Total Files: 0" + std::string(21, ' ') +
                RightJustify("Total Bytes: 0", 40) + " \xBA",
            one[3]);
  std::vector<std::string> five = Lines(5, false);
  EXPECT_EQ("\xB3 Total Files: 0" + std::string(21, ' ') +
                RightJustify("Total Bytes: 0", 38) + "  \xB3\xDB",
            five[4]);
}

TEST_F(HeaderTest, StyleThreeSmallBoxFollowsTheName) {
  for (size_t n : {0u, 1u, 10u, 40u}) {
    settings.BoardName = std::string(n, 'B');
    std::vector<std::string> lines = Lines(3, false);
    ASSERT_EQ(6u, lines.size());
    size_t left = (71 - n) / 2 + 1;  // blanks before the box, column - 1
    std::string rule(n + 4, '\xC4');
    EXPECT_EQ(std::string(left, ' ') + "\xDA" + rule + "\xBF" +
                  std::string(79 - left - n - 6, ' '),
              lines[0])
        << n;
    EXPECT_EQ("\xD5" + std::string(left - 1, '\xCD') + "\xB5  " +
                  settings.BoardName + "  \xC6" +
                  std::string(79 - left - n - 6 - 1, '\xCD') + "\xB8",
              lines[1])
        << n;
    EXPECT_EQ("\xB3" + std::string(left - 1, ' ') + "\xC0" + rule + "\xD9" +
                  std::string(79 - left - n - 6 - 1, ' ') + "\xB3",
              lines[2])
        << n;
  }
  settings.BoardName = "";
  EXPECT_EQ(
      std::string(36, ' ') + "\xDA\xC4\xC4\xC4\xC4\xBF" + std::string(37, ' '),
      Lines(3, false)[0]);
}

// The header is read back with the listing at the next run; an area name
// holding a CR or an LF would split a header line, and one holding 1Ah
// would end the listing inside the header or split a line there.
TEST_F(HeaderTest, LineEndsInTheAreaNameAreShownAsBlanks) {
  settings.ShowHeaderText = true;
  for (uint8_t style = 1; style <= kListingHeaderStyleCount; ++style) {
    settings.HeaderStyle = style;
    area.record.areaName = "Gam\res\x1A\nX";
    std::string odd = AreaHeaderText(settings, area, counts);
    area.record.areaName = "Gam es  X";
    EXPECT_EQ(AreaHeaderText(settings, area, counts), odd) << int(style);
    // Every CR is a line end, with its LF; no LF alone, and no 1Ah.
    EXPECT_EQ(static_cast<size_t>(std::count(odd.begin(), odd.end(), '\r')),
              EndedCrlfLines(odd).size())
        << int(style);
    EXPECT_EQ(static_cast<size_t>(std::count(odd.begin(), odd.end(), '\n')),
              EndedCrlfLines(odd).size())
        << int(style);
    EXPECT_EQ(std::string::npos, odd.find('\x1A')) << int(style);
  }
}

// The area number and the totals of every style at every length from one
// digit to beyond their fields (the area's field of style 3 is four wide)
// show whole and apart from the text before them.
TEST_F(HeaderTest, NumbersShowWholeAndApartAtEveryLength) {
  for (int digits = 1; digits <= 18; ++digits) {
    area.number = static_cast<int>(
        std::stoll(RepeatedDigits(std::min(digits, 9), '1', false)));
    counts.fileCount = std::stoll(RepeatedDigits(digits, '2', false));
    counts.byteTotal = std::stoll(RepeatedDigits(digits, '4', false));
    for (uint8_t style = 1; style <= kListingHeaderStyleCount; ++style) {
      SCOPED_TRACE(testing::Message()
                   << "style " << int(style) << ", " << digits << " digits");
      settings.HeaderStyle = style;
      const std::string text = AreaHeaderText(settings, area, counts);
      EXPECT_TRUE(ShowsApart(text, NumberText(area.number)));
      if (style == 3) continue;  // no totals
      EXPECT_TRUE(
          ShowsApart(text, "Total Files: " + NumberText(counts.fileCount)));
      EXPECT_TRUE(
          ShowsApart(text, "Total Bytes: " + GroupedNumber(counts.byteTotal)));
    }
  }
}

// Numbers are never cut: a five-digit area number widens its line.
TEST_F(HeaderTest, StyleThreeWritesLongAreaNumbersWhole) {
  area.number = 12345;
  std::vector<std::string> lines = Lines(3, false);
  EXPECT_NE(std::string::npos, lines[3].find("File Area: 12345   \xB3"));
  EXPECT_EQ(80u, lines[3].size());
}

}  // namespace
}  // namespace vantrel
