// The real binary with --report and --report=json: what the listings and
// the directories say of each other, with nothing written.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"

namespace vantrel {
namespace {

// Two areas: an orphan, a missing entry, two names for one DOS name, a
// name listed in both areas, one content in both under other names, and
// an indented line the cleaning would remove.
BoardDescription ReportBoard() {
  BoardDescription board = BoardWithConfig(
      {"Report Board", "Sysop", "Y Y", "C:\\SF\\", "N", "N 0", "ALLFILES.TXT",
       "Z", "Y 1", "N 1", "N 1", "", "", "", "", "N"});
  FileAreaDescription one =
      Area("One", "C:\\FILES\\ONE\\",
           {Entry("KEPT.ZIP", "4", "03-01-96  Here"),
            Entry("GONE.ZIP", "7", "03-01-96  Not there"),
            Entry("BOTH.ZIP", "5", "03-01-96  In both areas"),
            Entry("ODD.TXT", "3", "03-01-96  Two spellings"),
            "    an indented line"});
  // GONE.ZIP gets no file here and STRAY.DAT has no entry above, which makes one missing entry and
  // one orphan.
  one.files = {{"KEPT.ZIP", 4},
               {"BOTH.ZIP", 5},
               {"odd.txt", 3},
               {"ODD.TXT", 3},
               {"STRAY.DAT", 9}};
  board.areas.push_back(one);
  FileAreaDescription two = Area("Two", "C:\\FILES\\TWO\\",
                                 {Entry("BOTH.ZIP", "5", "03-01-96  Again"),
                                  Entry("COPY.ZIP", "4", "03-01-96  Same")});
  // BOTH.ZIP is 6 bytes long here and 5 in area One, so it is a duplicate by name but cannot be
  // one by content.
  two.files = {{"BOTH.ZIP", 6}, {"COPY.ZIP", 4}};
  board.areas.push_back(two);
  return board;
}

// The program runs in the board's root, inside the tree the test compares, so a file dropped in
// the working directory would show up as well.
ProgramOutput RunWith(const BuiltBoard& board, const std::string& option) {
  std::vector<std::string> words = {option};
  for (const std::string& word : board.Arguments()) words.push_back(word);
  return RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
}

TEST(BoardReportTest, NamesWhatTheListingsAndDirectoriesDisagreeOn) {
  BuiltBoard board(ReportBoard());
  ASSERT_TRUE(board.built()) << board.error();
  // KEPT.ZIP and COPY.ZIP hold the same bytes.
  board.Write("C:\\FILES\\TWO\\COPY.ZIP",
              board.Read("C:\\FILES\\ONE\\KEPT.ZIP"));
  // A second spelling of ODD.TXT, beside the one the builder wrote
  // (odd.txt).
  const std::string odd = board.Host("C:\\FILES\\ONE\\ODD.TXT");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // snapshot below.
  std::ofstream(odd.substr(0, odd.rfind('/') + 1) + "Odd.Txt") << "odd";
  // Taken after the last change the test itself makes; any earlier, and Odd.Txt would count as
  // written by the program.
  const auto before = TreeStateOf(board.root());

  ProgramOutput text = RunWith(board, "--report");
  EXPECT_EQ(0, text.exit_code) << text.err;
  const std::vector<std::string> lines = TextLines(text.out);
  // Matches whole lines, so the two leading blanks of an area's findings count.
  auto holds = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(holds("board: Report Board")) << text.out;
  EXPECT_TRUE(holds("area 1 One: C:\\FILES\\ONE\\SFFILES.BBS"));
  EXPECT_TRUE(holds("  not listed: STRAY.DAT"));
  EXPECT_TRUE(holds("  missing: GONE.ZIP"));
  // Capitals come first in byte order, so Odd.Txt stands before odd.txt.
  EXPECT_TRUE(holds("  names differing in letter case only: Odd.Txt odd.txt"))
      << text.out;
  // Five blanks follow the colon: one separator and the four of the listing line itself.
  EXPECT_TRUE(holds("  the cleaning would remove:     an indented line"));
  EXPECT_TRUE(holds("listed in more than one area: BOTH.ZIP (areas 1, 2)"));
  // The single occurrence rules out a second group; the line break after COPY.ZIP below rules out
  // a third file in this one.
  EXPECT_EQ(1u, Occurrences(text.out, "same content, "));
  EXPECT_NE(std::string::npos,
            text.out.find(": area 1 KEPT.ZIP, area 2 COPY.ZIP\n"));

  ProgramOutput json_run = RunWith(board, "--report=json");
  EXPECT_EQ(0, json_run.exit_code) << json_run.err;
  // Parsing throws on anything but one JSON document, so stray text on standard output fails the
  // test.
  nlohmann::json json = nlohmann::json::parse(json_run.out);
  EXPECT_EQ("Report Board", json["board"]);
  ASSERT_EQ(2u, json["areas"].size());
  const nlohmann::json& one = json["areas"][0];
  EXPECT_EQ(1, one["number"]);
  EXPECT_EQ("One", one["name"]);
  EXPECT_EQ("C:\\FILES\\ONE\\SFFILES.BBS", one["listing"]);
  // Whole arrays are compared: the entry ODD.TXT must not be missing, nor its other spellings
  // orphans.
  EXPECT_EQ(nlohmann::json({"STRAY.DAT"}), one["orphans"]);
  EXPECT_EQ(nlohmann::json({"GONE.ZIP"}), one["missing"]);
  // Parsed from text because a braced list holding one pair of strings would become an object,
  // {"Odd.Txt": "odd.txt"}, not an array within an array.
  EXPECT_EQ(nlohmann::json::parse(R"([["Odd.Txt","odd.txt"]])"),
            one["caseClashes"]);
  EXPECT_EQ(nlohmann::json({"    an indented line"}), one["removedLines"]);
  EXPECT_EQ(nlohmann::json::parse(R"([{"name":"BOTH.ZIP","areas":[1,2]}])"),
            json["duplicates"]["names"]);
  const nlohmann::json& contents = json["duplicates"]["contents"];
  ASSERT_EQ(1u, contents.size());
  EXPECT_EQ(4, contents[0]["size"]);
  // A SHA-256 digest is 32 bytes, hence 64 hex digits; only the length is checked.
  EXPECT_EQ(64u, contents[0]["sha256"].get<std::string>().size());
  EXPECT_EQ(
      nlohmann::json::parse(
          R"([{"area":1,"name":"KEPT.ZIP"},{"area":2,"name":"COPY.ZIP"}])"),
      contents[0]["files"]);

  // One comparison after both runs covers the text and the JSON form.
  EXPECT_EQ("", StateDifferences(before, TreeStateOf(board.root())));
}

}  // namespace
}  // namespace vantrel
