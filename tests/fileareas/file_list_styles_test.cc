/*
 * Checks the line templates of the list styles by rendering them with chosen values and measuring
 * what would stand on the screen. LinesOf and PartOf pick a style's header, row or footer in plain
 * or colour, Render fills them in, and FindRun locates a field by the run of one repeated
 * character. The tables hold the expected widths and columns, so a layout change means changing
 * the template and its table rows together. Later tests compare styles with each other and push
 * numbers past the size of their fields.
 */
#include "fileareas/file_list_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/status_screen.h"
#include "fixtures/number_checks.h"

namespace vantrel {
namespace {

enum class Part { kHeader, kRow, kFooter };

// Style must be from 1 to kFileListStyleCount: FindFileListStyle gives null just outside that
// range, and the pointer is followed directly here.
const FileListLines& LinesOf(int style, bool colour) {
  const FileListStyle* s = FindFileListStyle(style);
  return colour ? s->colour : s->plain;
}

// The switch names each Part; the return after it is there because an enum can hold other values
// in the compiler's eyes.
const TemplateLines& PartOf(int style, bool colour, Part part) {
  const FileListLines& lines = LinesOf(style, colour);
  switch (part) {
    case Part::kHeader: return lines.header;
    case Part::kRow: return lines.row;
    case Part::kFooter: return lines.footer;
  }
  return lines.row;
}

const char* PartName(Part part) {
  switch (part) {
    case Part::kHeader: return "header";
    case Part::kRow: return "row";
    case Part::kFooter: return "footer";
  }
  return "";
}

std::vector<std::string> Render(const TemplateLines& lines,
                                const TemplateValues& values) {
  std::vector<std::string> out;
  for (std::string_view line : lines)
    out.push_back(RenderTemplateLine(line, values));
  return out;
}

// One set of values serves header, row and footer, so a test can render whichever part it wants.
// The numbers are short enough to fit their fields, which keeps the lines at their normal width.
TemplateValues OrdinaryValues() {
  TemplateValues v;
  v.Set("name", "Board").SetNumber("level", "10");
  v.Set("version", kVersionTitle);
  v.SetNumber("area", "1").Set("desc", "Files").SetNumber("files", "3");
  v.SetNumber("bytes", "1,234")
      .SetNumber("totalFiles", "3")
      .SetNumber("totalBytes", "1,234");
  return v;
}

TEST(FileListStylesTest, OnlyStylesOneToSevenExist) {
  EXPECT_EQ(nullptr, FindFileListStyle(0));
  EXPECT_EQ(nullptr, FindFileListStyle(kFileListStyleCount + 1));
  for (int style = 1; style <= kFileListStyleCount; ++style)
    EXPECT_NE(nullptr, FindFileListStyle(style)) << style;
}

// Every line is well formed, every header starts with the form-feed line,
// and every other line takes the screen width the lists are laid out for.
// Two footers end with a line outside the frame that only resets the
// terminal.
TEST(FileListStylesTest, LinesAreWellFormedAndTakeTheirWidths) {
  struct Case {
    int style;
    bool colour;
    Part part;
    int width;
    const char* reset_line;  // a last footer line outside the frame
  };
  // Seven styles, plain and colour, three parts each: 42 rows. A row may be narrower than the box
  // around it: in style 1 the header takes 79 columns and the row 77.
  const Case cases[] = {
      {1, false, Part::kHeader, 79, nullptr},
      {1, false, Part::kRow, 77, nullptr},
      {1, false, Part::kFooter, 79, nullptr},
      {1, true, Part::kHeader, 79, nullptr},
      {1, true, Part::kRow, 77, nullptr},
      {1, true, Part::kFooter, 79, nullptr},
      {2, false, Part::kHeader, 78, nullptr},
      {2, false, Part::kRow, 78, nullptr},
      {2, false, Part::kFooter, 78, nullptr},
      {2, true, Part::kHeader, 78, nullptr},
      {2, true, Part::kRow, 78, nullptr},
      {2, true, Part::kFooter, 78, nullptr},
      {3, false, Part::kHeader, 78, nullptr},
      {3, false, Part::kRow, 78, nullptr},
      {3, false, Part::kFooter, 78, nullptr},
      {3, true, Part::kHeader, 78, nullptr},
      {3, true, Part::kRow, 78, nullptr},
      {3, true, Part::kFooter, 78, nullptr},
      {4, false, Part::kHeader, 79, nullptr},
      {4, false, Part::kRow, 77, nullptr},
      {4, false, Part::kFooter, 79, nullptr},
      {4, true, Part::kHeader, 76, nullptr},
      {4, true, Part::kRow, 76, nullptr},
      {4, true, Part::kFooter, 76, "\x1B[0m\x1B[255D"},
      {5, false, Part::kHeader, 78, nullptr},
      {5, false, Part::kRow, 78, nullptr},
      {5, false, Part::kFooter, 78, nullptr},
      {5, true, Part::kHeader, 79, nullptr},
      {5, true, Part::kRow, 79, nullptr},
      {5, true, Part::kFooter, 79, nullptr},
      {6, false, Part::kHeader, 78, nullptr},
      {6, false, Part::kRow, 78, nullptr},
      {6, false, Part::kFooter, 78, nullptr},
      {6, true, Part::kHeader, 79, nullptr},
      {6, true, Part::kRow, 79, nullptr},
      {6, true, Part::kFooter, 79, nullptr},
      {7, false, Part::kHeader, 78, nullptr},
      {7, false, Part::kRow, 78, nullptr},
      {7, false, Part::kFooter, 78, nullptr},
      {7, true, Part::kHeader, 78, nullptr},
      {7, true, Part::kRow, 78, nullptr},
      {7, true, Part::kFooter, 78, "\x1B[0m "},
  };
  TemplateValues values = OrdinaryValues();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << c.style << (c.colour ? " colour " : " plain ")
                 << PartName(c.part));
    const TemplateLines& lines = PartOf(c.style, c.colour, c.part);
    ASSERT_FALSE(lines.empty());
    // An empty string means that the line is well formed. This is asserted before rendering, so a
    // malformed template is reported as such and not as a wrong width.
    for (std::string_view line : lines)
      ASSERT_EQ("", CheckTemplateLine(line)) << line;
    std::vector<std::string> rendered = Render(lines, values);
    size_t first = 0;
    size_t last = rendered.size();
    if (c.part == Part::kHeader) {
      // The form feed takes no part in the layout, so the width check begins at the second line.
      EXPECT_EQ("\x0C", rendered[0]);
      first = 1;
    }
    // Taking the last line off the range keeps it out of the width check. In style 4 it resets the
    // colours and moves the cursor 255 columns left, in style 7 it resets them and prints one
    // blank.
    if (c.reset_line) {
      EXPECT_EQ(c.reset_line, rendered.back());
      --last;
    }
    for (size_t i = first; i < last; ++i)
      EXPECT_EQ(c.width, ScreenColumns(rendered[i])) << "line " << i + 1;
  }
}

// Where a field starts and how many screen columns it takes, found by
// filling it exactly with one character and looking for that run.
struct CharRun {
  int column = 0;  // from 1; 0 when not found
  int length = 0;
};

// Takes the first line that contains start and lengthens the match while fill follows, so start
// counts towards the length. For the area field of style 1 the first '1' is at index 2 and two
// more follow: end goes from 3 to 5, giving column 3 and length 3. Later lines are not looked at,
// and when nothing matches the result is column 0, length 0.
CharRun FindRun(const std::vector<std::string>& rendered,
                std::string_view start, char fill) {
  for (const std::string& line : rendered) {
    // Columns are measured in the text left on the screen, so colour sequences in the line do not
    // shift them.
    std::string screen = ScreenText(line);
    size_t at = screen.find(start);
    if (at == std::string::npos) continue;
    size_t end = at + start.size();
    while (end < screen.size() && screen[end] == fill) ++end;
    return CharRun{static_cast<int>(at) + 1, static_cast<int>(end - at)};
  }
  return CharRun{};
}

TEST(FileListStylesTest, RowFieldsStandInTheirColumns) {
  struct Field {
    int column;
    int width;
  };
  struct Case {
    int style;
    bool colour;
    Field area, desc, files, bytes;
  };
  // Fields may touch: in style 1 the description covers columns 11 to 56 and the file count starts
  // at 57. Each field therefore gets its own fill character, or two neighbours would be measured
  // as one run.
  const Case cases[] = {
      {1, false, {3, 3}, {11, 46}, {57, 4}, {63, 15}},
      {1, true, {3, 3}, {11, 46}, {57, 4}, {63, 15}},
      {2, false, {6, 4}, {11, 41}, {52, 4}, {58, 15}},
      {2, true, {6, 4}, {11, 41}, {52, 4}, {58, 15}},
      {3, false, {6, 4}, {11, 41}, {52, 4}, {58, 15}},
      {3, true, {6, 4}, {11, 41}, {52, 4}, {58, 15}},
      {4, false, {3, 4}, {12, 45}, {57, 4}, {63, 15}},
      {4, true, {3, 4}, {8, 45}, {53, 4}, {59, 15}},
      {5, false, {8, 4}, {13, 40}, {53, 4}, {57, 14}},
      {5, true, {9, 4}, {14, 40}, {54, 4}, {58, 14}},
      {6, false, {8, 4}, {13, 40}, {53, 4}, {57, 14}},
      {6, true, {9, 4}, {14, 40}, {54, 4}, {58, 14}},
      {7, false, {8, 4}, {13, 40}, {53, 4}, {57, 14}},
      {7, true, {9, 4}, {14, 40}, {54, 4}, {58, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << c.style << (c.colour ? " colour" : " plain"));
    auto width = [](const Field& f) { return static_cast<size_t>(f.width); };
    TemplateValues v;
    v.Set("area", std::string(width(c.area), '1'));
    v.Set("desc", std::string(width(c.desc), 'x'));
    v.Set("files", std::string(width(c.files), '2'));
    v.Set("bytes", std::string(width(c.bytes), '3'));
    std::vector<std::string> rendered =
        Render(PartOf(c.style, c.colour, Part::kRow), v);
    // A row is a single line in each style, which a test further down counts on when it renders
    // row[0] alone.
    ASSERT_EQ(1u, rendered.size());
    const std::pair<char, Field> fields[] = {
        {'1', c.area}, {'x', c.desc}, {'2', c.files}, {'3', c.bytes}};
    for (const auto& [fill, field] : fields) {
      CharRun run = FindRun(rendered, std::string(1, fill), fill);
      EXPECT_EQ(field.column, run.column) << fill;
      EXPECT_EQ(field.width, run.length) << fill;
    }
  }
}

TEST(FileListStylesTest, HeaderAndFooterFieldsStandInTheirColumns) {
  struct Field {
    int column;
    int width;  // 0: the style has no such field
  };
  struct Case {
    int style;
    bool colour;
    Field name, level, total_files, total_bytes;
  };
  // In each row the byte total starts right where the file total ends, as in style 1 with 2 + 59 =
  // 61. A level of {0, 0} is what FindRun gives when no @ is found, so these rows also check that
  // the level is absent.
  const Case cases[] = {
      {1, false, {2, 77}, {50, 4}, {2, 59}, {61, 17}},
      {1, true, {2, 77}, {50, 4}, {2, 59}, {61, 17}},
      {2, false, {6, 68}, {0, 0}, {25, 31}, {56, 17}},
      {2, true, {6, 68}, {0, 0}, {25, 31}, {56, 17}},
      {3, false, {6, 68}, {0, 0}, {25, 31}, {56, 17}},
      {3, true, {6, 68}, {0, 0}, {25, 31}, {56, 17}},
      {4, false, {2, 77}, {50, 4}, {2, 59}, {61, 17}},
      {4, true, {3, 72}, {47, 4}, {21, 36}, {57, 17}},
      {5, false, {12, 56}, {0, 0}, {28, 24}, {52, 17}},
      {5, true, {14, 53}, {0, 0}, {31, 19}, {50, 17}},
      {6, false, {13, 53}, {0, 0}, {29, 21}, {50, 17}},
      {6, true, {3, 75}, {0, 0}, {36, 21}, {57, 17}},
      {7, false, {8, 64}, {0, 0}, {32, 23}, {55, 17}},
      {7, true, {9, 62}, {0, 0}, {35, 19}, {54, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << c.style << (c.colour ? " colour" : " plain"));
    const FileListLines& lines = LinesOf(c.style, c.colour);
    TemplateValues v;
    // A fill character must not stand earlier in the fixed text or in the version title, because
    // FindRun stops at the first match.
    v.Set("name", std::string(static_cast<size_t>(c.name.width), 'N'));
    v.Set("level", "@@@@");
    v.Set("version", kVersionTitle);
    // The table's width includes the label "Totals: ", 8 characters long, so style 1 gets 59 - 8 =
    // 51 fill characters. FindRun below starts at the label and counts both.
    v.Set("totalFiles",
          std::string(static_cast<size_t>(c.total_files.width) - 8, '&'));
    v.Set("totalBytes",
          std::string(static_cast<size_t>(c.total_bytes.width), '%'));
    std::vector<std::string> header = Render(lines.header, v);
    std::vector<std::string> footer = Render(lines.footer, v);

    CharRun name = FindRun(header, "N", 'N');
    EXPECT_EQ(c.name.column, name.column);
    EXPECT_EQ(c.name.width, name.length);
    CharRun level = FindRun(header, "@", '@');
    EXPECT_EQ(c.level.column, level.column);
    EXPECT_EQ(c.level.width, level.length);
    CharRun files = FindRun(footer, "Totals: ", '&');
    EXPECT_EQ(c.total_files.column, files.column);
    EXPECT_EQ(c.total_files.width, files.length);
    CharRun bytes = FindRun(footer, "%", '%');
    EXPECT_EQ(c.total_bytes.column, bytes.column);
    EXPECT_EQ(c.total_bytes.width, bytes.length);
  }
}

// Every number field of every style, for numbers of every length from one
// digit to far beyond their fields: each number shows whole, and neither it
// nor the totals' label runs into the text before it (a description of the
// longest an area name can be, 40 characters, fills the field before the
// file count in styles 5 to 7, and the file count stands right before the
// byte total).
TEST(FileListStylesTest, NumbersShowWholeAndApartAtEveryLength) {
  for (int style = 1; style <= kFileListStyleCount; ++style) {
    for (bool colour : {false, true}) {
      const FileListLines& lines = LinesOf(style, colour);
      for (int digits = 1; digits <= 16; ++digits) {
        SCOPED_TRACE(testing::Message()
                     << "style " << style << (colour ? " colour, " : " plain, ")
                     << digits << " digits");
        // The area number stops growing at 6 digits and the file counts at 12, while the byte
        // figures go on to 16. Each number repeats a digit of its own, so a match cannot come from
        // a neighbour.
        const std::string area =
            RepeatedDigits(std::min(digits, 6), '1', false);
        const std::string files =
            RepeatedDigits(std::min(digits, 12), '2', false);
        const std::string bytes = RepeatedDigits(digits, '4', true);
        const std::string total_files =
            RepeatedDigits(std::min(digits, 12), '6', true);
        const std::string total_bytes = RepeatedDigits(digits, '7', true);
        TemplateValues v = OrdinaryValues();
        v.SetNumber("area", area).Set("desc", std::string(40, 'x'));
        v.SetNumber("files", files).SetNumber("bytes", bytes);
        v.SetNumber("totalFiles", total_files)
            .SetNumber("totalBytes", total_bytes);
        const std::string row = RenderTemplateLine(lines.row[0], v);
        EXPECT_TRUE(ShowsApart(row, area));
        EXPECT_TRUE(ShowsApart(row, files));
        EXPECT_TRUE(ShowsApart(row, bytes));
        // The footer is joined into one text, so the checks hold whichever of its lines the totals
        // are on.
        std::string footer = RenderTemplateLines(lines.footer, v);
        EXPECT_TRUE(ShowsApart(footer, "Totals"));
        EXPECT_TRUE(ShowsApart(footer, total_files));
        EXPECT_TRUE(ShowsApart(footer, total_bytes));
      }
    }
  }
}

// The row differs in its columns: in the table above plain style 1 has a 3-column area field and
// the description at 11, plain style 4 a 4-column one and the description at 12.
TEST(FileListStylesTest, StyleFourPlainSharesStyleOnesBoxButNotItsRow) {
  TemplateValues v = OrdinaryValues();
  const FileListLines& one = LinesOf(1, false);
  const FileListLines& four = LinesOf(4, false);
  EXPECT_EQ(RenderTemplateLines(one.header, v),
            RenderTemplateLines(four.header, v));
  EXPECT_EQ(RenderTemplateLines(one.footer, v),
            RenderTemplateLines(four.footer, v));
  EXPECT_NE(RenderTemplateLines(one.row, v), RenderTemplateLines(four.row, v));
}

// Style 1's colour header is its plain header with colours added to the
// lines of the top edge and the version title only.
TEST(FileListStylesTest, StyleOneColourHeaderOnlyAddsColours) {
  TemplateValues v = OrdinaryValues();
  std::vector<std::string> plain = Render(LinesOf(1, false).header, v);
  std::vector<std::string> colour = Render(LinesOf(1, true).header, v);
  ASSERT_EQ(plain.size(), colour.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i], ScreenText(colour[i])) << "line " << i + 1;
    // Both sides are booleans: a colour missing on these two lines fails, and so does one on a
    // further line. Index 0 is the form feed, 1 the top edge and 3 the version title.
    EXPECT_EQ(i == 1 || i == 3, plain[i] != colour[i]) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace vantrel
