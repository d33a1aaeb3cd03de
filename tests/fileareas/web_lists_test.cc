#include "fileareas/web_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fileareas/file_area_types.h"
#include "fixtures/program_run.h"
#include "fixtures/test_context.h"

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
  // The ampersands made by escaping are not escaped again, and a newline turns into a br tag.
  EXPECT_EQ("&lt;a href=&quot;x&quot;&gt; &amp; &#39;s<br>\xC3\xA4",
            Cp437Html("<a href=\"x\"> & 's\n\x84"));
}

TEST(WebEntriesTest, DefaultLevelIsTheSmallestBelow1000OfLine13) {
  struct Case {
    std::string line13;
    // 1000 itself does not count, so "1000" alone gives 0, as an empty line does.
    int level;
  } cases[] = {{"20 10 100", 10}, {"1000 999", 999}, {"1000", 0}, {"", 0}};
  for (const Case& c : cases) {
    Settings settings;
    ASSERT_TRUE(ParseAreaList(c.line13, &settings.ListLevels)) << c.line13;
    EXPECT_EQ(c.level, DefaultWebLevel(settings)) << c.line13;
  }
}

// A listing of awkward lines: entries with and without sizes and dates
// (some of the last two weeks before the test clock's day), long names,
// continuation lines, headers, empty lines and bytes of any kind.
std::string RandomListing(std::mt19937& random, int most_lines = 60) {
  auto bytes = [&](size_t most) {
    std::string text(random() % (most + 1), ' ');
    for (char& c : text) {
      c = static_cast<char>(random() % 256);
      if (c == '\r' || c == '\n' || c == '\x1A') c = '&';
    }
    return text;
  };
  static const char* const kDates[] = {"03-05-96", "02-25-96", "02-20-96",
                                       "12-31-99", "02-30-96", "xx-yy-zz"};
  static const char* const kSizes[] = {"1,234",       "99",  "",
                                       "12345678901", "abc", "0"};
  std::string listing;
  const int lines = static_cast<int>(random() % most_lines);
  for (int i = 0; i < lines; ++i) {
    std::string line;
    switch (random() % 6) {
      case 0:
      case 1:
      case 2: {
        std::string name = "F" + std::to_string(random() % 50) + ".ZIP";
        if (random() % 10 == 0) name += "LONGERNAME";
        name.resize(std::max<size_t>(name.size(), 12), ' ');
        std::string size = kSizes[random() % std::size(kSizes)];
        line = name + std::string(9 - std::min<size_t>(size.size(), 9), ' ') +
               size + "  " + kDates[random() % std::size(kDates)] + "  " +
               bytes(40);
        if (random() % 5 == 0) line += "\x02" + bytes(20);
        break;
      }
      case 3: line = "\x02    " + bytes(30); break;
      case 4: line = random() % 2 ? "" : "  " + bytes(30); break;
      default: line = bytes(70);
    }
    listing += line + "\r\n";
  }
  return listing;
}

// The files the web outputs of `listings` (area 1, 2, ...) come to, and
// the error lines, with every area handed over as the pass hands them.
// Unless `all_shown`, area 2 is one the run only reads, every third area
// is above the level shown, and every fourth has no listing.
std::map<std::string, std::string> WebOutputsOf(
    const std::vector<std::string>& listings, bool helper_threads,
    size_t held_listing_bytes, bool all_shown = false) {
  TestContext t;
  t.ctx.helper_threads = helper_threads;
  Settings& settings = t.ctx.mutable_settings();
  settings.BoardName = "Board \x84 & <Co>";
  // Area 2's listing is only read: its entries of missing files are left
  // out, as its bulletin row leaves them out.
  settings.VerifyFiles = settings.DropMissingFiles = true;
  if (!all_shown) settings.HeaderSkipAreas.Name(2);
  ScratchDirectory out;
  WebLists web({out.path() + "/site", out.path() + "/files.json", 10,
                held_listing_bytes});
  EXPECT_EQ(WebOutputFault::Kind::kNone, web.Prepare(t.ctx).kind);
  for (size_t i = 0; i < listings.size(); ++i) {
    CurrentArea area;
    area.number = static_cast<int>(i + 1);
    area.record.areaName = "Area <" + std::to_string(i + 1) + ">";
    area.record.securityLevel =
        static_cast<int16_t>(i % 3 == 2 && !all_shown ? 50 : 0);
    area.listingDir = "C:\\A" + std::to_string(i + 1) + "\\";
    area.listingName = "SFFILES.BBS";
    area.record.fileDirectory = area.listingDir;
    t.disk.AddDirectory(area.listingDir);
    t.disk.AddFile(area.listingDir + "F1.ZIP", "x");
    if (i % 4 != 3 || all_shown)
      t.disk.AddFile(area.listingDir + "SFFILES.BBS", listings[i]);
    web.AddArea(t.ctx, area);
  }
  web.Finish(t.ctx);
  std::map<std::string, std::string> files;
  for (const std::string& entry : TreeListing(out.path())) {
    const std::string name = entry.substr(0, entry.rfind(' '));
    files[name] = ReadWholeFile(out.path() + "/" + name);
  }
  files["(errors)"] = t.err.str();
  return files;
}

// The helper thread changes no byte: with it, without it, and with every
// listing read from its file on the pass's thread, the site and the
// document come out the same, whatever the listings hold.
TEST(WebListsTest, TheHelperThreadChangesNoByte) {
  std::mt19937 random(19960305);
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> listings(1 + random() % 6);
    // Now and then areas long enough that the newest entries are more
    // than the index shows, in an area and over the areas.
    for (std::string& listing : listings)
      listing = RandomListing(random, round % 10 == 0 ? 1200 : 60);
    const auto alone = WebOutputsOf(listings, false, 8 << 20);
    ASSERT_EQ(alone, WebOutputsOf(listings, true, 8 << 20)) << round;
    ASSERT_EQ(alone, WebOutputsOf(listings, true, 1)) << round;
    ASSERT_NE(std::string::npos, alone.at("files.json").find("\"areas\""));
  }
}

// The index's new entries are the hundred newest of the last two weeks
// over all areas, newest first and in board order within a day, however
// many of them one area holds: held against a list made here.
TEST(WebListsTest, IndexShowsTheNewestHundredOfTheBoard) {
  std::mt19937 random(19960214);
  // Today (the test clock's day), two days before it and the fourteenth,
  // then a day too old and one still to come: the hundred newest part
  // within a day of one area.
  const std::vector<std::string> dates = {"03-05-96", "03-04-96", "02-20-96",
                                          "02-19-96", "03-06-96"};
  for (const size_t entries : {30u, 150u, 450u}) {
    SCOPED_TRACE(entries);
    std::vector<std::string> listings(3);
    std::vector<std::pair<std::string, std::string>> shown;  // date, name
    for (size_t area = 0; area < listings.size(); ++area)
      for (size_t i = 0; i < entries; ++i) {
        const std::string& date = dates[random() % dates.size()];
        std::string name = std::to_string(i);
        name = "A" + std::to_string(area + 1) + "F" +
               std::string(4 - name.size(), '0') + name + ".ZIP";
        listings[area] += name + "        10  " + date + "  x\r\n";
        if (date != "02-19-96" && date != "03-06-96")
          shown.emplace_back(date.substr(6) + date.substr(0, 5), name);
      }
    std::stable_sort(
        shown.begin(), shown.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    if (shown.size() > 100) shown.resize(100);
    for (const bool helper_threads : {false, true}) {
      const std::string index =
          WebOutputsOf(listings, helper_threads, 8 << 20, /*all_shown=*/true)
              .at("site/index.html");
      std::vector<std::string> names;
      const size_t from = index.find("New in the last two weeks");
      ASSERT_NE(std::string::npos, from);
      for (size_t at = index.find("<td class=\"f\">", from);
           at != std::string::npos;
           at = index.find("<td class=\"f\">", at + 1)) {
        const size_t begin = at + std::strlen("<td class=\"f\">");
        names.push_back(index.substr(begin, index.find('<', begin) - begin));
      }
      ASSERT_EQ(shown.size(), names.size());
      for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].second, names[i]) << i;
    }
  }
}

}  // namespace
}  // namespace vantrel
