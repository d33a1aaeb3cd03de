/*
 * Checks how sixteen lines of configuration text become settings, and which message comes back
 * when a line is wrong. Most tests replace single lines of a known-good file, join them with CR LF
 * and read them from a test disk in a fresh context, so that a difference can only come from the
 * changed lines. Tables of cases pin the values taken, the refusals and the order in which the
 * checks report. Further tests cover line splitting, style clamping and area lists, then disk
 * failures and the status screen.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/faulty_disk.h"
#include "fixtures/test_context.h"
#include "host/screen.h"

namespace vantrel {
namespace {

const char kConfigPath[] = "C:\\VANTREL\\VANTREL.CFG";

// A configuration that passes every check; the tests change single lines.
std::vector<std::string> GoodLines() {
  return {
      "The Board",        // 1
      "Jo Sysop",         // 2
      "Y Y",              // 3
      "C:\\SF",           // 4
      "N",                // 5
      "Y 3",              // 6
      "allfiles.txt",     // 7
      "Z",                // 8
      "Y 2",              // 9
      "Y 1",              // 10
      "Y 1",              // 11
      "Every file here",  // 12
      "",                 // 13
      "",                 // 14
      "",                 // 15
      "N",                // 16
  };
}

std::vector<std::string> WithLine(int number, const std::string& text) {
  std::vector<std::string> lines = GoodLines();
  lines[static_cast<size_t>(number - 1)] = text;
  return lines;
}

struct ReadOutcome {
  Status status;
  Settings settings;
};

ReadOutcome ReadFile(const std::string& content) {
  TestContext t;
  t.disk.AddFile(kConfigPath, content);
  Status status = ReadSettings(t.ctx, kConfigPath);
  return {status, t.ctx.settings()};
}

ReadOutcome Read(const std::vector<std::string>& lines) {
  return ReadFile(Crlf(lines));
}

void ExpectFatal(const Status& status, ErrorKind kind,
                 const std::string& message) {
  // ASSERT_FALSE returns from this helper alone. It keeps failure() from being asked of an ok
  // status, while a caller's loop goes on with its next case.
  ASSERT_FALSE(status.ok()) << "expected: " << message;
  EXPECT_EQ(Failure::Type::kErrorBox, status.failure().type);
  EXPECT_EQ(kind, status.failure().kind);
  EXPECT_EQ(message, status.failure().message);
}

std::vector<int> NamedNumbers(const AreaFlagList& list) {
  std::vector<int> named;
  // The range runs past both ends of what the tests expect to be nameable, 1 to 9998, so a flag
  // wrongly set for 0, 9999 or 10000 would show up. Results come out ascending whatever order the
  // text had.
  for (int n = 0; n <= 10000; ++n)
    if (list.IsNamed(n)) named.push_back(n);
  return named;
}

TEST(ReadSettingsTest, ValuesTakenFromEachLine) {
  using Check = std::function<void(const Settings&)>;
  struct Case {
    int line;
    std::string text;
    Check check;
  } cases[] = {
      {1, "  My Board  ",
       [](const Settings& s) { EXPECT_EQ("My Board", s.BoardName); }},
      {1, std::string(50, 'b'),
       [](const Settings& s) { EXPECT_EQ(std::string(40, 'b'), s.BoardName); }},
      {2, " Jo  Sysop ; the sysop",
       [](const Settings& s) { EXPECT_EQ("Jo  Sysop", s.SysopName); }},
      {3, "Y Y",
       [](const Settings& s) {
         // The flags are read by position, from the first and the third character, in either
         // letter case.
         EXPECT_TRUE(s.VerifyFiles);
         EXPECT_TRUE(s.DropMissingFiles);
       }},
      {3, "y y",
       [](const Settings& s) {
         EXPECT_TRUE(s.VerifyFiles);
         EXPECT_TRUE(s.DropMissingFiles);
       }},
      {3, "N Y",
       [](const Settings& s) {
         EXPECT_FALSE(s.VerifyFiles);
         // The third character is Y here, yet dropping stays off: it takes effect only together
         // with verifying.
         EXPECT_FALSE(s.DropMissingFiles);
       }},
      {3, "YY",
       [](const Settings& s) {
         EXPECT_TRUE(s.VerifyFiles);
         // The second Y counts only as the third character. In "YY" it is the second, and with two
         // blanks between, as in the next case, it is the fourth.
         EXPECT_FALSE(s.DropMissingFiles);
       }},
      {3, "Y  Y",
       [](const Settings& s) {
         EXPECT_TRUE(s.VerifyFiles);
         EXPECT_FALSE(s.DropMissingFiles);
       }},
      {3, "",
       [](const Settings& s) {
         EXPECT_FALSE(s.VerifyFiles);
         EXPECT_FALSE(s.DropMissingFiles);
       }},
      {4, " C:\\SPIT FIRE\\DATA ",
       [](const Settings& s) {
         // Blanks go from inside the path too, and a closing backslash is added when there is
         // none; an empty line thus gives just a backslash.
         EXPECT_EQ("C:\\SPITFIRE\\DATA\\", s.SpitfireDir);
       }},
      {4, "C:\\SF\\",
       [](const Settings& s) { EXPECT_EQ("C:\\SF\\", s.SpitfireDir); }},
      {4, "", [](const Settings& s) { EXPECT_EQ("\\", s.SpitfireDir); }},
      {5, "y", [](const Settings& s) { EXPECT_TRUE(s.ProcessCdRomAreas); }},
      {5, " Y", [](const Settings& s) { EXPECT_FALSE(s.ProcessCdRomAreas); }},
      {6, "N 3",
       [](const Settings& s) {
         EXPECT_FALSE(s.MakeMasterList);
         // The number is stored even when the letter is N, and it is required: a bare "N" on this
         // line is among the refused cases further down.
         EXPECT_EQ(3, s.MasterListArea);
       }},
      {6, "y $1F",
       [](const Settings& s) {
         EXPECT_TRUE(s.MakeMasterList);
         EXPECT_EQ(31, s.MasterListArea);
       }},
      {6, "Y   -2", [](const Settings& s) { EXPECT_EQ(-2, s.MasterListArea); }},
      {6, "Y 32767",
       [](const Settings& s) { EXPECT_EQ(32767, s.MasterListArea); }},
      {7, "allfiles.txt",
       [](const Settings& s) {
         EXPECT_EQ("ALLFILES.TXT", s.MasterListName);
         EXPECT_EQ("ALLFILES.ZIP", s.MasterArchiveName);
       }},
      {7, "MASTERLIST.TEXT",
       [](const Settings& s) {
         // Name and extension are cut to the DOS 8.3 lengths, MASTERLIST to eight letters and TEXT
         // to three; the archive name is then built from the cut name.
         EXPECT_EQ("MASTERLI.TEX", s.MasterListName);
         EXPECT_EQ("MASTERLI.ZIP", s.MasterArchiveName);
       }},
      {7, "files",
       [](const Settings& s) {
         EXPECT_EQ("FILES", s.MasterListName);
         EXPECT_EQ("FILES.ZIP", s.MasterArchiveName);
       }},
      {7, " all files . t x t",
       [](const Settings& s) { EXPECT_EQ("ALLFILES.TXT", s.MasterListName); }},
      {7, "everyfile",
       [](const Settings& s) { EXPECT_EQ("EVERYFIL", s.MasterListName); }},
      {8, "a",
       [](const Settings& s) {
         EXPECT_EQ(ArchiverKind::Arj, s.Archiver);
         EXPECT_EQ("ALLFILES.ARJ", s.MasterArchiveName);
         EXPECT_EQ("", s.ArchiverOptions);
         EXPECT_EQ('a', s.ArchiverLetter);
       }},
      {8, "zip -ex",
       [](const Settings& s) {
         EXPECT_EQ(ArchiverKind::Zip, s.Archiver);
         // What follows the first word is kept with its leading blanks, and one blank is added at
         // the end; with nothing after the word the options stay empty, as in the case above.
         EXPECT_EQ(" -ex ", s.ArchiverOptions);
         EXPECT_EQ('z', s.ArchiverLetter);
       }},
      {8, "  ARJ  -m1  -y ; options",
       [](const Settings& s) {
         EXPECT_EQ("  -m1  -y ", s.ArchiverOptions);
         EXPECT_EQ('A', s.ArchiverLetter);
       }},
      {8, "Z " + std::string(60, 'o'),
       [](const Settings& s) {
         // Forty characters is the limit, the leading blank included: 1 + 39. The closing blank
         // falls to the cut as well.
         EXPECT_EQ(" " + std::string(39, 'o'), s.ArchiverOptions);
       }},
      {9, "N", [](const Settings& s) { EXPECT_FALSE(s.WriteHeaders); }},
      {9, "n whatever",
       [](const Settings& s) { EXPECT_FALSE(s.WriteHeaders); }},
      {9, "y 300",
       [](const Settings& s) {
         EXPECT_TRUE(s.WriteHeaders);
         EXPECT_EQ(44, s.HeaderStyle);
       }},
      {10, "N 3",
       [](const Settings& s) {
         EXPECT_FALSE(s.MakeMessageLists);
         EXPECT_EQ(3, s.MessageListStyle);
       }},
      {10, "Y 258",
       [](const Settings& s) {
         EXPECT_TRUE(s.MakeMessageLists);
         // 258 - 256 = 2. The same rule turns -1 into 255 below, whereas 70000 is refused
         // outright.
         EXPECT_EQ(2, s.MessageListStyle);
       }},
      {10, "Y $1F",
       [](const Settings& s) { EXPECT_EQ(31, s.MessageListStyle); }},
      {10, "Y -1",
       [](const Settings& s) { EXPECT_EQ(255, s.MessageListStyle); }},
      {11, "N 0",
       [](const Settings& s) {
         EXPECT_FALSE(s.MakeFileLists);
         EXPECT_EQ(0, s.FileListStyle);
       }},
      {11, "Y 258",
       [](const Settings& s) {
         EXPECT_TRUE(s.MakeFileLists);
         EXPECT_EQ(2, s.FileListStyle);
       }},
      {12, "  All the files  ; desc",
       [](const Settings& s) {
         EXPECT_EQ("All the files", s.MasterListDescription);
       }},
      {13, "1..5 10 20..22",
       [](const Settings& s) {
         EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 10, 20, 21, 22}),
                   NamedNumbers(s.ListLevels));
       }},
      {14, "7",
       [](const Settings& s) {
         EXPECT_EQ(std::vector<int>{7}, NamedNumbers(s.HeaderSkipAreas));
         EXPECT_TRUE(NamedNumbers(s.MasterSkipAreas).empty());
       }},
      {15, "0..2",
       [](const Settings& s) {
         EXPECT_EQ((std::vector<int>{1, 2}), NamedNumbers(s.MasterSkipAreas));
       }},
      {16, "Y   Hello",
       [](const Settings& s) {
         EXPECT_TRUE(s.ShowHeaderText);
         // Only the one blank after the letter is taken as a separator; the other two belong to
         // the text, which is cut at 70 characters.
         EXPECT_EQ("  Hello", s.HeaderText);
       }},
      {16, "y " + std::string(80, 'h'),
       [](const Settings& s) {
         EXPECT_EQ(std::string(70, 'h'), s.HeaderText);
       }},
      {16, "No header text",
       [](const Settings& s) {
         EXPECT_FALSE(s.ShowHeaderText);
         EXPECT_EQ("", s.HeaderText);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": [" + c.text + "]");
    ReadOutcome out = Read(WithLine(c.line, c.text));
    ASSERT_TRUE(out.status.ok()) << out.status.failure().message;
    c.check(out.settings);
  }
}

TEST(ReadSettingsTest, RejectedLinesReportTheirOwnMessage) {
  const ErrorKind config = ErrorKind::ConfigError;
  struct Case {
    int line;
    std::string text;
    ErrorKind kind;
    std::string message;
  } cases[] = {
      {6, "N", config, "Error in line 6"},
      {6, "Y", config, "Error in line 6"},
      {6, "", config, "Error in line 6"},
      {6, "Y x", config, "Error in line 6"},
      {6, "Y 3x", config, "Error in line 6"},
      {6, "Y $", config, "Error in line 6"},
      {6, "Y $G", config, "Error in line 6"},
      {6, "Y\t3", config, "Error in line 6"},  // a tab is no blank
      {6, "Y 32768", config, "Error in line 6"},
      {6, "Y 99999999999999999999", config, "Error in line 6"},
      {10, "N", config, "Error in line 10"},
      {10, "Y 70000", config, "Error in line 10"},
      {11, "N", config, "Error in line 11"},
      {16, "", config, "Error in Line 16"},
      {16, "Y", config, "Error in Line 16"},
      {16, "Y   ", config, "Error in Line 16"},
      {7, ".x", config, "Error in Line 7"},
      {7, "", config, "Error in Line 7"},
      {7, "   ", config, "Error in Line 7"},
      {8, "x", ErrorKind::CompressionError, "Error in Config Line 8x"},
      {8, "", ErrorKind::CompressionError, "Error in Config Line 8"},
      {8, "  rar  -m ", ErrorKind::CompressionError,
       "Error in Config Line 8rar  -m"},
      {9, "X", config, "Error in Line 9"},
      {9, "Y", config, "Error in Line 9"},
      {9, "Y x", config, "Error in Line 9"},
      {9, "", config, "Error in Line 9"},
      {13, "1,2", config, "Error in lines 13, 14, or 15"},
      {14, "5..1", config, "Error in lines 13, 14, or 15"},
      {15, "1..9999", config, "Error in lines 13, 14, or 15"},
      {13, "1  2", config, "Error in lines 13, 14, or 15"},
      {14, "-3", config, "Error in lines 13, 14, or 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": [" + c.text + "]");
    ExpectFatal(Read(WithLine(c.line, c.text)).status, c.kind, c.message);
  }
}

TEST(ReadSettingsTest, FirstFailingCheckInCheckOrderWins) {
  struct Broken {
    int line;
    std::string text;
    std::string message;
  } in_check_order[] = {
      {13, "1,2", "Error in lines 13, 14, or 15"},
      {6, "Y", "Error in line 6"},
      {10, "Y", "Error in line 10"},
      {11, "Y", "Error in line 11"},
      {16, "", "Error in Line 16"},
      {7, "", "Error in Line 7"},
      {8, "x", "Error in Config Line 8x"},
      {9, "X", "Error in Line 9"},
  };
  // Break all of them, then mend them one by one in check order: each time
  // the first still broken one must be the one reported.
  std::vector<std::string> lines = GoodLines();
  for (const Broken& b : in_check_order)
    lines[static_cast<size_t>(b.line - 1)] = b.text;
  const std::vector<std::string> good = GoodLines();
  for (const Broken& b : in_check_order) {
    SCOPED_TRACE("line " + std::to_string(b.line));
    Status status = Read(lines).status;
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(b.message, status.failure().message);
    lines[static_cast<size_t>(b.line - 1)] =
        good[static_cast<size_t>(b.line - 1)];
  }
  EXPECT_TRUE(Read(lines).status.ok());
}

// Line 7 may not name the archive line 8 makes of it, nor the listing the
// master list is entered in or its backup: any letter case, blanks
// removed.  The check needs line 8's letter, so a bad line 8 is reported
// first; it comes before line 9's checks.
TEST(ReadSettingsTest, MasterListNamedLikeAFileItWouldDestroy) {
  // SFFILES.BBSX is refused because the name is cut to 8.3 before the comparison, which leaves
  // SFFILES.BBS. ALLFILES.ZIP passes with A, since the archive is then ALLFILES.ARJ.
  struct Case {
    std::string line7, line8;
    bool refused;
  } cases[] = {
      {"ALLFILES.ZIP", "Z", true},   {"allfiles.zip", "z -ex", true},
      {"AllFiles.Arj", "A", true},   {"allfiles.arj", "a", true},
      {"SFFILES.BBS", "Z", true},    {"sffiles.bak", "A", true},
      {"sf files . bbs", "a", true}, {"SFFILES.BBSX", "Z", true},
      {"ALLFILES.ZIP", "A", false},  {"ALLFILES.ARJ", "Z", false},
      {"SFFILES.TXT", "Z", false},   {"SFFILES", "Z", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line7 + " / " + c.line8);
    std::vector<std::string> lines = WithLine(7, c.line7);
    lines[7] = c.line8;
    if (c.refused)
      ExpectFatal(Read(lines).status, ErrorKind::ConfigError,
                  "Error in Line 7");
    else
      EXPECT_TRUE(Read(lines).status.ok());
  }
  std::vector<std::string> lines = WithLine(7, "ALLFILES.ZIP");
  lines[7] = "x";
  lines[8] = "X";
  EXPECT_EQ("Error in Config Line 8x", Read(lines).status.failure().message);
  lines[7] = "Z";
  EXPECT_EQ("Error in Line 7", Read(lines).status.failure().message);
}

TEST(ReadSettingsTest, LinesOfTheFile) {
  // The file ends after line 5: the missing lines are empty, and line 6 is
  // the first required value in check order.
  const std::vector<std::string> lines = GoodLines();
  std::vector<std::string> five(lines.begin(), lines.begin() + 5);
  ExpectFatal(Read(five).status, ErrorKind::ConfigError, "Error in line 6");

  // Of a long line only the first 255 characters count; without a ';'
  // among them the value is empty, and the rest does not become a line.
  EXPECT_EQ(
      "",
      Read(WithLine(12, std::string(300, 'd'))).settings.MasterListDescription);
  // Exactly 255 characters already counts as a long line; 254 is the longest that comes through
  // without a ';'.
  EXPECT_EQ(
      "",
      Read(WithLine(12, std::string(255, 'd'))).settings.MasterListDescription);
  EXPECT_EQ(
      std::string(254, 'd'),
      Read(WithLine(12, std::string(254, 'd'))).settings.MasterListDescription);
  EXPECT_EQ("x", Read(WithLine(12, "x;" + std::string(300, 'd')))
                     .settings.MasterListDescription);
  ReadOutcome long_first = Read(WithLine(1, std::string(300, 'b')));
  ASSERT_TRUE(long_first.status.ok());
  EXPECT_EQ("", long_first.settings.BoardName);
  EXPECT_EQ("Jo Sysop", long_first.settings.SysopName);

  // Bare LF and bare CR end lines too; lines past 16 and text after 1Ah
  // are never looked at.
  std::string mixed;
  const char* ends[] = {"\n", "\r", "\r\n"};
  for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + ends[i % 3];
  ReadOutcome out = ReadFile(mixed + "line 17 is ignored\r\n");
  ASSERT_TRUE(out.status.ok()) << out.status.failure().message;
  EXPECT_EQ("Jo Sysop", out.settings.SysopName);
  EXPECT_EQ("Every file here", out.settings.MasterListDescription);
  EXPECT_FALSE(out.settings.ShowHeaderText);

  std::string fifteen =
      Crlf(std::vector<std::string>(lines.begin(), lines.begin() + 15));
  ExpectFatal(ReadFile(fifteen + "\x1AY text\r\n").status,
              ErrorKind::ConfigError, "Error in Line 16");
  // The last line needs no line end.
  std::string joined = Crlf(lines);
  ReadOutcome no_end = ReadFile(joined.substr(0, joined.size() - 3) + "Y T");
  ASSERT_TRUE(no_end.status.ok());
  EXPECT_EQ("T", no_end.settings.HeaderText);
}

// Every byte against the family's count: a family of more styles leaves
// what a family of fewer selects as it was.
TEST(SelectedStyleTest, EachFamilyClampsToItsOwnCount) {
  for (int count : {1, 7, 8, 127}) {
    for (int byte = 0; byte <= 255; ++byte) {
      int expected = 0;
      // 0 and 128 to 255 select style 0; from 1 to 127 the byte is capped at the count. Byte 8
      // gives 7 with a count of 7, and 8 with a count of 8.
      if (byte >= 1 && byte <= 127) expected = byte < count ? byte : count;
      EXPECT_EQ(expected, SelectedStyle(static_cast<uint8_t>(byte), count))
          << "byte " << byte << ", count " << count;
    }
  }
  EXPECT_EQ(7, SelectedStyle(8, 7));
  EXPECT_EQ(8, SelectedStyle(8, 8));
  EXPECT_EQ(0, SelectedStyle(128, 8));
}

TEST(ParseAreaListTest, NumbersAndRanges) {
  // 9999 is accepted alone but names nothing, and is refused as the end of a range. 0 names
  // nothing either, though it may begin a range: 0..3 names 1 to 3. Exactly one blank separates
  // entries; $A and +4 are read as 10 and 4, while negative numbers are refused.
  struct Case {
    std::string text;
    bool ok;
    std::vector<int> named;
  } cases[] = {
      {"", true, {}},
      {"1..5 10 20..22", true, {1, 2, 3, 4, 5, 10, 20, 21, 22}},
      {"9999", true, {}},
      {"0", true, {}},
      {"0..3", true, {1, 2, 3}},
      {"9997..9998 $A +4", true, {4, 10, 9997, 9998}},
      {"3..3", true, {3}},
      {"1,2", false, {}},
      {"5..1", false, {}},
      {"1..9999", false, {}},
      {"1  2", false, {}},
      {"1..", false, {}},
      {"..4", false, {}},
      {"1..2..3", false, {}},
      {"-1", false, {}},
      {"-2..4", false, {}},
      {"40000", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    AreaFlagList list;
    list.Name(77);  // whatever was there before goes
    EXPECT_EQ(c.ok, ParseAreaList(c.text, &list));
    if (c.ok) {
      EXPECT_EQ(c.named, NamedNumbers(list));
    }
  }
}

TEST(ReadSettingsTest, FileThatCannotBeReadOrClosed) {
  TestContext missing;
  ExpectFatal(ReadSettings(missing.ctx, kConfigPath), ErrorKind::ConfigError,
              "Config File Not Found...");

  TestContext directory;
  directory.disk.AddDirectory(kConfigPath);
  ExpectFatal(ReadSettings(directory.ctx, kConfigPath), ErrorKind::ConfigError,
              "Config File Not Found...");

  FaultyTestContext unreadable;
  unreadable.disk.AddFile(kConfigPath, Crlf(GoodLines()));
  unreadable.disk.FailReads(kConfigPath, dos::kAccessDenied);
  Status status = ReadSettings(unreadable.ctx, kConfigPath);
  ASSERT_FALSE(status.ok());
  // A failed read gives no error box: the DOS error and the path are handed on for the caller to
  // report.
  EXPECT_EQ(Failure::Type::kIoError, status.failure().type);
  EXPECT_EQ(dos::kAccessDenied, status.failure().dos_error);
  EXPECT_EQ(kConfigPath, status.failure().path);

  // The close is checked before any value, so a bad line does not hide it.
  FaultyTestContext unclosable;
  unclosable.disk.AddFile(kConfigPath, Crlf(WithLine(6, "")));
  unclosable.disk.FailCloses(kConfigPath, dos::kAccessDenied);
  ExpectFatal(ReadSettings(unclosable.ctx, kConfigPath), ErrorKind::ConfigError,
              "Error Closing Config File");
}

TEST(ReadSettingsTest, StatusScreenBeforeAndAfter) {
  // Before the file is opened the screen is drawn with empty names, also
  // when names were set before; the update switch survives.
  TestContext missing;
  missing.ctx.mutable_settings().BoardName = "Old Board";
  missing.ctx.mutable_settings().UpdateFromCdRom = true;
  ASSERT_FALSE(ReadSettings(missing.ctx, kConfigPath).ok());
  EXPECT_EQ(0xB0, missing.screen.At(1, 1).character);
  // This is the place where the good run below shows the board name; here twenty blanks stand
  // there although "Old Board" was set.
  EXPECT_EQ(std::string(20, ' '), missing.screen.TextAt(11, 16, 20));
  EXPECT_EQ("Sysop:  ", missing.screen.TextAt(11, 17, 8));
  EXPECT_TRUE(missing.ctx.settings().UpdateFromCdRom);
  EXPECT_EQ("", missing.ctx.settings().BoardName);

  TestContext good;
  good.ctx.mutable_settings().UpdateFromCdRom = true;
  good.disk.AddFile(kConfigPath, Crlf(GoodLines()));
  ASSERT_TRUE(ReadSettings(good.ctx, kConfigPath).ok());
  // The tenth character asked for is a blank, which shows that the name ends after its nine.
  EXPECT_EQ("The Board ", good.screen.TextAt(11, 16, 10));
  EXPECT_EQ("Sysop: Jo Sysop ", good.screen.TextAt(11, 17, 16));
  EXPECT_TRUE(good.ctx.settings().UpdateFromCdRom);
  EXPECT_EQ("The Board", good.ctx.settings().BoardName);
}

}  // namespace
}  // namespace vantrel
