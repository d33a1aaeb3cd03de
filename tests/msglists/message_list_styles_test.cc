#include "msglists/message_list_styles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "core/status_screen.h"
#include "fixtures/number_checks.h"
#include "support/line_template.h"

namespace vantrel {
namespace {

enum class Part { kHeader, kRow, kFooter };

const TemplateLines& PartLines(const MessageListLines& set, Part part) {
  switch (part) {
    case Part::kHeader: return set.header;
    case Part::kRow: return set.row;
    case Part::kFooter: return set.footer;
  }
  return set.row;
}

const MessageListLines& FileLines(int style, bool colour) {
  const MessageListStyle* s = FindMessageListStyle(style);
  return colour ? s->colour : s->plain;
}

// Values as wide as real lists use: a four-digit area, a full
// description, grouped numbers.
TemplateValues SampleValues() {
  TemplateValues v;
  v.Set("name", "The Spitfire Test Board").SetNumber("level", "10");
  v.Set("version", kVersionTitle);
  v.SetNumber("area", "1234").Set("desc", std::string(40, 'd'));
  v.Set("type", "EchoMail").SetNumber("count", "12,345");
  v.SetNumber("total", "1,234,567");
  return v;
}

// The footers of style 1 and style 4 colour end with a line that only
// resets the terminal; it takes no width of the frame.
bool IsResetLine(const std::string& rendered) {
  return rendered == "\x1B[0m " || rendered == "\x1B[0m\x1B[255D";
}

TEST(MessageListStylesTest, OnlyStylesOneToSevenHaveLines) {
  EXPECT_EQ(nullptr, FindMessageListStyle(0));
  EXPECT_EQ(nullptr, FindMessageListStyle(kMessageListStyleCount + 1));
  for (int style = 1; style <= kMessageListStyleCount; ++style)
    EXPECT_NE(nullptr, FindMessageListStyle(style)) << style;
}

TEST(MessageListStylesTest, EveryLineIsWellFormed) {
  for (int style = 1; style <= kMessageListStyleCount; ++style) {
    for (bool colour : {false, true}) {
      for (Part part : {Part::kHeader, Part::kRow, Part::kFooter}) {
        for (std::string_view line : PartLines(FileLines(style, colour), part))
          EXPECT_EQ("", CheckTemplateLine(line))
              << "style " << style << (colour ? " colour: " : " plain: ")
              << line;
      }
    }
  }
}

// A conference's row is made once for all the lists that take it, which
// holds only while no row names the level or the board.
TEST(MessageListStylesTest, RowsNameOnlyTheConference) {
  const std::vector<std::string> allowed = {"area", "count", "desc", "type"};
  for (int style = 1; style <= kMessageListStyleCount; ++style) {
    for (bool colour : {false, true}) {
      TemplateLines row = PartLines(FileLines(style, colour), Part::kRow);
      for (const std::string& name : TemplateVariableNames(row))
        EXPECT_NE(allowed.end(),
                  std::find(allowed.begin(), allowed.end(), name))
            << "style " << style << (colour ? " colour: " : " plain: ") << name;
    }
  }
}

TEST(MessageListStylesTest, LinesTakeTheirStylesScreenWidth) {
  const struct {
    int style;
    bool colour;
    Part part;
    int columns;
  } widths[] = {
      {1, false, Part::kHeader, 79}, {1, false, Part::kRow, 76},
      {1, false, Part::kFooter, 79}, {1, true, Part::kHeader, 79},
      {1, true, Part::kRow, 76},     {1, true, Part::kFooter, 79},
      {2, false, Part::kHeader, 78}, {2, false, Part::kRow, 78},
      {2, false, Part::kFooter, 78}, {2, true, Part::kHeader, 78},
      {2, true, Part::kRow, 78},     {2, true, Part::kFooter, 78},
      {3, false, Part::kHeader, 78}, {3, false, Part::kRow, 78},
      {3, false, Part::kFooter, 78}, {3, true, Part::kHeader, 78},
      {3, true, Part::kRow, 78},     {3, true, Part::kFooter, 78},
      {4, false, Part::kHeader, 79}, {4, false, Part::kRow, 76},
      {4, false, Part::kFooter, 79}, {4, true, Part::kHeader, 76},
      {4, true, Part::kRow, 76},     {4, true, Part::kFooter, 76},
      {5, false, Part::kHeader, 78}, {5, false, Part::kRow, 78},
      {5, false, Part::kFooter, 78}, {5, true, Part::kHeader, 79},
      {5, true, Part::kRow, 79},     {5, true, Part::kFooter, 79},
      {6, false, Part::kHeader, 78}, {6, false, Part::kRow, 78},
      {6, false, Part::kFooter, 78}, {6, true, Part::kHeader, 79},
      {6, true, Part::kRow, 79},     {6, true, Part::kFooter, 79},
      {7, false, Part::kHeader, 78}, {7, false, Part::kRow, 78},
      {7, false, Part::kFooter, 78}, {7, true, Part::kHeader, 78},
      {7, true, Part::kRow, 78},     {7, true, Part::kFooter, 78},
  };
  TemplateValues values = SampleValues();
  for (const auto& w : widths) {
    const TemplateLines& lines =
        PartLines(FileLines(w.style, w.colour), w.part);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string rendered = RenderTemplateLine(lines[i], values);
      SCOPED_TRACE("style " + std::to_string(w.style) +
                   (w.colour ? " colour" : " plain") + " line " +
                   std::to_string(i + 1) + ": " + std::string(lines[i]));
      if (w.part == Part::kHeader && i == 0) {
        EXPECT_EQ("\x0C", rendered);  // every header starts with a form feed
      } else if (w.part == Part::kFooter && i + 1 == lines.size() &&
                 IsResetLine(rendered)) {
        EXPECT_TRUE(w.colour);
      } else {
        EXPECT_EQ(w.columns, ScreenColumns(rendered));
      }
    }
  }
}

// Every number field of every style, for numbers of every length from one
// digit to far beyond their fields: each number shows whole, and neither it
// nor the total's label runs into the text before it (a full description
// and "EchoMail" stand right before some of them).
TEST(MessageListStylesTest, NumbersShowWholeAndApartAtEveryLength) {
  for (int style = 1; style <= kMessageListStyleCount; ++style) {
    for (bool colour : {false, true}) {
      const MessageListLines& lines = FileLines(style, colour);
      for (int digits = 1; digits <= 16; ++digits) {
        SCOPED_TRACE(testing::Message()
                     << "style " << style << (colour ? " colour, " : " plain, ")
                     << digits << " digits");
        const std::string area =
            RepeatedDigits(std::min(digits, 6), '1', false);
        const std::string count = RepeatedDigits(digits, '3', true);
        const std::string total = RepeatedDigits(digits, '5', true);
        TemplateValues v = SampleValues();
        v.SetNumber("area", area).SetNumber("count", count);
        v.SetNumber("total", total);
        const std::string row = RenderTemplateLine(lines.row[0], v);
        EXPECT_TRUE(ShowsApart(row, area));
        EXPECT_TRUE(ShowsApart(row, count));
        std::string footer = RenderTemplateLines(lines.footer, v);
        EXPECT_TRUE(ShowsApart(footer, total));
        EXPECT_TRUE(ShowsApart(footer, "Total"));
      }
    }
  }
}

TEST(MessageListStylesTest, StyleFourPlainIsStyleOnePlain) {
  const MessageListStyle* one = FindMessageListStyle(1);
  const MessageListStyle* four = FindMessageListStyle(4);
  EXPECT_EQ(one->plain.header, four->plain.header);
  EXPECT_EQ(one->plain.row, four->plain.row);
  EXPECT_EQ(one->plain.footer, four->plain.footer);
  EXPECT_NE(one->colour.header, four->colour.header);
}

// Whole lines with the bytes worked out by hand from the layouts.
TEST(MessageListStylesTest, RenderedLinesMatchTheirLayouts) {
  TemplateValues v;
  v.Set("name", "Board").SetNumber("level", "10");
  v.Set("version", kVersionTitle);
  v.SetNumber("area", "3").Set("desc", "General Chat");
  v.Set("type", "EchoMail")
      .SetNumber("count", "1,234")
      .SetNumber("total", "1,234");

  // Style 1 plain, header line 6: the column titles with the level.
  EXPECT_EQ("\xBA Area  \xBA Message Area Description - Security   10   \xBA"
            " Type  \xBA Total Messages \xBA",
            RenderTemplateLine(FileLines(1, false).header[5], v));

  // Style 2 colour row: area in 4, description in 41, type in 8, two
  // blanks, count in 11.
  EXPECT_EQ("\x1B[36;40m\xF0\xF0\xF0\xF0\x1B[1;34;44m\xB3\x1B[37m   3 "
            "\x1B[36mGeneral Chat" +
                std::string(29, ' ') +
                "\x1B[33mEchoMail  \x1B[31m      1,234 "
                "\x1B[0;30;44m\xB3\x1B[36;40m\xF0\xF0\xF0\xF0",
            RenderTemplateLine(FileLines(2, true).row[0], v));

  // Style 4 colour: the level left-aligned after "Security Level ", and
  // the footer's own label "Totals Messages: ".
  v.SetNumber("level", "5");
  EXPECT_EQ(
      "\x1B[0;47m\xDE\x1B[1;30m\xDD\x1B[34;40m  Message Area Description -"
      " Security Level 5     Type   Total Messages \x1B[30;47m\xDE \x1B[40m",
      RenderTemplateLine(FileLines(4, true).header[3], v));
  EXPECT_EQ(
      "\x1B[47m\xDD\x1B[1;30m\xDD\x1B[1;43;40m Vantrel Ver 1.14a\x1B[36m" +
          std::string(31, ' ') +
          "Totals Messages: \x1B[37m1,234 \x1B[30;47m\xDE \x1B[40m",
      RenderTemplateLine(FileLines(4, true).footer[1], v));
}

}  // namespace
}  // namespace vantrel
