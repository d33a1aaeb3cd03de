// The real binary writing the message-area and file-area bulletins: every
// style byte on the sample board and on a board of level edge cases, the
// lists' contents against the board's records, and the ways a run can end
// early with what it leaves in the lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileareas/file_list_styles.h"
#include "fixtures/board_builder.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"
#include "msglists/message_list_styles.h"
#include "support/format.h"
#include "support/line_template.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr int kLevelZero = 1000;    // the list of security level 0, named "0"
constexpr size_t kMessageLine = 9;  // configuration line 10
constexpr size_t kFileLine = 10;    // configuration line 11
constexpr const char* kClosingLine = "\x1B[0m ";

// The style bytes the runs try: 0, every style, the two bytes after the
// last style, and two that read as negative.
std::vector<int> StyleBytes(int style_count) {
  std::vector<int> bytes;
  for (int byte = 0; byte <= style_count + 2; ++byte) bytes.push_back(byte);
  bytes.push_back(128);
  bytes.push_back(255);
  return bytes;
}

// The style a byte selects in a family of style_count styles; 0 for none.
int StyleOf(int style_byte, int style_count) {
  if (style_byte >= 1 && style_byte < style_count) return style_byte;
  if (style_byte >= style_count && style_byte <= 127) return style_count;
  return 0;
}

std::string LevelName(int level) {
  return level == kLevelZero ? "0" : std::to_string(level);
}

// Which lists take a conference or a file area; conferences have no
// all-levels flag.
bool ListTakes(int list, int level, bool exact, bool all_levels) {
  if (all_levels && list <= 999) return true;
  if (exact) return list == level || (list == kLevelZero && level == 0);
  return level <= list && list <= 999;
}

// The levels every sample run asks for: the sample's own, the list "0"
// among them.
const std::vector<int> kSampleLevels = {10, 20, 100, kLevelZero};

BoardDescription SampleBoardWithLines(const std::string& line10,
                                      const std::string& line11) {
  BoardDescription board = SampleBoard();
  board.config_lines.resize(16);
  board.config_lines[kMessageLine] = line10;
  board.config_lines[kFileLine] = line11;
  board.config_lines[12] = "10 20 100 1000";
  return board;
}

ProgramOutput BuildAndRun(const BoardDescription& board,
                          const std::string& root) {
  std::string error;
  EXPECT_TRUE(BuildBoard(board, root, &error)) << error;
  return RunProgram(VANTREL_BINARY, {root + "/VANTREL.CFG"},
                    DriveEnvironment(board, root), root);
}

void ExpectCompleteRun(const ProgramOutput& run) {
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("Program Terminated")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("runtime error")) << run.err;
}

std::string TextDirHost(const BoardDescription& board,
                        const std::string& root) {
  return BoardHostPath(board, root, board.node.text_dir);
}

struct ListPair {
  std::string plain, colour;
};

// The two files of every level, under exactly the names the board uses.
std::map<int, ListPair> ReadLists(const std::string& text_dir,
                                  const std::string& plain_base,
                                  const std::string& colour_base,
                                  const std::vector<int>& levels) {
  std::map<int, ListPair> lists;
  for (int level : levels) {
    std::string plain = text_dir + "/" + plain_base + LevelName(level) + ".BBS";
    std::string colour =
        text_dir + "/" + colour_base + LevelName(level) + ".CLR";
    EXPECT_TRUE(fs::is_regular_file(plain)) << plain;
    EXPECT_TRUE(fs::is_regular_file(colour)) << colour;
    lists[level] = {ReadWholeFile(plain), ReadWholeFile(colour)};
  }
  return lists;
}

// The names in `dir` that begin with `prefix`, letter case ignored.
std::set<std::string> NamesStartingWith(const std::string& dir,
                                        std::string prefix) {
  std::set<std::string> names;
  prefix = AsciiLowerCaseText(prefix);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (AsciiLowerCaseText(name).rfind(prefix, 0) == 0) names.insert(name);
  }
  return names;
}

// A number written with or without "," between groups, blanks around it;
// -1 when the text is anything else.
int64_t NumberIn(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return -1;
  text = text.substr(first, last - first + 1);
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stoll(text);
}

std::string Trimmed(const std::string& text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? "" : text.substr(0, last + 1);
}

int Digits(int number) {
  return static_cast<int>(std::to_string(number).size());
}

// Screen columns of the header and footer lines and of the rows, and the
// width of the area field, which a longer area number widens.
struct Widths {
  int frame, row, area;
};
struct StyleWidths {
  Widths plain, colour;
};

const StyleWidths kMessageWidths[] = {
    {},
    {{79, 76, 4}, {79, 76, 4}},
    {{78, 78, 4}, {78, 78, 4}},
    {{78, 78, 4}, {78, 78, 4}},
    {{79, 76, 4}, {76, 76, 4}},
    {{78, 78, 4}, {79, 79, 4}},
    {{78, 78, 4}, {79, 79, 4}},
    {{78, 78, 4}, {78, 78, 4}},
};
static_assert(std::size(kMessageWidths) == kMessageListStyleCount + 1,
              "a width for every message-area style");

const StyleWidths kFileWidths[] = {
    {},
    {{79, 77, 3}, {79, 77, 3}},
    {{78, 78, 4}, {78, 78, 4}},
    {{78, 78, 4}, {78, 78, 4}},
    {{79, 77, 4}, {76, 76, 4}},
    {{78, 78, 4}, {79, 79, 4}},
    {{78, 78, 4}, {79, 79, 4}},
    {{78, 78, 4}, {78, 78, 4}},
};
static_assert(std::size(kFileWidths) == kFileListStyleCount + 1,
              "a width for every file-area style");

// Header lines, the form-feed line included: seven, five in the colour
// file of style 4.
size_t HeaderLines(int style, bool colour) {
  return colour && style == 4 ? 5 : 7;
}

// A list of a selected style: the form-feed line, a header of frame width,
// one row per expected area in that order, a footer of frame width; no
// escape sequence in the plain file, and the colour file ending with the
// closing line, after any colour resets of the footer's own.  (File counts
// here stay below five digits, so only the area number widens a row.)
void ExpectListShape(const std::string& text, int style, bool colour,
                     const Widths& widths, const std::vector<int>& row_areas) {
  std::vector<std::string> lines = EndedCrlfLines(text);
  if (!colour) {
    EXPECT_EQ(std::string::npos, text.find('\x1B')) << "colour in a plain file";
  } else {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(kClosingLine, lines.back());
    while (!lines.empty() &&
           (lines.back() == kClosingLine || lines.back() == "\x1B[0m\x1B[255D"))
      lines.pop_back();
  }
  const size_t header = HeaderLines(style, colour);
  ASSERT_GT(lines.size(), header + row_areas.size()) << "no footer";
  EXPECT_EQ("\x0C", lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    int expected = widths.frame;
    if (i >= header && i < header + row_areas.size()) {
      int area = row_areas[i - header];
      expected = widths.row + std::max(0, Digits(area) - widths.area);
    }
    EXPECT_EQ(expected, ScreenColumns(lines[i])) << "line " << i + 1;
  }
}

// --- Message-area bulletins -----------------------------------------------

struct MessageRow {
  int area;
  std::string desc;
  int64_t count;
  bool operator==(const MessageRow&) const = default;
};

// The rows each requested list should hold, in SFMConf.DAT order.  With
// `before_area`, only the conferences in front of that area.
std::map<int, std::vector<MessageRow>> ExpectedMessageRows(
    const BoardDescription& board, const std::vector<int>& levels,
    int before_area = 1 << 30) {
  std::map<int, std::vector<MessageRow>> rows;
  for (int level : levels) {
    rows[level];
    for (size_t i = 0; i < board.conferences.size(); ++i) {
      const ConferenceDescription& c = board.conferences[i];
      int area = static_cast<int>(i + 1);
      if (area < before_area && ListTakes(level, c.level, c.exact_level, false))
        rows[level].push_back({area, c.description, c.message_count});
    }
  }
  return rows;
}

std::vector<int> AreasOf(const std::vector<MessageRow>& rows) {
  std::vector<int> areas;
  for (const MessageRow& r : rows) areas.push_back(r.area);
  return areas;
}

struct ParsedMessageList {
  std::vector<MessageRow> rows;
  bool has_footer = false;
  int64_t total = -1;
};

// Reads a style 1 plain list: the area in columns 2 to 5, the description
// in 11 to 54, the count right-aligned in 63 to 76; the footer box starts
// with D6 and gives the total in its second line.
ParsedMessageList ParseStyle1MessageList(const std::string& plain) {
  ParsedMessageList list;
  std::vector<std::string> lines = EndedCrlfLines(plain);
  for (size_t i = 7; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line[0] == '\xD6') {
      list.has_footer = true;
      std::string field =
          i + 1 < lines.size() ? lines[i + 1].substr(1, 75) : "";
      size_t label = field.find("Total Messages: ");
      EXPECT_NE(std::string::npos, label) << field;
      if (label != std::string::npos)
        list.total = NumberIn(field.substr(label + 16));
      break;
    }
    EXPECT_EQ(76u, line.size()) << line;
    list.rows.push_back({static_cast<int>(NumberIn(line.substr(1, 4))),
                         Trimmed(line.substr(10, 44)),
                         NumberIn(line.substr(62, 14))});
  }
  return list;
}

// The sample board with levels 10, 20, 100 and "0", in every style: the
// files each level gets, their shape, the conferences and counts in them,
// and the equalities between the styles.
TEST(MessageBulletinsTest, EveryStyleOnTheSampleBoard) {
  std::map<int, std::map<int, ListPair>> by_style;
  for (int style_byte : StyleBytes(kMessageListStyleCount)) {
    SCOPED_TRACE("style byte " + std::to_string(style_byte));
    BoardDescription board =
        SampleBoardWithLines("Y " + std::to_string(style_byte), "Y 7");
    ScratchDirectory root;
    ExpectCompleteRun(BuildAndRun(board, root.path()));
    by_style[style_byte] = ReadLists(TextDirHost(board, root.path()), "MGlst",
                                     "MGLst", kSampleLevels);
  }

  const BoardDescription board = SampleBoard();
  std::map<int, std::vector<MessageRow>> expected =
      ExpectedMessageRows(board, kSampleLevels);
  for (int style_byte : StyleBytes(kMessageListStyleCount)) {
    const int style = StyleOf(style_byte, kMessageListStyleCount);
    for (int level : kSampleLevels) {
      SCOPED_TRACE("style byte " + std::to_string(style_byte) + ", list " +
                   LevelName(level));
      const ListPair& list = by_style[style_byte][level];
      if (style == 0) {
        EXPECT_EQ("", list.plain);
        EXPECT_EQ("\x1B[0m \r\n", list.colour);
        continue;
      }
      std::vector<int> areas = AreasOf(expected[level]);
      ExpectListShape(list.plain, style, false, kMessageWidths[style].plain,
                      areas);
      ExpectListShape(list.colour, style, true, kMessageWidths[style].colour,
                      areas);
    }
  }

  for (int level : kSampleLevels) {
    SCOPED_TRACE("list " + LevelName(level));
    ParsedMessageList parsed = ParseStyle1MessageList(by_style[1][level].plain);
    EXPECT_EQ(expected[level], parsed.rows);
    int64_t sum = 0;
    for (const MessageRow& row : parsed.rows) sum += row.count;
    EXPECT_TRUE(parsed.has_footer);
    EXPECT_EQ(sum, parsed.total);

    EXPECT_EQ(by_style[1][level].plain, by_style[4][level].plain);
    EXPECT_NE(by_style[1][level].colour, by_style[4][level].colour);
    const int last = kMessageListStyleCount;
    for (int same_as_last : {last + 1, last + 2}) {
      EXPECT_EQ(by_style[last][level].plain,
                by_style[same_as_last][level].plain);
      EXPECT_EQ(by_style[last][level].colour,
                by_style[same_as_last][level].colour);
    }
  }
}

// With the message lists off the pass does not run: a board without
// SFMConf.DAT (which that pass could not do without) runs to the end, and
// the lists an earlier run left stay exactly as they were.
TEST(MessageBulletinsTest, OffLeavesConferencesUnreadAndListsUntouched) {
  BoardDescription board = SampleBoardWithLines("N 1", "Y 7");
  board.conference_file = false;
  board.extra_files = {{"C:\\SF\\TEXT\\MGlst10.BBS", "an old list\r\n", false},
                       {"C:\\SF\\TEXT\\MGLst10.CLR", "\x1B[0m \r\n", false},
                       {"C:\\SF\\TEXT\\MGlst0.BBS", "", false}};
  ScratchDirectory root;
  std::string error;
  ASSERT_TRUE(BuildBoard(board, root.path(), &error)) << error;
  const std::string text_dir = TextDirHost(board, root.path());
  std::set<std::string> names = NamesStartingWith(text_dir, "mglst");
  ASSERT_EQ(3u, names.size());
  std::map<std::string, std::string> before;
  for (const std::string& name : names)
    before[name] = ReadWholeFile(text_dir + "/" + name);

  ExpectCompleteRun(RunProgram(VANTREL_BINARY, {root.path() + "/VANTREL.CFG"},
                               DriveEnvironment(board, root.path()),
                               root.path()));
  EXPECT_EQ(names, NamesStartingWith(text_dir, "mglst"));
  for (const auto& [name, content] : before)
    EXPECT_EQ(content, ReadWholeFile(text_dir + "/" + name)) << name;
}

TEST(MessageBulletinsTest, MissingConferenceFileEndsTheRunBeforeAnyList) {
  BoardDescription board = SampleBoardWithLines("Y 1", "Y 7");
  board.conference_file = false;
  ScratchDirectory root;
  ProgramOutput run = BuildAndRun(board, root.path());
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("Error Reseting SFMConf.Dat"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("Program Terminated...."))
      << run.err;
  EXPECT_EQ(std::set<std::string>{},
            NamesStartingWith(TextDirHost(board, root.path()), "mglst"));
}

// Conference 4 is taken by lists 20 and 100 only; its missing pointer file
// ends the run at list 20, and every list keeps its header and the rows of
// conferences 1 to 3 that it takes, without footer or closing line.
TEST(MessageBulletinsTest, MissingPointerFileLeavesListsWithoutFooter) {
  BoardDescription board = SampleBoardWithLines("Y 1", "Y 7");
  ASSERT_GE(board.conferences.size(), 4u);
  board.conferences[3].pointer_file = false;
  ScratchDirectory root;
  ProgramOutput run = BuildAndRun(board, root.path());
  EXPECT_EQ(1, run.exit_code);
  EXPECT_NE(std::string::npos, run.err.find("Error reading SFMSGxx File"))
      << run.err;

  std::map<int, std::vector<MessageRow>> expected =
      ExpectedMessageRows(board, kSampleLevels, /*before_area=*/4);
  std::map<int, ListPair> lists = ReadLists(TextDirHost(board, root.path()),
                                            "MGlst", "MGLst", kSampleLevels);
  for (int level : kSampleLevels) {
    SCOPED_TRACE("list " + LevelName(level));
    ParsedMessageList parsed = ParseStyle1MessageList(lists[level].plain);
    EXPECT_EQ(expected[level], parsed.rows);
    EXPECT_FALSE(parsed.has_footer);
    std::vector<std::string> colour = EndedCrlfLines(lists[level].colour);
    EXPECT_EQ(7 + expected[level].size(), colour.size());
  }
}

// A bulletin that cannot be created ends the run with the run-time error
// line and the DOS error number: 3, path not found, for a missing TextDir.
TEST(BulletinErrorTest, MissingTextDirIsARunTimeError) {
  struct Case {
    const char* line10;
    const char* line11;
    const char* first_list;
  } cases[] = {
      {"Y 1", "N 1", "MGlst10.BBS"},
      {"N 1", "Y 1", "Filst10.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_list);
    BoardDescription board = SampleBoardWithLines(c.line10, c.line11);
    ScratchDirectory root;
    std::string error;
    ASSERT_TRUE(BuildBoard(board, root.path(), &error)) << error;
    fs::remove_all(TextDirHost(board, root.path()));
    ProgramOutput run =
        RunProgram(VANTREL_BINARY, {root.path() + "/VANTREL.CFG"},
                   DriveEnvironment(board, root.path()), root.path());
    EXPECT_EQ(3, run.exit_code) << run.err;
    EXPECT_EQ(0u, run.err.find("vantrel: runtime error 3 ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.first_list)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
}

// --- File-area bulletins --------------------------------------------------

// A listing entry: the name in columns 1 to 12, the size in the listing's
// own form ("1234,567") right-aligned in 13 to 21.
std::string Entry(std::string name, int64_t size) {
  std::string digits = std::to_string(size);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  std::string sized = digits.substr(0, digits.size() - 3) + "," +
                      digits.substr(digits.size() - 3);
  name.resize(12, ' ');
  return name + std::string(9 - sized.size(), ' ') + sized +
         "  03-01-96  A file";
}

struct AreaCounts {
  int64_t files, bytes;
  bool operator==(const AreaCounts&) const = default;
};

struct FileBoard {
  BoardDescription board;
  std::vector<int> levels;
  // The files and bytes each area's row must show, when known in advance.
  std::map<int, AreaCounts> counts;
};

// The sample board, files and bytes as its listings and files give them.
FileBoard SampleFileBoard(int style_byte) {
  return {SampleBoardWithLines("Y 4", "Y " + std::to_string(style_byte)),
          kSampleLevels,
          {}};
}

// A board of the level edge cases, with files checked against nothing (so
// every listed entry counts with its listed size): area 1 a seven-digit
// byte total, area 6 both all-levels and of a level every list takes,
// areas 7 and 8 with an empty and without a listing, areas 9 to 999 never
// visited (named in line 14, no master list), area 1000 a four-digit
// number, and the list "0", which no area falls into.
FileBoard EdgeCaseFileBoard(int style_byte) {
  FileBoard fb;
  BoardDescription& b = fb.board;
  b.config_lines = {"Level Edge Cases",
                    "Test Sysop",
                    "N",
                    "C:\\SF\\",
                    "N",
                    "N 0",
                    "ALLFILES.TXT",
                    "Z",
                    "N",
                    "N 1",
                    "Y " + std::to_string(style_byte),
                    "",
                    "10 20 1000",
                    "9..999",
                    "",
                    "N"};
  b.node.text_dir = "C:\\SF\\TEXT\\";
  b.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  fb.levels = {10, 20, kLevelZero};
  struct Plan {
    int level;
    bool exact, all_levels;
    std::vector<int64_t> sizes;
    bool has_listing = true;
  };
  std::vector<Plan> plans = {
      {10, false, false, {1234567, 999999}},  // 1: lists 10 and 20
      {15, false, false, {1000}},             // 2: list 20
      {20, true, false, {20, 30}},            // 3: list 20
      {15, true, false, {15}},                // 4: no list
      {900, false, true, {900}},              // 5: lists 10 and 20
      {-1, false, true, {1, 2, 3}},           // 6: lists 10 and 20, once each
      {0, false, false, {}},                  // 7: empty listing
      {0, false, false, {}, false},           // 8: no listing
  };
  for (size_t i = 0; i < plans.size(); ++i) {
    const Plan& s = plans[i];
    int number = static_cast<int>(i + 1);
    FileAreaDescription a;
    a.level = s.level;
    a.exact_level = s.exact;
    a.all_levels = s.all_levels;
    a.name = "Area " + std::to_string(number);
    a.directory = "C:\\FILES\\A" + std::to_string(number) + "\\";
    a.has_listing = s.has_listing;
    int64_t bytes = 0;
    for (size_t f = 0; f < s.sizes.size(); ++f) {
      a.listing_lines.push_back(
          Entry("F" + std::to_string(f) + ".ZIP", s.sizes[f]));
      bytes += s.sizes[f];
    }
    if (!s.sizes.empty())
      fb.counts[number] = {static_cast<int64_t>(s.sizes.size()), bytes};
    b.areas.push_back(a);
  }
  FileAreaDescription unvisited;
  unvisited.level = 0;
  unvisited.has_listing = false;
  b.areas.resize(999, unvisited);
  FileAreaDescription last;
  last.level = 20;
  last.name = "The Thousandth Area";
  last.directory = "C:\\FILES\\A1000\\";
  last.listing_lines = {Entry("ONE.TXT", 1), Entry("TWO.TXT", 22),
                        Entry("SIX.TXT", 666)};
  b.areas.push_back(last);
  fb.counts[1000] = {3, 689};
  return fb;
}

// The areas each requested list should hold, in SFFArea.DAT order: those
// the inclusion rule admits, whose listing exists and holds a line.
std::map<int, std::vector<int>> ExpectedFileAreas(const FileBoard& fb) {
  std::map<int, std::vector<int>> areas;
  for (int level : fb.levels) {
    areas[level];
    for (size_t i = 0; i < fb.board.areas.size(); ++i) {
      const FileAreaDescription& a = fb.board.areas[i];
      bool listed = a.has_listing &&
                    (!a.listing_source.empty() || !a.listing_lines.empty());
      if (listed && ListTakes(level, a.level, a.exact_level, a.all_levels))
        areas[level].push_back(static_cast<int>(i + 1));
    }
  }
  return areas;
}

struct ParsedFileList {
  std::vector<int> areas;
  std::map<int, AreaCounts> counts;
  AreaCounts row_sums{0, 0};
  AreaCounts totals{-1, -1};
};

// Reads a style 1 plain list: the area in columns 3 to 5, the files in 57
// to 60 and the bytes in 63 to 77, all further right by the digits an area
// number has beyond three; the footer box starts with D6, its second line
// gives "Totals: " and the files in columns 2 to 60 and the bytes in 61 to
// 77.
ParsedFileList ParseStyle1FileList(const std::string& plain) {
  ParsedFileList list;
  std::vector<std::string> lines = EndedCrlfLines(plain);
  size_t i = 7;
  for (; i < lines.size() && lines[i][0] != '\xD6'; ++i) {
    const std::string& line = lines[i];
    size_t area_end = line.find(' ', line.find_first_not_of(' '));
    size_t shift = area_end > 5 ? area_end - 5 : 0;
    int area = static_cast<int>(NumberIn(line.substr(2, 3 + shift)));
    AreaCounts counts{NumberIn(line.substr(56 + shift, 4)),
                      NumberIn(line.substr(62 + shift, 15))};
    EXPECT_EQ(77 + shift, line.size()) << line;
    list.areas.push_back(area);
    list.counts[area] = counts;
    list.row_sums.files += counts.files;
    list.row_sums.bytes += counts.bytes;
  }
  EXPECT_LT(i + 1, lines.size()) << "no footer";
  if (i + 1 >= lines.size()) return list;
  const std::string& totals = lines[i + 1];
  std::string files_field = totals.substr(1, 59);
  size_t label = files_field.find("Totals: ");
  EXPECT_NE(std::string::npos, label) << totals;
  if (label != std::string::npos)
    list.totals = {NumberIn(files_field.substr(label + 8)),
                   NumberIn(totals.substr(60, 17))};
  return list;
}

class FileBulletinsTest : public testing::TestWithParam<const char*> {
 protected:
  FileBoard Board(int style_byte) const {
    return std::string(GetParam()) == "sample" ? SampleFileBoard(style_byte)
                                               : EdgeCaseFileBoard(style_byte);
  }
};

// Every style: the files of every level, their shape, the areas and their
// counts in them, the totals, and the equalities between the styles.
TEST_P(FileBulletinsTest, EveryStyle) {
  std::map<int, std::map<int, ListPair>> by_style;
  for (int style_byte : StyleBytes(kFileListStyleCount)) {
    SCOPED_TRACE("style byte " + std::to_string(style_byte));
    FileBoard fb = Board(style_byte);
    ScratchDirectory root;
    ExpectCompleteRun(BuildAndRun(fb.board, root.path()));
    by_style[style_byte] = ReadLists(TextDirHost(fb.board, root.path()),
                                     "Filst", "Filst", fb.levels);
  }

  const FileBoard fb = Board(1);
  std::map<int, std::vector<int>> expected = ExpectedFileAreas(fb);
  for (int style_byte : StyleBytes(kFileListStyleCount)) {
    const int style = StyleOf(style_byte, kFileListStyleCount);
    for (int level : fb.levels) {
      SCOPED_TRACE("style byte " + std::to_string(style_byte) + ", list " +
                   LevelName(level));
      const ListPair& list = by_style[style_byte][level];
      if (style == 0) {
        EXPECT_EQ("", list.plain);
        EXPECT_EQ("\x1B[0m \r\n", list.colour);
        continue;
      }
      ExpectListShape(list.plain, style, false, kFileWidths[style].plain,
                      expected[level]);
      ExpectListShape(list.colour, style, true, kFileWidths[style].colour,
                      expected[level]);
    }
  }

  // One area shows the same counts in every list; known counts are checked.
  std::map<int, AreaCounts> seen = fb.counts;
  for (int level : fb.levels) {
    SCOPED_TRACE("list " + LevelName(level));
    ParsedFileList parsed = ParseStyle1FileList(by_style[1][level].plain);
    EXPECT_EQ(expected[level], parsed.areas);
    EXPECT_EQ(parsed.row_sums, parsed.totals);
    for (const auto& [area, counts] : parsed.counts) {
      auto known = seen.emplace(area, counts).first;
      EXPECT_EQ(known->second, counts) << "area " << area;
    }

    const std::vector<std::string> one =
        EndedCrlfLines(by_style[1][level].plain);
    const std::vector<std::string> four =
        EndedCrlfLines(by_style[4][level].plain);
    ASSERT_EQ(one.size(), four.size());
    for (size_t i = 0; i < one.size(); ++i) {
      bool row = i >= 7 && i < 7 + expected[level].size();
      EXPECT_EQ(row, one[i] != four[i]) << "line " << i + 1;
    }
    const int last = kFileListStyleCount;
    for (int same_as_last : {last + 1, last + 2}) {
      EXPECT_EQ(by_style[last][level].plain,
                by_style[same_as_last][level].plain);
      EXPECT_EQ(by_style[last][level].colour,
                by_style[same_as_last][level].colour);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, FileBulletinsTest,
                         testing::Values("sample", "edge_cases"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace vantrel
