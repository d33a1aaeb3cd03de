/*
 * Exercises the per-level file lists on an in-memory disk: for each named security level a plain
 * .BBS file and a coloured .CLR file, plus running totals per level. The calls go in a fixed
 * order: create the files, hand over one area after another through a shared row queue, then
 * finish. Rows reach the disk only when that queue is flushed, which finishing also takes care of.
 * The helpers build a board, areas and counts, and the tests then compare file bytes, column
 * positions, totals and reported failures.
 */
#include "fileareas/file_lists.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/byte_checks.h"
#include "fixtures/test_context.h"
#include "support/line_template.h"

namespace vantrel {
namespace {

const char kTextDir[] = "C:\\SF\\TEXT\\";

std::string Plain(const TestContext& t, const char* level_text) {
  return t.disk.Contents(std::string(kTextDir) + "Filst" + level_text + ".BBS");
}

std::string Colour(const TestContext& t, const char* level_text) {
  return t.disk.Contents(std::string(kTextDir) + "Filst" + level_text + ".CLR");
}

// Counts matches of `what`. The search resumes one character after each hit, so overlapping
// matches count too.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

// Sets up what CreateFileLists reads: the text directory, the board name, the style byte and the
// levels that get lists. Call it before the lists are created; a test that wants a different
// directory overrides TextDir afterwards.
void PrepareBoard(TestContext& t, int style,
                  std::initializer_list<int> levels) {
  t.disk.AddDirectory("C:\\SF\\TEXT");
  t.ctx.node.TextDir = kTextDir;
  t.ctx.mutable_settings().BoardName = "The Board";
  t.ctx.mutable_settings().FileListStyle = static_cast<uint8_t>(style);
  for (int level : levels) t.ctx.mutable_settings().ListLevels.Name(level);
}

// Builds an area as the run would hand it over. The number is stored both as an integer and as
// text, and the two must agree. By default the level is an ordinary one, neither exact nor open to
// all levels.
CurrentArea Area(int number, const std::string& name, int level,
                 bool exact = false, bool all = false) {
  CurrentArea area;
  area.number = number;
  area.numberText = std::to_string(number);
  area.record.areaName = name;
  area.record.securityLevel = static_cast<int16_t>(level);
  area.record.exactLevel = exact;
  area.record.allLevels = all;
  return area;
}

ListingCounts Counts(int64_t files, int64_t bytes) {
  ListingCounts counts;
  counts.fileCount = files;
  counts.byteTotal = bytes;
  return counts;
}

// Creates the lists, hands over the areas and finishes them.
using AreaList = std::vector<std::pair<CurrentArea, ListingCounts>>;

// Returns void because the ASSERT macros require it. A failed assertion leaves only this helper,
// so the calling test goes on with whatever was written. An empty `areas` is valid and yields
// header and footer alone.
void WriteLists(TestContext& t, FileListTotals& totals, const AreaList& areas) {
  ASSERT_TRUE(CreateFileLists(t.ctx).ok());
  // One queue serves all areas, so the rows of a list keep the order in which the areas were
  // handed over.
  BulletinRows rows(t.disk);
  for (const auto& [area, counts] : areas)
    ASSERT_TRUE(AddAreaToFileLists(t.ctx, rows, totals, area, counts).ok());
  ASSERT_TRUE(FinishFileLists(t.ctx, rows, totals).ok());
}

// An ordinary area appears in each list at or above its level: 15 is in list 20 but not in list
// 10. An exact area appears only in the list of its own level, and the all-levels flag overrides
// both for lists 10 and 20. The zero list takes only exact areas, of level 0 or 1000; ordinary
// level 0 and plain all-levels areas stay out.
TEST(FileListsTest, InclusionRule) {
  struct Case {
    const char* what;
    int level;
    bool exact;
    bool all;
    bool in10, in20, in0;
  };
  const Case cases[] = {
      {"ordinary 5", 5, false, false, true, true, false},
      {"ordinary 15", 15, false, false, false, true, false},
      {"ordinary -1", -1, false, false, true, true, false},
      {"ordinary 0", 0, false, false, true, true, false},
      {"exact 15", 15, true, false, false, false, false},
      {"exact 20", 20, true, false, false, true, false},
      {"exact 0", 0, true, false, false, false, true},
      {"exact 1000", 1000, true, false, false, false, true},
      {"all levels 900", 900, false, true, true, true, false},
      {"all levels, exact 20", 20, true, true, true, true, false},
      {"all levels, exact 0", 0, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t;
    // The zero list is named by kLevelZeroList here and uses that as its index in the totals, but
    // its files carry the suffix 0.
    PrepareBoard(t, 1, {10, 20, kLevelZeroList});
    FileListTotals totals;
    WriteLists(
        t, totals,
        {{Area(7, "Probe Area", c.level, c.exact, c.all), Counts(3, 4500)}});
    const std::pair<const char*, bool> lists[] = {
        {"10", c.in10}, {"20", c.in20}, {"0", c.in0}};
    for (const auto& [level_text, expected] : lists) {
      SCOPED_TRACE(std::string("list ") + level_text);
      int rows = expected ? 1 : 0;
      EXPECT_EQ(rows, Occurrences(Plain(t, level_text), "Probe Area"));
      EXPECT_EQ(rows, Occurrences(Colour(t, level_text), "Probe Area"));
    }
    // The totals must follow the same rule as the rows: a list that leaves the area out stays at
    // zero, although the area was handed over.
    EXPECT_EQ(c.in10 ? 3 : 0, totals.files[10]);
    EXPECT_EQ(c.in20 ? 4500 : 0, totals.bytes[20]);
    EXPECT_EQ(c.in0 ? 3 : 0, totals.files[kLevelZeroList]);
    EXPECT_EQ(c.in0 ? 4500 : 0, totals.bytes[kLevelZeroList]);
  }
}

// Style 1 rows: files in columns 57 to 60, bytes in 63 to 77.
int64_t Column(const std::string& line, size_t first, size_t width) {
  // `first` is a 1-based screen column. Everything but digits is dropped, so "1,234,567" gives
  // 1234567 and a label such as "Totals: " does no harm. A range without any digit makes
  // std::stoll throw.
  std::string digits;
  for (char ch : line.substr(first - 1, width))
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  return std::stoll(digits);
}

// List 10 takes Low, Exact ten and Everyone: 3 + 5 + 0 = 8 files and 2,001,000 bytes. List 20
// takes Low, Middle and Everyone: 3 + 4 + 0 = 7 files and 251,000 bytes. The exact area is missing
// there although its level is lower.
TEST(FileListsTest, TotalsAreTheSumsOfTheRows) {
  TestContext t;
  PrepareBoard(t, 1, {10, 20});
  FileListTotals totals;
  // Area 4 lies between the others but is never handed over (its listing
  // was empty), so it adds nothing anywhere.
  WriteLists(t, totals,
             {{Area(1, "Low", 5), Counts(3, 1000)},
              {Area(2, "Middle", 15), Counts(4, 250000)},
              {Area(3, "Exact ten", 10, true), Counts(5, 2000000)},
              {Area(5, "Everyone", 900, false, true), Counts(0, 0)}});

  struct Expected {
    const char* level_text;
    int level;
    size_t rows;
    int64_t files, bytes;
  };
  for (const Expected& e :
       {Expected{"10", 10, 3, 8, 2001000}, Expected{"20", 20, 3, 7, 251000}}) {
    SCOPED_TRACE(e.level_text);
    std::vector<std::string> lines = EndedCrlfLines(Plain(t, e.level_text));
    // Style 1 has seven header lines, one line per area and three footer lines, so the first row
    // has index 7. An area with no files still gets its row.
    ASSERT_EQ(7 + e.rows + 3, lines.size());
    int64_t files = 0, bytes = 0;
    for (size_t i = 7; i < 7 + e.rows; ++i) {
      files += Column(lines[i], 57, 4);
      bytes += Column(lines[i], 63, 15);
    }
    EXPECT_EQ(e.files, files);
    EXPECT_EQ(e.bytes, bytes);
    EXPECT_EQ(e.files, totals.files[static_cast<size_t>(e.level)]);
    EXPECT_EQ(e.bytes, totals.bytes[static_cast<size_t>(e.level)]);
    // The totals stand in the middle one of the three footer lines, between the two frame edges.
    const std::string& footer = lines[7 + e.rows + 1];
    // Columns 2 to 60 hold the label and the file total, columns 61 to 77 the byte total; the
    // split keeps the digits of the two numbers apart.
    EXPECT_EQ(e.files, Column(footer, 2, 59));
    EXPECT_EQ(e.bytes, Column(footer, 61, 17));
  }
}

// Lines worked out by hand from the layout of style 1.
TEST(FileListsTest, StyleOneGoldenLines) {
  TestContext t;
  PrepareBoard(t, 1, {10});
  FileListTotals totals;
  WriteLists(t, totals, {{Area(3, "Games", 5), Counts(12, 1234567)}});
  std::vector<std::string> lines = EndedCrlfLines(Plain(t, "10"));
  ASSERT_EQ(11u, lines.size());
  // The first header line holds nothing but a form feed.
  EXPECT_EQ("\x0C", lines[0]);
  EXPECT_EQ("\xBA Area  \xBA File Area Description - Security Level 10  "
            "\xBA Files \xBA Total Bytes    \xBA",
            lines[5]);
  EXPECT_EQ("    3     Games" + std::string(41, ' ') + "  12" + "  " +
                "      1,234,567",
            lines[7]);
  EXPECT_EQ("\xBA" + std::string(49, ' ') + "Totals: 12" + std::string(8, ' ') +
                "1,234,567 \xBA",
            lines[9]);

  std::vector<std::string> colour = EndedCrlfLines(Colour(t, "10"));
  // One line more than the plain file: the colour file gets a closing reset line after its footer.
  ASSERT_EQ(12u, colour.size());
  // The escape sequences take no screen columns. Without them this is the plain row, character for
  // character.
  EXPECT_EQ("  \x1B[1;37m  3     \x1B[1;33mGames" + std::string(41, ' ') +
                "\x1B[1;37m  12        1,234,567",
            colour[7]);
  EXPECT_EQ("\x1B[0m ", colour[11]);
}

// An ordinary area of level 0 does not belong in the zero list, so the list has 7 + 0 + 3 = 10
// lines and the totals line moves up to index 8.
TEST(FileListsTest, LevelWithoutAreasGetsHeaderAndZeroTotals) {
  TestContext t;
  PrepareBoard(t, 1, {kLevelZeroList});
  FileListTotals totals;
  WriteLists(t, totals, {{Area(1, "Ordinary", 0), Counts(9, 900)}});
  std::vector<std::string> lines = EndedCrlfLines(Plain(t, "0"));
  ASSERT_EQ(10u, lines.size());
  EXPECT_EQ("\xBA" + std::string(50, ' ') + "Totals: 0" + std::string(16, ' ') +
                "0 \xBA",
            lines[8]);
  // The level in the heading starts at index 49 and is padded on the right to four characters, so
  // the frame stays aligned for levels of other lengths.
  EXPECT_EQ(lines[5].substr(49, 4), "0   ");
  std::vector<std::string> colour = EndedCrlfLines(Colour(t, "0"));
  ASSERT_EQ(11u, colour.size());
  EXPECT_EQ("\x1B[0m ", colour.back());
}

// Style 200 behaves like 0 and writes no lines, whereas 9 falls back to style 7. The closing reset
// is written to the colour file even so, and the totals are still counted because they do not
// depend on the style.
TEST(FileListsTest, NoStyleKeepsFilesAndTotalsButWritesNoLines) {
  for (int style_byte : {0, 200}) {
    SCOPED_TRACE(style_byte);
    TestContext t;
    PrepareBoard(t, style_byte, {10});
    FileListTotals totals;
    WriteLists(t, totals, {{Area(1, "Files", 1), Counts(2, 300)}});
    EXPECT_TRUE(t.disk.HasFile(std::string(kTextDir) + "Filst10.BBS"));
    EXPECT_EQ("", Plain(t, "10"));
    EXPECT_EQ("\x1B[0m \r\n", Colour(t, "10"));
    EXPECT_EQ(2, totals.files[10]);
    EXPECT_EQ(300, totals.bytes[10]);
  }
}

// Every colour file ends with the closing line, after the footer's own
// last line: a frame edge, style 4's cursor reset, or style 7's own reset.
TEST(FileListsTest, ColourFilesEndWithTheClosingLine) {
  struct Case {
    int style;
    std::string ending;
  };
  const Case cases[] = {
      {1, "\x1B[1;37m\xD3" + std::string(77, '\xC4') + "\xBD\r\n\x1B[0m \r\n"},
      {4, "\x1B[0m\x1B[255D\r\n\x1B[0m \r\n"},
      {7, "\x1B[0;0;1m\r\n\x1B[0m \r\n\x1B[0m \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TestContext t;
    PrepareBoard(t, c.style, {10});
    FileListTotals totals;
    WriteLists(t, totals, {});
    std::string colour = Colour(t, "10");
    // Without this check a file shorter than the ending would make the subtraction below wrap
    // around and substr throw.
    ASSERT_GE(colour.size(), c.ending.size());
    EXPECT_EQ(c.ending, colour.substr(colour.size() - c.ending.size()));
  }
}

TEST(FileListsTest, StyleNumbersAboveSevenWriteStyleSeven) {
  std::string plain[2], colour[2];
  const int styles[2] = {7, 9};
  for (int i = 0; i < 2; ++i) {
    TestContext t;
    PrepareBoard(t, styles[i], {10});
    FileListTotals totals;
    WriteLists(t, totals, {{Area(2, "Utilities", 1), Counts(40, 123456)}});
    plain[i] = Plain(t, "10");
    colour[i] = Colour(t, "10");
  }
  // Two empty files would also be equal, so the comparison means something only once style 7 is
  // known to have written text.
  EXPECT_FALSE(plain[0].empty());
  EXPECT_EQ(plain[0], plain[1]);
  EXPECT_EQ(colour[0], colour[1]);
}

TEST(FileListsTest, RowFieldsWithLongValues) {
  std::string name46 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst";
  // The name has to be longer than the 41 characters style 2 leaves for it, or the cut would not
  // be tested.
  ASSERT_EQ(46u, name46.size());
  struct Case {
    const char* what;
    int style;
    int area;
    std::string name;
    int64_t bytes;
    int plain_width;
    std::string plain_part;  // found in the plain row
    size_t part_column;      // where it starts; 0: anywhere
  };
  const Case cases[] = {
      // The area number is never cut: the row grows by the extra digit.
      {"four-digit area", 1, 1234, "Games", 1, 78, "  1234     Games ", 1},
      // Seven digits take two commas, right-aligned in columns 63 to 77.
      {"seven-digit bytes", 1, 3, "Games", 7654321, 77,
       std::string(6, ' ') + "7,654,321", 63},
      // The name is cut to its field.
      {"long name in style 2", 2, 3, name46, 1, 78,
       name46.substr(0, 41) + "   1", 11},
      // Beyond the 32-bit range the number is written whole rather than cut
      // to a wrong one, one blank apart from the file count before it.
      {"byte total beyond 32 bits", 7, 3, "Big", 123456789012LL, 80,
       "   1 123,456,789,012", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t;
    PrepareBoard(t, c.style, {10});
    FileListTotals totals;
    ASSERT_TRUE(CreateFileLists(t.ctx).ok());
    BulletinRows rows(t.disk);
    ASSERT_TRUE(AddAreaToFileLists(t.ctx, rows, totals, Area(c.area, c.name, 1),
                                   Counts(1, c.bytes))
                    .ok());
    // Flushing without finishing leaves the footer out, so the last line of the plain file is the
    // row under test.
    ASSERT_TRUE(rows.appends.Flush().ok());
    std::vector<std::string> lines = EndedCrlfLines(Plain(t, "10"));
    ASSERT_FALSE(lines.empty());
    const std::string& row = lines.back();
    EXPECT_EQ(c.plain_width, ScreenColumns(row));
    EXPECT_EQ(c.part_column - 1, row.find(c.plain_part)) << row;
  }
}

// Levels 1001 and 9999 are named in the settings but create no files, and the run still succeeds.
// Only the .BBS and .CLR files of level 10 remain.
TEST(FileListsTest, LevelsAboveOneThousandHaveNoLists) {
  TestContext t;
  PrepareBoard(t, 1, {10, 1001, 9999});
  FileListTotals totals;
  WriteLists(t, totals, {{Area(1, "Files", 1), Counts(1, 1)}});
  std::vector<std::string> names = t.disk.FileNames();
  ASSERT_EQ(2u, names.size());
  EXPECT_NE(std::string::npos, names[0].find("Filst10."));
  EXPECT_NE(std::string::npos, names[1].find("Filst10."));
}

TEST(FileListsTest, FileFailuresEndTheRun) {
  {
    SCOPED_TRACE("missing text directory");
    TestContext t;
    PrepareBoard(t, 1, {10});
    t.ctx.node.TextDir = "C:\\NOWHERE\\";
    // The failure names the .BBS file because the plain file of a level is created before its
    // colour file.
    Status s = CreateFileLists(t.ctx);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
    EXPECT_EQ(dos::kPathNotFound, s.failure().dos_error);
    EXPECT_EQ("C:\\NOWHERE\\Filst10.BBS", s.failure().path);
  }
  {
    SCOPED_TRACE("full disk when the rows are written");
    TestContext t;
    PrepareBoard(t, 1, {10});
    FileListTotals totals;
    ASSERT_TRUE(CreateFileLists(t.ctx).ok());
    // The budget is cut only after creation, since the headers must already be on the disk.
    t.disk.SetWriteBudget(0);
    BulletinRows rows(t.disk);
    // Adding an area succeeds even on a full disk because it only queues the rows. The write error
    // appears at the flush, with the path of the first file written.
    ASSERT_TRUE(AddAreaToFileLists(t.ctx, rows, totals, Area(1, "Files", 1),
                                   Counts(1, 1))
                    .ok());
    Status s = rows.appends.Flush();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
    EXPECT_EQ(dos::kWriteFailure, s.failure().dos_error);
    EXPECT_EQ(std::string(kTextDir) + "Filst10.BBS", s.failure().path);
  }
  {
    SCOPED_TRACE("full disk at the colour file's footer");
    TestContext t;
    PrepareBoard(t, 1, {10});
    FileListTotals totals;
    ASSERT_TRUE(CreateFileLists(t.ctx).ok());
    // Room for the plain footer (3 lines of 81 bytes) only.
    t.disk.SetWriteBudget(3 * 81);
    BulletinRows rows(t.disk);
    Status s = FinishFileLists(t.ctx, rows, totals);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(dos::kWriteFailure, s.failure().dos_error);
    EXPECT_EQ(std::string(kTextDir) + "Filst10.CLR", s.failure().path);
  }
}

}  // namespace
}  // namespace vantrel
