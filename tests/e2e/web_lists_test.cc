// The real binary writing the board's file areas as a static site
// (--html) and a JSON document (--json) for the areas a level sees, and
// the checks it makes on both before the board is touched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Today as the program writes it in a listing, MM-DD-YY, local time.
std::string TodayInListing() {
  std::time_t now = std::time(nullptr);
  // The local calendar day is used here and in TodayIso, so both spell the same day. localtime_r
  // fills this function's own struct instead of a shared static one. The eight characters and
  // their terminator fit easily in the 16-byte buffer.
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

// The same day in the JSON document's form, YYYY-MM-DD. The first test compares it with the
// document's own date and with the isoDate of the entry that is listed as new today.
std::string TodayIso() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Five areas: one full of awkward text at level 0, one above level 10, one
// for all levels above it, an empty one and one for level 0 exactly.
// Headers are written, so the listings are rewritten (but for area 3's,
// which the run does not process, so that no bulletin shows it; nor does
// one show the empty area 4); files are not checked, so the entries stay
// as listed.
BoardDescription WebBoard() {
  BoardDescription board;
  board.config_lines = {
      "Web \x84 Board", "Test Sysop", "N",   "C:\\SF\\", "N",   "N 0",
      "ALLFILES.TXT",   "Z",          "Y 1", "N 1",      "N 1", "",
      "20 10 1000",     "3",          "",    "N"};
  board.node.text_dir = "C:\\SF\\TEXT\\";
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  // An area's number is its place here plus one, and the expected lists below rely on this order.
  // "C\x80" and "FE.ZIP" are separate literals because F and E are hex digits and would otherwise
  // be read as part of the escape. The first area mixes characters HTML must escape, a
  // continuation line, two dates that are no dates, an inner 02h and an entry dated today.
  board.areas = {
      Area("Caf\x82 & <Tools>", "C:\\FILES\\TOOLS\\",
           {Entry("C\x80"
                  "FE.ZIP",
                  "1,234", "03-01-96  Caf\x82 <b> & \"quoted\" 'x'"),
            "\x02                                 second line \x84",
            Entry("BADDATE.TXT", "99", "13-45-96  A month that is not"),
            Entry("NODATE.TXT", "5", "xx-yy-zz  No date at all"),
            Entry("MULTI.ZIP", "10", "03-02-96  one\x02two"),
            Entry("NEW.ZIP", "77", TodayInListing() + "  Brand new")}),
      Area("Above", "C:\\FILES\\ABOVE\\",
           {Entry("HIGH.ZIP", "1", "01-01-00  For level 50")}),
      Area("Everyone", "C:\\FILES\\ALL\\",
           {"  an old header line the run leaves alone",
            Entry("ALL.ZIP", "2,000", "12-31-99  For all")}),
      Area("Empty", "C:\\FILES\\EMPTY\\"),
      Area("Level zero", "C:\\FILES\\ZERO\\",
           {Entry("ZERO.ZIP", "3", "06-15-79  Only list 0")}),
  };
  // Index 1 is area 2: hidden from a run at level 10 and shown at level 50.
  board.areas[1].level = 50;
  // Together these two settings make area 3 visible at both 10 and 50, but not at 1000.
  board.areas[2].level = 999;
  board.areas[2].all_levels = true;
  // The exact match keeps area 5 out of the lists for 10 and 50; it appears only in the run with
  // --level=1000.
  board.areas[4].exact_level = true;
  return board;
}

// The file names of a listing's entry lines (the header's lines begin
// with a blank or a frame byte, continuation lines with 02h).
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  for (const std::string& line : TextLines(listing)) {
    // The cast matters where char is signed: a frame byte such as C9h would then be negative and
    // never reach B0h. The test for an empty line comes first so that line[0] is always a real
    // character.
    if (line.empty() || line[0] == ' ' || line[0] == '\x02' ||
        static_cast<unsigned char>(line[0]) >= 0xB0)
      continue;
    // A name takes at most the first 12 columns and ends at the first blank. "NEW.ZIP" followed by
    // padding gives "NEW.ZIP"; a name filling all 12 has no blank, find returns npos and the whole
    // head is kept.
    std::string head = line.substr(0, 12);
    names.push_back(head.substr(0, head.find(' ')));
  }
  return names;
}

// Converts only byte 80h, the one non-ASCII byte in this board's file names, to C3 87; everything
// else is copied as it is. A name with another high byte would need its own mapping here before it
// could be compared with the JSON.
std::string Utf8Of(const std::string& cp437_name) {
  std::string out;
  for (char c : cp437_name)
    out += c == '\x80' ? std::string("\xC3\x87") : std::string(1, c);
  return out;
}

TEST(WebListsTest, ShowTheAreasOfTheLevelAsTheListingsStand) {
  struct Case {
    std::vector<std::string> level_words;
    int level;
    std::vector<int> areas;
  } cases[] = {
      {{}, 10, {1}},  // the smallest level of line 13
      {{"--level", "50"}, 50, {1, 2}},
      {{"--level=1000"}, 1000, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    BuiltBoard board(WebBoard());
    ASSERT_TRUE(board.built()) << board.error();
    ScratchDirectory out;
    const std::string site = out.path() + "/site";
    const std::string json_path = out.path() + "/files.json";
    // A page of an area no longer shown goes; other files stay.
    fs::create_directories(site);
    std::ofstream(site + "/area-77.html") << "old";
    std::ofstream(site + "/notes.txt") << "mine";
    std::vector<std::string> words = {"--html", site, "--json", json_path};
    words.insert(words.end(), c.level_words.begin(), c.level_words.end());
    words.push_back(board.Arguments()[0]);
    ProgramOutput run =
        RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
    ASSERT_EQ(0, run.exit_code) << run.err;

    nlohmann::json doc = nlohmann::json::parse(ReadWholeFile(json_path));
    EXPECT_EQ("Web \xC3\xA4 Board", doc["board"]);
    EXPECT_EQ(TodayIso(), doc["date"]);
    EXPECT_EQ(c.level, doc["level"]);
    std::vector<int> shown;
    for (const nlohmann::json& area : doc["areas"]) {
      int number = area["number"];
      shown.push_back(number);
      const FileAreaDescription& d =
          board.description().areas[static_cast<size_t>(number - 1)];
      // The entries are the listing's as the run left it.
      std::vector<std::string> names;
      int64_t bytes = 0;
      for (const nlohmann::json& e : area["entries"]) {
        names.push_back(e["name"]);
        if (!e["size"].is_null()) bytes += e["size"].get<int64_t>();
      }
      std::vector<std::string> listed =
          ListedNames(board.Read(d.directory + "SFFILES.BBS"));
      for (std::string& name : listed) name = Utf8Of(name);
      EXPECT_EQ(listed, names) << number;
      EXPECT_EQ(static_cast<int64_t>(names.size()), area["files"]);
      EXPECT_EQ(bytes, area["bytes"]);
      EXPECT_TRUE(
          fs::exists(site + "/area-" + std::to_string(number) + ".html"));
    }
    EXPECT_EQ(c.areas, shown);
    EXPECT_FALSE(fs::exists(site + "/area-77.html"));
    EXPECT_FALSE(fs::exists(site + "/area-2.html") && c.level == 10);
    EXPECT_EQ("mine", ReadWholeFile(site + "/notes.txt"));
    EXPECT_EQ(2u + shown.size(), TreeListing(site).size());  // no leftovers

    if (c.level != 10) continue;
    const nlohmann::json& tools = doc["areas"][0];
    EXPECT_EQ("Caf\xC3\xA9 & <Tools>", tools["name"]);
    struct Expected {
      const char* name;
      nlohmann::json size;
      std::string date;
      nlohmann::json iso_date;
      std::string description;
    } expected[] = {
        {"C\xC3\x87"
         "FE.ZIP",
         1234, "03-01-96", "1996-03-01",
         "Caf\xC3\xA9 <b> & \"quoted\" 'x'\nsecond line \xC3\xA4"},
        {"BADDATE.TXT", 99, "13-45-96", nullptr, "A month that is not"},
        {"NODATE.TXT", 5, "xx-yy-zz", nullptr, "No date at all"},
        {"MULTI.ZIP", 10, "03-02-96", "1996-03-02", "one\ntwo"},
        {"NEW.ZIP", 77, TodayInListing(), TodayIso(), "Brand new"},
    };
    ASSERT_EQ(std::size(expected), tools["entries"].size());
    for (size_t i = 0; i < std::size(expected); ++i) {
      const nlohmann::json& e = tools["entries"][i];
      EXPECT_EQ(expected[i].name, e["name"]) << i;
      EXPECT_EQ(expected[i].size, e["size"]) << i;
      EXPECT_EQ(expected[i].date, e["date"]) << i;
      EXPECT_EQ(expected[i].iso_date, e["isoDate"]) << i;
      EXPECT_EQ(expected[i].description, e["description"]) << i;
    }

    const std::string page = ReadWholeFile(site + "/area-1.html");
    EXPECT_NE(std::string::npos,
              page.find("Caf\xC3\xA9 &lt;b&gt; &amp; &quot;quoted&quot; "
                        "&#39;x&#39;<br>second line \xC3\xA4"))
        << page;
    EXPECT_NE(std::string::npos, page.find("C\xC3\x87"
                                           "FE.ZIP"));
    EXPECT_EQ(std::string::npos, page.find("<script"));
    const std::string index = ReadWholeFile(site + "/index.html");
    EXPECT_NE(std::string::npos,
              index.find("<a href=\"area-1.html\">Caf\xC3\xA9 &amp; "
                         "&lt;Tools&gt;</a>"));
    // The newest entries: only the one dated today.
    EXPECT_EQ(1u, Occurrences(index, "<td class=\"f\">"));
    EXPECT_NE(std::string::npos, index.find("NEW.ZIP"));
    EXPECT_EQ(std::string::npos, index.find("http"));
  }
}

// Every case must end with one line on standard error, the expected exit code and a board tree
// equal to the one read before the run. Because nothing may change, the cases can share their
// boards.
TEST(WebListsTest, RefuseOutputsInTheBoardOrUnwritableBeforeTouchingIt) {
  BoardDescription description = WebBoard();
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  const std::string cfg = board.Arguments()[0];
  ScratchDirectory out;
  std::ofstream(out.path() + "/plain") << "a file";
  // A path below a regular file fails with "Not a directory" for any user, root included, which a
  // directory without write permission would not.
  const std::string blocked = out.path() + "/plain/sub";
  BoardDescription no_level = WebBoard();
  SetLine(&no_level, 13, "1000");
  BuiltBoard board_without_level(no_level);
  ASSERT_TRUE(board_without_level.built());
  struct Case {
    const BuiltBoard* board;
    std::vector<std::string> words;
    int exit_code;
    std::string message;
  } cases[] = {
      {&board,
       {"--html", board.root() + "/SF/TEXT/web", cfg},
       64,
       "lies in the board directory"},
      {&board,
       {"--json", board.root() + "/FILES/TOOLS/x.json", cfg},
       64,
       "lies in the board directory"},
      {&board_without_level,
       {"--json", out.path() + "/x.json", board_without_level.Arguments()[0]},
       64,
       "--level is needed"},
      {&board,
       {"--html", blocked, cfg},
       1,
       "cannot write the site into " + blocked + ": Not a directory"},
      {&board,
       {"--json", blocked + "/x.json", cfg},
       1,
       "cannot write " + blocked + "/x.json: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const BoardTree before = ReadBoardTree(c.board->root());
    ProgramOutput run = RunProgram(VANTREL_BINARY, c.words,
                                   c.board->Environment(), c.board->root());
    EXPECT_EQ(c.exit_code, run.exit_code);
    // Position 0 means the message starts with the program's name; the single newline checked
    // below means nothing else was printed.
    EXPECT_EQ(0u, run.err.find("vantrel: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;
    EXPECT_TRUE(SameTree(before, ReadBoardTree(c.board->root())));
  }
}

// Here the output paths pass the checks made at the start and the space runs out while writing,
// hence 101 instead of the 1 expected for an unwritable path.
TEST(WebListsTest, AFullDiskLaterIsOneLineAndExitCode101) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  BoardDescription description = WebBoard();
  std::vector<std::string>& lines = description.areas[0].listing_lines;
  // The 35-character description alone makes 3000 x 35 = 105,000 bytes, more than the 65,536 of
  // the small file system, so neither the JSON document nor the page of area 1 can fit.
  for (int i = 0; i < 3000; ++i)
    lines.push_back(Entry("F" + std::to_string(i) + ".ZIP", "100",
                          "01-01-96  A file among many, to fill the page"));
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  ScratchDirectory out;
  // Declared after out, so it is destroyed before the directory that holds its mount point.
  SmallFileSystem small(out.path() + "/small", "64k");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs";
  const std::string json_path = out.path() + "/small/files.json";
  const std::string site = out.path() + "/small/site";
  struct Case {
    std::vector<std::string> words;
    std::string failed;  // the file the one line names
  } cases[] = {
      {{"--json", json_path}, json_path},
      {{"--html", site}, site + "/area-1.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed);
    std::vector<std::string> words = c.words;
    words.push_back(board.Arguments()[0]);
    ProgramOutput run =
        RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
    EXPECT_EQ(101, run.exit_code);
    EXPECT_EQ(
        "vantrel: cannot write " + c.failed + ": No space left on device\n",
        run.err);
    // The run went on to the end: the last listing has its header.
    EXPECT_NE(std::string::npos,
              board.Read("C:\\FILES\\ZERO\\SFFILES.BBS").find(kCredit));
    // Nothing half-written is left.
    for (const std::string& file : TreeListing(out.path() + "/small"))
      EXPECT_EQ(std::string::npos, file.find("vantrel-new")) << file;
    // The output must not appear under its final name either, so a reader never finds a truncated
    // document or page there.
    EXPECT_FALSE(fs::exists(json_path));
    EXPECT_FALSE(fs::exists(site + "/area-1.html"));
  }
}

// The site and the JSON show the areas the file-area bulletin shows: not
// an area without a listing, on a drive without a host directory, in a
// missing directory, with a protected listing or an empty one.  Area 7
// is only read (its header is skipped, the master list reads it), and the
// entry of its missing file is left out of it, as from its bulletin row.
TEST(WebListsTest, ShowTheAreasTheBulletinShows) {
  BoardDescription description = BoardWithConfig(
      {"Broken Board", "Sysop", "Y Y", "C:\\SF\\", "N", "Y 1", "ALLFILES.TXT",
       "Z", "Y 1", "N 1", "Y 1", "", "10", "7", "", "N"});
  const std::vector<std::string> good = {
      Entry("GOOD.ZIP", "4", "03-01-96  A file")};
  description.areas = {
      Area("Good Area", "C:\\FILES\\GOOD\\", good),
      Area("No Listing", "C:\\FILES\\NOLIST\\"),
      Area("Unmapped Drive", "Q:\\FILES\\", good),
      Area("Missing Directory", "C:\\NOWHERE\\", good),
      Area("Protected Listing", "C:\\FILES\\PROT\\", good),
      Area("Empty Listing", "C:\\FILES\\EMPTY\\"),
      Area("Read Only", "C:\\FILES\\RO\\",
           {Entry("GOOD.ZIP", "4", "03-01-96  Here"),
            Entry("LOST.ZIP", "9", "03-01-96  Not there"), "\x02  goes too"}),
  };
  description.areas[1].has_listing = false;
  for (FileAreaDescription& area : description.areas) {
    area.all_levels = true;
    area.files = {{"GOOD.ZIP", 4}};
  }
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  fs::remove_all(board.Host("C:\\NOWHERE\\"));
  fs::permissions(board.Host("C:\\FILES\\PROT\\SFFILES.BBS"),
                  fs::perms::owner_read);
  ScratchDirectory out;
  const std::string site = out.path() + "/site";
  const std::string json_path = out.path() + "/files.json";
  ProgramOutput run = RunProgram(VANTREL_BINARY,
                                 {"--html", site, "--json", json_path,
                                  "--level", "10", board.Arguments()[0]},
                                 board.Environment(), board.root());
  EXPECT_EQ(0, run.exit_code) << run.err;

  const std::string bulletin = board.Read("C:\\SF\\TEXT\\FILST10.BBS");
  nlohmann::json doc = nlohmann::json::parse(ReadWholeFile(json_path));
  std::vector<int> shown;
  for (const nlohmann::json& area : doc["areas"])
    shown.push_back(area["number"]);
  // The master-list area comes last, after its entries are added.
  EXPECT_EQ(std::vector<int>({7, 1}), shown);
  for (size_t i = 0; i < description.areas.size(); ++i) {
    const std::string& name = description.areas[i].name;
    const bool in_site =
        fs::exists(site + "/area-" + std::to_string(i + 1) + ".html");
    EXPECT_EQ(bulletin.find(name) != std::string::npos, in_site) << name;
  }
  ASSERT_EQ(2u, doc["areas"].size());
  const nlohmann::json& read_only = doc["areas"][0];
  EXPECT_EQ(1, read_only["files"]);
  EXPECT_EQ(4, read_only["bytes"]);
  ASSERT_EQ(1u, read_only["entries"].size());
  EXPECT_EQ("GOOD.ZIP", read_only["entries"][0]["name"]);
  // The listing itself is left as it stands.
  EXPECT_NE(std::string::npos,
            board.Read("C:\\FILES\\RO\\SFFILES.BBS").find("LOST.ZIP"));
}

// VANTREL_HELPER_THREADS=0 writes the pages and the document on the main
// thread: the same bytes, to the last one.
TEST(WebListsTest, WithoutHelperThreadsTheSameBytes) {
  std::vector<std::string> outputs;
  for (bool threads : {true, false}) {
    BuiltBoard board(WebBoard());
    ASSERT_TRUE(board.built()) << board.error();
    ScratchDirectory out;
    std::vector<std::string> env = board.Environment();
    if (!threads) env.push_back("VANTREL_HELPER_THREADS=0");
    ProgramOutput run = RunProgram(
        VANTREL_BINARY,
        {"--html", out.path() + "/site", "--json", out.path() + "/files.json",
         "--level=50", board.Arguments()[0]},
        env, board.root());
    ASSERT_EQ(0, run.exit_code) << run.err;
    std::string all;
    for (const std::string& file : TreeListing(out.path())) {
      const std::string name = file.substr(0, file.rfind(' '));
      all += file + "\n" + ReadWholeFile(out.path() + "/" + name);
    }
    outputs.push_back(all);
  }
  EXPECT_NE(std::string::npos, outputs[0].find("area-2.html"));
  EXPECT_EQ(outputs[0], outputs[1]);
}

// Stale-page removal takes only names the program writes, never a link;
// the leftovers of a killed run go.
TEST(WebListsTest, RemovesOnlyItsOwnStalePagesAndLeftovers) {
  BuiltBoard board(WebBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ScratchDirectory out;
  const std::string site = out.path() + "/site";
  const std::string json_path = out.path() + "/files.json";
  const std::string target = out.path() + "/victim";
  fs::create_directories(site);
  std::ofstream(target) << "precious";
  std::ofstream(site + "/area-8.html") << "stale";
  std::ofstream(site + "/area-08.html") << "not a name it writes";
  fs::create_symlink(target, site + "/area-9.html");
  std::ofstream(site + "/area-1.html.vantrel-new-x1y2z3") << "killed";
  std::ofstream(site + "/index.html.vantrel-new") << "killed";
  std::ofstream(json_path + ".vantrel-new-q9w8e7") << "killed";
  std::ofstream(out.path() + "/mine.vantrel-new-q9w8e7") << "not ours";
  ProgramOutput run =
      RunProgram(VANTREL_BINARY,
                 {"--html", site, "--json", json_path, board.Arguments()[0]},
                 board.Environment(), board.root());
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_FALSE(fs::exists(site + "/area-8.html"));
  EXPECT_TRUE(fs::exists(site + "/area-08.html"));
  EXPECT_TRUE(fs::is_symlink(site + "/area-9.html"));
  EXPECT_EQ("precious", ReadWholeFile(target));
  for (const std::string& file : TreeListing(site))
    EXPECT_EQ(std::string::npos, file.find("vantrel-new")) << file;
  EXPECT_FALSE(fs::exists(json_path + ".vantrel-new-q9w8e7"));
  EXPECT_TRUE(fs::exists(out.path() + "/mine.vantrel-new-q9w8e7"));
}

// Debian's chromium, headless, opens the site as a caller's browser would
// and shows the areas, the entries and the accented descriptions; a
// screenshot of an area page as a phone shows it is kept under build/.
TEST(WebListsTest, ABrowserShowsTheSite) {
  const std::string chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) GTEST_SKIP() << "no chromium";
  BuiltBoard board(WebBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ScratchDirectory out;
  const std::string site = out.path() + "/site";
  ProgramOutput run =
      RunProgram(VANTREL_BINARY, {"--html", site, board.Arguments()[0]},
                 board.Environment(), board.root());
  ASSERT_EQ(0, run.exit_code) << run.err;

  // As root (CI) the browser's sandbox cannot start; a fresh profile and
  // nothing of the browser's own traffic.
  auto browser = [&](const std::vector<std::string>& what,
                     const std::string& page) {
    std::vector<std::string> words = {
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        "--user-data-dir=" + out.path() + "/profile"};
    words.insert(words.end(), what.begin(), what.end());
    words.push_back("file://" + site + "/" + page);
    RunOptions options;
    options.working_dir = out.path();
    options.time_limit_seconds = 120;
    return RunProgram(chromium, words, {"HOME=" + out.path()}, options);
  };
  ProgramOutput index = browser({"--dump-dom"}, "index.html");
  ASSERT_EQ(0, index.exit_code) << index.err;
  EXPECT_NE(std::string::npos,
            index.out.find("Caf\xC3\xA9 &amp; &lt;Tools&gt;</a>"))
      << index.out;
  EXPECT_EQ(std::string::npos, index.out.find(">Everyone</a>"));
  EXPECT_EQ(std::string::npos, index.out.find(">Empty</a>"));
  EXPECT_EQ(std::string::npos, index.out.find("Above"));
  EXPECT_NE(std::string::npos, index.out.find("NEW.ZIP"));

  ProgramOutput area = browser({"--dump-dom"}, "area-1.html");
  ASSERT_EQ(0, area.exit_code) << area.err;
  EXPECT_NE(std::string::npos,
            area.out.find("Caf\xC3\xA9 &lt;b&gt; &amp; \"quoted\" 'x'<br>"
                          "second line \xC3\xA4"))
      << area.out;
  EXPECT_NE(std::string::npos, area.out.find("C\xC3\x87"
                                             "FE.ZIP"));
  EXPECT_NE(std::string::npos, area.out.find("<td>one<br>two</td>"));
  EXPECT_NE(std::string::npos, area.out.find("1,234"));

  const std::string shot =
      fs::path(VANTREL_BINARY).parent_path().string() + "/web-lists-area-1.png";
  fs::remove(shot);
  ProgramOutput picture =
      browser({"--window-size=412,800", "--screenshot=" + shot}, "area-1.html");
  EXPECT_EQ(0, picture.exit_code) << picture.err;
  EXPECT_EQ("\x89PNG", ReadWholeFile(shot).substr(0, 4));
}

}  // namespace
}  // namespace vantrel
