/*
 * Checks how each line of a file listing is judged when an area is rewritten. A test builds a plan
 * and hands DecideLine a line with a ready-made lookup answer, so no disk is involved; the
 * LineState passed along carries what one line means for the next, which makes the order of the
 * calls part of each case. NeedsFileCheck is tested for the lines that call for a lookup at all.
 * OwnOldHeader is tested against headers freshly generated by AreaHeaderText, so the expectations
 * follow the style table instead of copying it.
 */
#include "fileareas/line_fate.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "fileareas/listing_header_styles.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

using Kind = LineFateKind;
using Why = RemovedBecause;

// The strictest plan: header filter, lookup and dropping of missing files are all on, and tests
// switch off what they don't want. Joining is not set here, so a test that depends on it sets
// joins_continuations itself. The two master names are what makes "allfiles.txt" left out and
// "ALLFILES.ZIP" need no lookup.
AreaPlan RewrittenPlan() {
  AreaPlan plan;
  plan.selected = plan.rewritten = plan.looks_up_files = true;
  plan.filters_header = plan.drops_missing_files = true;
  plan.master_list_name = "ALLFILES.TXT";
  plan.master_archive_name = "ALLFILES.ZIP";
  return plan;
}

ListedFile Found(int64_t size, bool long_name = false) {
  ListedFile file;
  file.exists = true;
  file.size = size;
  file.long_name = long_name;
  return file;
}

// Relies on the defaults of ListedFile meaning that no file was found. It also serves as a filler
// for lines whose fate doesn't depend on a lookup, such as banners and 02h lines.
const ListedFile kMissing;

// A line in the board's layout: the name in columns 1 to 12, the size
// right-justified in 13 to 21, two blanks and the rest.
std::string Line(std::string name, std::string size, std::string rest) {
  // Pads a short name and cuts a long one. The size must have at most nine characters, because the
  // unsigned subtraction below would wrap. For FOO.ZIP and "0,005" this gives 7 + 5 blanks, 4
  // blanks + 5, then two blanks: 23 bytes, so the rest starts in column 24. With an empty rest the
  // two blanks remain at the end.
  name.resize(12, ' ');
  return name + std::string(9 - size.size(), ' ') + size + "  " + rest;
}

// One line of a case: what the lookup answers and what becomes of it.
struct Step {
  std::string line;
  ListedFile file;
  Kind kind;
  // Left empty, it is not compared, except for kJoined.
  std::string text = {};           // the new line or the joined part
  Why why = Why::kNotAnEntryLine;  // for kRemoved
  // Compared only for kRemoved; the blank and empty lines in the table are the ones expected to be
  // removed with this false.
  bool listed = true;
};

// The lines of each case go through the decision in turn, so that what a
// line leaves for the next one is tested too.
TEST(LineFateTest, EachLinesFate) {
  struct Case {
    const char* name;
    bool join;
    // Order matters, since a step's outcome can depend on the steps before it. In the case about
    // lines kept as they stand, "NOFILE.ZIP    O" ends in column 15, inside the size columns, so
    // the indented line after it is removed; the longer line reaches column 30, and the next one
    // is joined.
    std::vector<Step> steps;
  } cases[] = {
      {"board layout: size refreshed, the rest from column 24",
       false,
       {{Line("foo.zip", "1,234", "03-01-96  Desc"), Found(5), Kind::kRebuilt,
         Line("FOO.ZIP", "0,005", "03-01-96  Desc")},
        {Line("BAR.ZIP", "N/A", "03-01-96  Stand-in"), Found(1024),
         Kind::kRebuilt, Line("BAR.ZIP", "1,024", "03-01-96  Stand-in")},
        {Line("BAZ.ZIP", "-", ""), Found(1024), Kind::kRebuilt,
         Line("BAZ.ZIP", "1,024", "")},
        {"BAZ.ZIP", Found(7), Kind::kRebuilt, Line("BAZ.ZIP", "0,007", "")}}},
      {"other layouts are re-laid out, keeping every byte",
       false,
       {{"386.doc      80386 processor manual (Russian)", Found(229140),
         Kind::kRelaidOut,
         Line("386.DOC", "229,140", "80386 processor manual (Russian)")},
        {"2all.zip  12/15/2010 06:34 PM  11258 Bytes", Found(11258),
         Kind::kRelaidOut,
         Line("2ALL.ZIP", "11,258", "12/15/2010 06:34 PM  11258 Bytes")},
        {"FOO.ZIP      01-15-96  A description", Found(3), Kind::kRelaidOut,
         Line("FOO.ZIP", "0,003", "01-15-96  A description")},
        {"FOO.ZIP\tA description", Found(10), Kind::kRelaidOut,
         Line("FOO.ZIP", "0,010", "A description")},
        // "O" would become the column-24 mark: it starts a column later.
        {"FOO.ZIP Our tool", Found(1), Kind::kRelaidOut,
         Line("FOO.ZIP", "0,001", " Our tool")},
        {"VERYLONGNAME1.ZIP  x", Found(2), Kind::kRelaidOut,
         Line("VERYLONGNAME", "0,002", "1.ZIP  x")}}},
      {"a long name whose file is there is kept as it stands",
       false,
       {{"AmigaFax1_42.lha   502K Fax package", Found(502, true),
         Kind::kKeptLongName}}},
      {"a missing entry goes with its 02h lines",
       false,
       {{Line("GONE.ZIP", "0,001", "x"), kMissing, Kind::kRemoved, "",
         Why::kFileMissing},
        {"\x02more", kMissing, Kind::kRemoved, "", Why::kContinuationOfDropped},
        {Line("HERE.ZIP", "0,009", "x"), Found(1), Kind::kRebuilt,
         Line("HERE.ZIP", "0,001", "x")},
        {"\x02more", kMissing, Kind::kKept}}},
      {"an 02h line after a removed line has its own reason",
       false,
       {{"*** Banner ***", kMissing, Kind::kRemoved},
        {"\x02stray", kMissing, Kind::kRemoved, "", Why::kAfterRemovedLine},
        {"\"DOORKIT.ZIP\" Door kit", kMissing, Kind::kRemoved},
        {"   ", kMissing, Kind::kRemoved, "", Why::kNotAnEntryLine, false},
        {"", kMissing, Kind::kRemoved, "", Why::kNotAnEntryLine, false}}},
      {"O in column 15 or 24 keeps a line without a check",
       false,
       {{"NOFILE.ZIP    O  x", kMissing, Kind::kKept},
        {Line("NOFILE.ZIP", "1", "Offline"), kMissing, Kind::kKept}}},
      {"the master list's own entries are left out",
       true,
       {{Line("allfiles.txt", "1", "x"), kMissing, Kind::kLeftOut},
        {"    joined to it", kMissing, Kind::kRemoved, "",
         Why::kContinuationOfDropped}}},
      {"without the option indented lines are removed",
       false,
       {{Line("FOO.ZIP", "0,001", "x"), Found(1), Kind::kRebuilt,
         Line("FOO.ZIP", "0,001", "x")},
        {"    more text", kMissing, Kind::kRemoved}}},
      {"with the option they are joined onto a kept entry",
       true,
       {{Line("FOO.ZIP", "0,001", "x"), Found(1), Kind::kRebuilt,
         Line("FOO.ZIP", "0,001", "x")},
        {"    more text", kMissing, Kind::kJoined, "more text"},
        {"\t\t  | piped text", kMissing, Kind::kJoined, "piped text"},
        {"   |", kMissing, Kind::kJoined, ""},
        // A blank line ends the run.
        {"  ", kMissing, Kind::kRemoved, "", Why::kNotAnEntryLine, false},
        {"    not joined", kMissing, Kind::kRemoved}}},
      {"a line kept as it stands takes joined lines only past its size",
       true,
       {{"NOFILE.ZIP    O", kMissing, Kind::kKept},
        {"    not joined", kMissing, Kind::kRemoved},
        {"NOFILE.ZIP    O  kept as it is", kMissing, Kind::kKept},
        {"    joined", kMissing, Kind::kJoined, "joined"}}},
      {"joined lines go with a missing entry, and an 02h line ends them",
       true,
       {{Line("GONE.ZIP", "1", "x"), kMissing, Kind::kRemoved, "",
         Why::kFileMissing},
        {"    its text", kMissing, Kind::kRemoved, "",
         Why::kContinuationOfDropped},
        {"\x02more", kMissing, Kind::kRemoved, "", Why::kContinuationOfDropped},
        {"    after the 02h line", kMissing, Kind::kRemoved}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPlan plan = RewrittenPlan();
    plan.joins_continuations = c.join;
    // One state for the whole case, fresh for the next, so that no entry or dropped line of one
    // case affects another.
    LineState state;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.line);
      LineFate fate = DecideLine(step.line, plan, step.file, false, &state);
      // The casts make a failure print plain numbers.
      EXPECT_EQ(static_cast<int>(step.kind), static_cast<int>(fate.kind));
      if (step.kind == Kind::kRemoved) {
        EXPECT_EQ(static_cast<int>(step.why), static_cast<int>(fate.why));
        EXPECT_EQ(step.listed, fate.listed);
      } else if (!step.text.empty() || step.kind == Kind::kJoined) {
        // An empty text is a real expectation for kJoined: "   |" joins nothing but its empty
        // remainder.
        EXPECT_EQ(step.text, fate.text);
      }
    }
  }
}

// Without the header filter an indented line is joined only where the
// file check would drop it; one kept anyway stays as it is, so that the
// next night, with the blank line before it gone, does not join it.
TEST(LineFateTest, JoinsOnlyWhatWouldBeRemoved) {
  struct Case {
    // Without the header filter, lookup and dropping must both be on before the indented line
    // counts as one that would be removed; either alone leaves it kept.
    bool filters_header, looks_up_files, drops_missing_files;
    Kind kind;
  } cases[] = {
      {true, false, false, Kind::kJoined},
      {false, true, true, Kind::kJoined},
      {false, true, false, Kind::kKept},
      {false, false, true, Kind::kKept},
  };
  for (const Case& c : cases) {
    AreaPlan plan = RewrittenPlan();
    plan.joins_continuations = true;
    plan.filters_header = c.filters_header;
    plan.looks_up_files = c.looks_up_files;
    plan.drops_missing_files = c.drops_missing_files;
    LineState state;
    // Run only for its effect on the state: the indented line below needs an entry before it to be
    // joined onto.
    DecideLine(Line("FOO.ZIP", "0,001", "x"), plan, Found(1), false, &state);
    EXPECT_EQ(static_cast<int>(c.kind),
              static_cast<int>(
                  DecideLine("   more", plan, kMissing, false, &state).kind))
        << c.filters_header << c.looks_up_files << c.drops_missing_files;
  }
}

TEST(LineFateTest, OnlyTheFileCheckAsksTheDisk) {
  AreaPlan plan = RewrittenPlan();
  LineState state;
  EXPECT_TRUE(NeedsFileCheck(plan, "FOO.ZIP  1", state));
  // The header filter settles this line by its leading blank, the next by its 02h byte, the third
  // by the "O" in column 15 and the last by the master archive's name, so none needs the disk.
  EXPECT_FALSE(NeedsFileCheck(plan, " banner", state));
  EXPECT_FALSE(NeedsFileCheck(plan, "\x02more", state));
  EXPECT_FALSE(NeedsFileCheck(plan, "FOO.ZIP       O", state));
  EXPECT_FALSE(NeedsFileCheck(plan, "ALLFILES.ZIP  1", state));
  plan.looks_up_files = false;
  EXPECT_FALSE(NeedsFileCheck(plan, "FOO.ZIP  1", state));
  // A listing only read passes its lines on as they are.
  plan.rewritten = false;
  // The header filter is still on in this plan, yet the banner is passed on: a listing that isn't
  // rewritten takes precedence over it.
  EXPECT_EQ(static_cast<int>(Kind::kPassedOn),
            static_cast<int>(
                DecideLine(" banner", plan, kMissing, false, &state).kind));
}

// The lines of every style's header, with and without the header text,
// and whatever its fields hold, are the old header; other runs of lines
// before the first entry are not.
TEST(LineFateTest, OwnOldHeaderOfEveryStyle) {
  for (int style = 1; style <= kListingHeaderStyleCount; ++style) {
    for (bool text : {false, true}) {
      for (const char* board : {"A", "The Very Long Name Of A Board Here"}) {
        SCOPED_TRACE(std::to_string(style) + (text ? " with text " : " ") +
                     board);
        Settings settings;
        settings.HeaderStyle = static_cast<uint8_t>(style);
        settings.ShowHeaderText = text;
        settings.HeaderText = "Welcome";
        settings.BoardName = board;
        CurrentArea area;
        // The number and the totals are long on purpose, as wide values can stretch a header line
        // beyond its usual width and it must still be recognised.
        area.number = 12345;
        area.record.areaName = "Uploads";
        ListingCounts counts;
        counts.fileCount = 99999;
        counts.byteTotal = 1234567890123;
        std::vector<std::string> header =
            EndedCrlfLines(AreaHeaderText(settings, area, counts));
        // Stops before the iterator arithmetic below, which needs at least one line.
        ASSERT_FALSE(header.empty());
        // Every generated header, the text line included, has to fit within this bound.
        EXPECT_LE(header.size(), LongestOwnHeader());
        EXPECT_TRUE(OwnOldHeader(header));
        header.insert(header.begin() + 1, "");
        EXPECT_TRUE(OwnOldHeader(header)) << "an empty line aside";
        // Takes the empty line out again, so the two checks below start from the exact header and
        // differ from it by one line only.
        header.erase(header.begin() + 1);
        std::vector<std::string> cut(header.begin(), header.end() - 1);
        EXPECT_FALSE(OwnOldHeader(cut)) << "not whole";
        header.push_back(" A banner of another board");
        EXPECT_FALSE(OwnOldHeader(header)) << "a line more";
      }
    }
  }
  // A title with a rule under it resembles a header but matches no style, and blank lines alone
  // don't make one either.
  EXPECT_FALSE(OwnOldHeader({" Aminet Amiga CDROM", " ----------"}));
  EXPECT_FALSE(OwnOldHeader({"", "  "}));
}

}  // namespace
}  // namespace vantrel
