#include "fileareas/web_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"

namespace vantrel {
namespace {

TEST(WebEntriesTest, EntryLinesGiveNameSizeDateAndDescription) {
  struct Case {
    std::string line;
    std::string name;
    std::optional<int64_t> size;
    std::string date;
    std::optional<std::string> iso_date;
    std::string description;
  } cases[] = {
      {"ABC.ZIP         1,234  03-01-96  A file", "ABC.ZIP", 1234, "03-01-96",
       "1996-03-01", "A file"},
      // Another tool's columns: the date is the word after the size.
      {"1LINE14B.ZIP   55,475   03-27-92  Door", "1LINE14B.ZIP", 55475,
       "03-27-92", "1992-03-27", "Door"},
      {"Y2K.ZIP            10  12-31-00  Years 00 to 79 are 20xx", "Y2K.ZIP",
       10, "12-31-00", "2000-12-31", "Years 00 to 79 are 20xx"},
      {"BAD.ZIP            10  02-30-96  No such day", "BAD.ZIP", 10,
       "02-30-96", std::nullopt, "No such day"},
      {"LEAP.ZIP           10  02-29-00  2000 is a leap year", "LEAP.ZIP", 10,
       "02-29-00", "2000-02-29", "2000 is a leap year"},
      {"ODD.ZIP            10  1/2/1996  Slashes", "ODD.ZIP", 10, "1/2/1996",
       std::nullopt, "Slashes"},
      {"WIDE.ISO    123,456,789  03-01-96  Wide size", "WIDE.ISO", 123456789,
       "03-01-96", "1996-03-01", "Wide size"},
      {"NOSIZE.TXT  Readme for the area", "NOSIZE.TXT", std::nullopt, "",
       std::nullopt, "Readme for the area"},
      {"JOIN.ZIP           10  03-01-96  one  \x02   two\x02three", "JOIN.ZIP",
       10, "03-01-96", "1996-03-01", "one\ntwo\nthree"},
      {"SHORT.ZIP", "SHORT.ZIP", std::nullopt, "", std::nullopt, ""},
      // A TAB ends the name; a longer name is shown whole.
      {"TAB.ZIP\t\tA tabbed description", "TAB.ZIP", std::nullopt, "",
       std::nullopt, "A tabbed description"},
      {"AmigaFax1_42.lha   502K Fax package", "AmigaFax1_42.lha", std::nullopt,
       "", std::nullopt, "502K Fax package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WebEntry e = ParseWebEntry(c.line);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.size, e.size);
    EXPECT_EQ(c.date, e.date);
    EXPECT_EQ(c.iso_date, e.iso_date);
    EXPECT_EQ(c.description, e.description);
  }
  WebEntry e = ParseWebEntry("A.ZIP              10  03-01-96  first");
  AddContinuation("\x02                                 second", &e);
  AddContinuation("\x02", &e);
  EXPECT_EQ("first\nsecond\n", e.description);
}

TEST(WebEntriesTest, TextIsDecodedAndEscaped) {
  EXPECT_EQ("Caf\xC3\xA9 \xE2\x95\x90 \xC3\x87",
            Cp437WebText("Caf\x82 \xCD \x80"));
  EXPECT_EQ("&lt;a href=&quot;x&quot;&gt; &amp; &#39;s<br>\xC3\xA4",
            Cp437Html("<a href=\"x\"> & 's\n\x84"));
}

TEST(WebEntriesTest, DefaultLevelIsTheSmallestBelow1000OfLine13) {
  struct Case {
    std::string line13;
    int level;
  } cases[] = {{"20 10 100", 10}, {"1000 999", 999}, {"1000", 0}, {"", 0}};
  for (const Case& c : cases) {
    Settings settings;
    ASSERT_TRUE(ParseAreaList(c.line13, &settings.ListLevels)) << c.line13;
    EXPECT_EQ(c.level, DefaultWebLevel(settings)) << c.line13;
  }
}

}  // namespace
}  // namespace vantrel
