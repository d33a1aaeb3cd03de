/*
 * Writes message lists through the create, append and finish calls, then reads the plain and
 * colour files back from the test context's disk and checks their lines or exact bytes. The level
 * picks the pair of files and the style setting picks the layout, so a second list for the same
 * level replaces the first. Rows go through a buffer that has to be flushed before the files are
 * read.
 */
#include "msglists/message_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "fixtures/byte_checks.h"
#include "fixtures/test_context.h"
#include "msglists/message_list_styles.h"
#include "support/line_template.h"

namespace vantrel {
namespace {

struct MessageListsTest : testing::Test {
  MessageListsTest() {
    t.ctx.mutable_settings().BoardName = "Test Board";
    t.ctx.node.TextDir = "C:\\SF\\TEXT\\";
    t.disk.AddDirectory("C:\\SF\\TEXT");
  }

  // Takes a list through its whole life: header, rows, footer, flush. A failed ASSERT here returns
  // from this helper only, and the calling test carries on with whatever was written.
  void WriteList(uint8_t style, int level,
                 const std::vector<std::pair<int, int64_t>>& rows) {
    t.ctx.mutable_settings().MessageListStyle = style;
    ASSERT_TRUE(CreateMessageList(t.ctx, level).ok());
    BulletinRows appends(t.disk);
    int64_t total = 0;
    for (const auto& [area, count] : rows) {
      ConferenceRecord r;
      r.description = "Area " + std::to_string(area);
      // Even areas become EchoMail and odd ones Local, so areas 1 and 2 together cover both type
      // texts.
      r.echoMail = area % 2 == 0;
      ASSERT_TRUE(AppendMessageRow(t.ctx, appends, level, area, r, count).ok());
      // The footer prints the total it is handed, so it is summed here: 1,234 and 1,233,333 give
      // 1,234,567.
      total += count;
    }
    ASSERT_TRUE(FinishMessageList(t.ctx, appends, level, total).ok());
    ASSERT_TRUE(appends.appends.Flush().ok());
  }
  std::string Plain(int level) {
    return t.disk.Contents(MessageListPlainPath(t.ctx.node, level));
  }
  std::string Colour(int level) {
    return t.disk.Contents(MessageListColourPath(t.ctx.node, level));
  }

  // GoogleTest builds a new fixture for each test, so files and settings do not carry over from
  // one to the next.
  TestContext t;
};

TEST_F(MessageListsTest, FileNamesCarryTheLevelText) {
  WriteList(1, 7, {{1, 3}});
  WriteList(1, kLevelZeroList, {{1, 3}});
  const struct {
    const char* name;
    size_t lines;  // header, one row, footer (and the closing line)
  } files[] = {
      {"C:\\SF\\TEXT\\MGlst7.BBS", 11},
      {"C:\\SF\\TEXT\\MGLst7.CLR", 13},
      {"C:\\SF\\TEXT\\MGlst0.BBS", 11},
      {"C:\\SF\\TEXT\\MGLst0.CLR", 13},
  };
  for (const auto& f : files) {
    EXPECT_EQ(f.name, t.disk.StoredName(f.name));
    // The plain file has 7 header lines, 1 row and 3 footer lines, 11 in all; the colour file has
    // one more footer line and the closing line, 13.
    EXPECT_EQ(f.lines, EndedCrlfLines(t.disk.Contents(f.name)).size())
        << f.name;
  }
  // Level 1000's header shows its level as "0" in four.
  EXPECT_NE(std::string::npos,
            Plain(kLevelZeroList).find("Description - Security    0   "));
  // Nothing but these four files was written.
  EXPECT_EQ(4u, t.disk.FileNames().size());
}

TEST_F(MessageListsTest, ListIsHeaderRowsFooterWithGroupedNumbers) {
  WriteList(1, 10, {{1, 1234}, {2, 1233333}});
  std::vector<std::string> plain = EndedCrlfLines(Plain(10));
  ASSERT_EQ(7u + 2u + 3u, plain.size());
  // The type text is padded to 8 columns and the count is right-aligned in 14: 9 spaces and
  // "1,234", or 5 spaces and "1,233,333".
  EXPECT_EQ("    1     Area 1" + std::string(38, ' ') + "Local   " +
                std::string(9, ' ') + "1,234",
            plain[7]);
  EXPECT_EQ("    2     Area 2" + std::string(38, ' ') + "EchoMail" +
                std::string(5, ' ') + "1,233,333",
            plain[8]);
  EXPECT_EQ("\xBA" + std::string(50, ' ') + "Total Messages: 1,234,567  \xBA",
            plain[10]);
}

TEST_F(MessageListsTest, EmptyListIsHeaderThenFooterWithZero) {
  WriteList(2, 10, {});
  std::vector<std::string> plain = EndedCrlfLines(Plain(10));
  ASSERT_EQ(7u + 5u, plain.size());
  // Style 2 has a five-line footer, and index 10 is its fourth line. The space after the 0 shows
  // that no further digit follows.
  EXPECT_NE(std::string::npos, plain[10].find("Total Messages: 0 "));
  EXPECT_EQ(7u + 5u + 1u, EndedCrlfLines(Colour(10)).size());
}

TEST_F(MessageListsTest, FiveDigitAreaWidensItsRow) {
  t.ctx.mutable_settings().MessageListStyle = 2;
  // The steps are spelled out because no footer is wanted: 7 header lines and 2 rows make the 9
  // lines expected below.
  ASSERT_TRUE(CreateMessageList(t.ctx, 10).ok());
  ConferenceRecord r;
  BulletinRows appends(t.disk);
  ASSERT_TRUE(AppendMessageRow(t.ctx, appends, 10, 9999, r, 1).ok());
  ASSERT_TRUE(AppendMessageRow(t.ctx, appends, 10, 12345, r, 1).ok());
  ASSERT_TRUE(appends.appends.Flush().ok());
  std::vector<std::string> plain = EndedCrlfLines(Plain(10));
  ASSERT_EQ(9u, plain.size());
  EXPECT_EQ(78, ScreenColumns(plain[7]));
  EXPECT_EQ(79, ScreenColumns(plain[8]));
  // The literal is split because a hex escape takes in every hex digit after it; joined up, the
  // digits of 12345 would become part of \xB3.
  EXPECT_EQ("\xF0\xF0\xF0\xF0\xB3"
            "12345 ",
            plain[8].substr(0, 11));
  std::vector<std::string> colour = EndedCrlfLines(Colour(10));
  EXPECT_EQ(ScreenColumns(colour[7]) + 1, ScreenColumns(colour[8]));
}

TEST_F(MessageListsTest, ColourFileEndsWithTheClosingLine) {
  // Style 1's footer ends with the same reset line.
  WriteList(1, 10, {{1, 1}});
  std::vector<std::string> colour = EndedCrlfLines(Colour(10));
  ASSERT_GE(colour.size(), 2u);
  EXPECT_EQ("\x1B[0m ", colour[colour.size() - 1]);
  EXPECT_EQ("\x1B[0m ", colour[colour.size() - 2]);

  WriteList(4, 11, {{1, 1}});
  colour = EndedCrlfLines(Colour(11));
  // Style 4's footer ends by moving the cursor left instead, which tells the footer's last line
  // apart from the closing line.
  EXPECT_EQ("\x1B[0m\x1B[255D", colour[colour.size() - 2]);
  EXPECT_EQ("\x1B[0m ", colour[colour.size() - 1]);
}

TEST_F(MessageListsTest, NoStyleLeavesPlainEmptyAndColourOnlyClosed) {
  // 128 is the lowest value above the styled range, which the test of styles above seven follows
  // up to 127.
  for (uint8_t style : {0, 128, 255}) {
    // Put back on each round, so that an empty plain file proves the old list was cleared.
    t.disk.AddFile(MessageListPlainPath(t.ctx.node, 10), "old list");
    WriteList(style, 10, {{1, 5}, {2, 7}});
    EXPECT_TRUE(t.disk.HasFile(MessageListPlainPath(t.ctx.node, 10))) << +style;
    EXPECT_EQ("", Plain(10)) << +style;
    EXPECT_EQ("\x1B[0m \r\n", Colour(10)) << +style;
  }
}

TEST_F(MessageListsTest, StyleFourPlainIsStyleOnePlainByteForByte) {
  WriteList(1, 10, {{1, 1234}, {2, 5}});
  // Copied now, because the next WriteList uses the same level and overwrites both files.
  const std::string plain = Plain(10), colour = Colour(10);
  WriteList(4, 10, {{1, 1234}, {2, 5}});
  EXPECT_EQ(plain, Plain(10));
  EXPECT_NE(colour, Colour(10));
}

TEST_F(MessageListsTest, StylesAboveSevenAreStyleSeven) {
  WriteList(7, 10, {{1, 1234}, {2, 5}});
  const std::string plain = Plain(10), colour = Colour(10);
  for (int style = 8; style <= 127; ++style) {
    WriteList(static_cast<uint8_t>(style), 10, {{1, 1234}, {2, 5}});
    ASSERT_EQ(plain, Plain(10)) << style;
    ASSERT_EQ(colour, Colour(10)) << style;
  }
}

TEST_F(MessageListsTest, MissingTextDirIsAPathNotFoundError) {
  // This directory was never added to the disk, so creating the list fails with DOS error 3, path
  // not found.
  t.ctx.node.TextDir = "C:\\NOWHERE\\";
  t.ctx.mutable_settings().MessageListStyle = 1;
  Status s = CreateMessageList(t.ctx, 10);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ(3, s.failure().dos_error);
}

}  // namespace
}  // namespace vantrel
