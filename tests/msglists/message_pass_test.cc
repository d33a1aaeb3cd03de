#include "msglists/message_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/conferences.h"
#include "core/settings.h"
#include "fixtures/byte_checks.h"
#include "fixtures/conference_records.h"
#include "fixtures/test_context.h"
#include "msglists/message_list_styles.h"
#include "msglists/message_lists.h"
#include "support/format.h"

namespace vantrel {
namespace {

// The cases sit on both sides of each limit. Level 0 shows the split best: an ordinary conference
// is taken by list 1 but not by 1000, an exact one by 1000 but not by 1. An ordinary conference of
// level 1000 gets into neither 999 nor 1000.
TEST(ListTakesConferenceTest, InclusionRule) {
  const struct {
    int16_t security_level;
    bool exact;
    int list;
    bool taken;
  } cases[] = {
      // An ordinary conference: its own level up to 999, never list "0".
      {10, false, 9, false},
      {10, false, 10, true},
      {10, false, 999, true},
      {10, false, 1000, false},
      {0, false, 1, true},
      {0, false, 1000, false},
      {-1, false, 1, true},
      {-1, false, 999, true},
      {-1, false, 1000, false},
      {1000, false, 999, false},
      {1000, false, 1000, false},
      {1200, false, 1000, false},
      // An exact-level conference: the one list of its level, 0 being 1000.
      {10, true, 10, true},
      {10, true, 9, false},
      {10, true, 11, false},
      {10, true, 1000, false},
      {999, true, 999, true},
      {0, true, 1000, true},
      {0, true, 1, false},
      {1000, true, 1000, true},
      {1000, true, 999, false},
      {-1, true, 1, false},
      {-1, true, 1000, false},
  };
  for (const auto& c : cases) {
    ConferenceRecord r;
    r.securityLevel = c.security_level;
    r.exactLevel = c.exact;
    EXPECT_EQ(c.taken, ListTakesConference(c.list, r))
        << (c.exact ? "exact " : "ordinary ") << c.security_level << " in list "
        << c.list;
  }
}

// Style 1 is the default here because RowAreas and FooterTotal rely on its line counts and
// columns.
struct MessagePassTest : testing::Test {
  MessagePassTest() {
    t.ctx.mutable_settings().BoardName = "Test Board";
    t.ctx.mutable_settings().SpitfireDir = "C:\\SF\\";
    t.ctx.mutable_settings().MessageListStyle = 1;
    t.ctx.node.TextDir = "C:\\SF\\TEXT\\";
    t.ctx.node.MsgPtrDir = "C:\\SF\\MSGS\\";
    t.disk.AddDirectory("C:\\SF\\TEXT");
    t.disk.AddDirectory("C:\\SF\\MSGS");
  }

  // An area's number is the position of its record, counted from 1; the records themselves carry
  // none. The last field marks an exact-level conference.
  void Conferences(const std::vector<ConferenceFields>& conferences) {
    t.disk.AddFile("C:\\SF\\SFMConf.DAT", ConferenceFileBytes(conferences));
  }
  // The message count goes into the bytes built for the area's pointer file, from which the pass
  // gets the number it prints and adds up.
  void Pointers(int area, int messages) {
    t.disk.AddFile(MessagePointerPath(t.ctx.node.MsgPtrDir, area),
                   PointerFileBytes(messages));
  }
  // Levels add to those already named in the settings, and a level that is not named gets no list.
  void Request(std::initializer_list<int> levels) {
    for (int level : levels) t.ctx.mutable_settings().ListLevels.Name(level);
  }
  std::string Plain(int level) {
    return t.disk.Contents(MessageListPlainPath(t.ctx.node, level));
  }
  std::string Colour(int level) {
    return t.disk.Contents(MessageListColourPath(t.ctx.node, level));
  }
  int PointerOpens(int area) {
    return t.disk.OpenCount(MessagePointerPath(t.ctx.node.MsgPtrDir, area));
  }

  TestContext t;
};

// The area numbers of a style 1 plain list's rows (between the 7 header
// and the 3 footer lines), and its footer's total text.
std::vector<int> RowAreas(const std::string& plain) {
  std::vector<std::string> lines = CrlfLines(plain);
  std::vector<int> areas;
  for (size_t i = 7; i + 3 < lines.size(); ++i)
    areas.push_back(std::stoi(lines[i].substr(1, 4)));
  return areas;
}
std::string FooterTotal(const std::string& plain) {
  std::vector<std::string> lines = CrlfLines(plain);
  if (lines.size() < 2) return "";
  return StripChar('B', ' ', lines[lines.size() - 2].substr(1, 75));
}

TEST_F(MessagePassTest, EachListTakesItsConferencesInFileOrder) {
  Conferences({
      {5, "Main Board", 0, 0},
      {1, "", 0, 0},  // listed like any other
      {10, "Exact Ten", 1, 1},
      {500, "Sysops", 0, 0},  // in no requested list: no pointer file needed
      {0, "Guest", 0, 1},
  });
  Pointers(1, 3);
  Pointers(2, 0);
  Pointers(3, 1234);
  Pointers(5, 2);
  Request({10, 20, 30, kLevelZeroList});

  ASSERT_TRUE(RunMessageAreaPass(t.ctx).ok());

  EXPECT_EQ((std::vector<int>{1, 2, 3}), RowAreas(Plain(10)));
  EXPECT_EQ("Total Messages: 1,237", FooterTotal(Plain(10)));
  EXPECT_EQ((std::vector<int>{1, 2}), RowAreas(Plain(20)));
  EXPECT_EQ("Total Messages: 3", FooterTotal(Plain(20)));
  EXPECT_EQ((std::vector<int>{1, 2}), RowAreas(Plain(30)));
  EXPECT_EQ((std::vector<int>{5}), RowAreas(Plain(kLevelZeroList)));
  EXPECT_EQ("Total Messages: 2", FooterTotal(Plain(kLevelZeroList)));
  // The colour files end with their footer and the closing line.
  EXPECT_EQ("\x1B[0m ", CrlfLines(Colour(20)).back());

  // A pointer file is opened once for all the lists that take its
  // conference (and its length asked for each of them), and never for a
  // conference that no list takes.
  EXPECT_EQ(1, PointerOpens(1));
  EXPECT_EQ(1, PointerOpens(3));
  EXPECT_EQ(1, PointerOpens(5));
  EXPECT_EQ(0, PointerOpens(4));
  // The progress line names the last conference listed.
  EXPECT_EQ(LeftJustify("Message Area: Guest", 60),
            t.screen.TextAt(11, 19, 60));
}

// The one file on the disk is the conference file the test put there. The areas have no pointer
// files, so the pass succeeds only because it never needs them.
TEST_F(MessagePassTest, NoLevelRequestedWritesNothing) {
  Conferences({{5, "Main Board"}, {6, "Other"}});
  ASSERT_TRUE(RunMessageAreaPass(t.ctx).ok());
  EXPECT_EQ(1u, t.disk.FileNames().size());
  EXPECT_EQ(0, PointerOpens(1));
  EXPECT_EQ(0, PointerOpens(2));
}

TEST_F(MessagePassTest, OnlyStylesSixAndSevenHideTheLevel) {
  Conferences({{1, "Main Board"}});
  Pointers(1, 42);
  Request({10, 20});
  for (uint8_t style = 1; style <= kMessageListStyleCount; ++style) {
    t.ctx.mutable_settings().MessageListStyle = style;
    ASSERT_TRUE(RunMessageAreaPass(t.ctx).ok());
    // Same rows and totals: the files differ only where a header shows
    // the level.
    bool shows_level = style <= 5;
    EXPECT_EQ(!shows_level, Plain(10) == Plain(20)) << +style;
    EXPECT_EQ(!shows_level, Colour(10) == Colour(20)) << +style;
  }
}

// The conference file has to be opened before any list is created, or a failed run would wipe the
// lists of the run before.
TEST_F(MessagePassTest, MissingConferenceFileTouchesNoList) {
  Request({10});
  t.disk.AddFile("C:\\SF\\TEXT\\MGlst10.BBS", "last run's list");
  Status s = RunMessageAreaPass(t.ctx);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
  EXPECT_EQ("Error Reseting SFMConf.Dat", s.failure().message);
  EXPECT_EQ("last run's list", Plain(10));
  EXPECT_FALSE(t.disk.HasFile(MessageListColourPath(t.ctx.node, 10)));
}

TEST_F(MessagePassTest, MissingPointerFileStopsAtTheFirstListTakingIt) {
  Conferences({{1, "First"}, {15, "No Pointers"}, {1, "Third"}});
  Pointers(1, 1);
  Pointers(3, 1);
  Request({10, 20});
  Status s = RunMessageAreaPass(t.ctx);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
  EXPECT_EQ(ErrorKind::FileError, s.failure().kind);
  EXPECT_EQ("Error reading SFMSGxx File", s.failure().message);
  // Both lists keep their header and the first row, without a footer.
  for (int level : {10, 20}) {
    EXPECT_EQ(7u + 1u, CrlfLines(Plain(level)).size()) << level;
    EXPECT_EQ(7u + 1u, CrlfLines(Colour(level)).size()) << level;
  }
  EXPECT_EQ(0, PointerOpens(3));
}

TEST_F(MessagePassTest, ShortConferenceFileFailsAfterTheHeaders) {
  t.disk.AddFile("C:\\SF\\SFMConf.DAT", std::string(100, '\0'));
  Request({10});
  Status s = RunMessageAreaPass(t.ctx);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ(100, s.failure().dos_error);
  EXPECT_EQ(7u, CrlfLines(Plain(10)).size());
  EXPECT_EQ(7u, CrlfLines(Colour(10)).size());
}

}  // namespace
}  // namespace vantrel
