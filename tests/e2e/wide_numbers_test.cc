// The real binary on a board whose counts and totals outgrow their fields:
// a conference of three thousand million messages and an area of 1.2
// terabytes (sparse files, so they cost no disk).  In every style the
// bulletins and the listing header show each number whole, one blank or
// more apart from the text or number before it, and a second run writes
// the same bytes again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileareas/file_list_styles.h"
#include "fileareas/listing_header_styles.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/number_checks.h"
#include "msglists/message_list_styles.h"
#include "support/line_template.h"

namespace vantrel {
namespace {

constexpr int kHugeAreaFiles = 150;
constexpr int64_t kHugeFileSize = 8'000'000'000;  // 150 of them: 1.2 TB

// The huge conference and the huge area come first, each followed by a
// small one, so that the totals outgrow their fields too.
BoardDescription WideNumbersBoard(int style) {
  const std::string s = std::to_string(style);
  BoardDescription board;
  board.config_lines = {"Wide Numbers Board",
                        "Test Sysop",
                        "Y",
                        "C:\\SF\\",
                        "N",
                        "N 0",
                        "ALLFILES.TXT",
                        "Z",
                        "Y " + s,
                        "Y " + s,
                        "Y " + s,
                        "",
                        "10",
                        "",
                        "",
                        "N"};
  board.node.text_dir = "C:\\SF\\TEXT\\";
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";

  ConferenceDescription huge;
  huge.description = "Every Echo There Is";
  huge.echo_mail = true;  // "EchoMail" fills the field before the count
  huge.message_count = 3'000'000'000;
  ConferenceDescription small;
  small.description = "Local Chat";
  small.message_count = 7;
  board.conferences = {huge, small};

  FileAreaDescription big = Area("Disc Images", "C:\\FILES\\ISO\\");
  for (int i = 1; i <= kHugeAreaFiles; ++i) {
    std::string name = "DISC" + std::to_string(1000 + i).substr(1) + ".ISO";
    big.listing_lines.push_back(Entry(name, "0,000", "01-02-03  A disc image"));
    big.files.push_back({name, kHugeFileSize});
  }
  FileAreaDescription little =
      Area("Utilities", "C:\\FILES\\UTIL\\",
           {Entry("TOOL.ZIP", "1,000", "01-02-03  A tool")});
  little.files.push_back({"TOOL.ZIP", 1000});
  board.areas = {big, little};
  return board;
}

// What a run writes that shows the numbers: both bulletins of level 10 of
// each kind and both listings.
std::vector<std::string> OutputPaths() {
  return {"C:\\SF\\TEXT\\MGlst10.BBS",   "C:\\SF\\TEXT\\MGLst10.CLR",
          "C:\\SF\\TEXT\\Filst10.BBS",   "C:\\SF\\TEXT\\Filst10.CLR",
          "C:\\FILES\\ISO\\SFFILES.BBS", "C:\\FILES\\UTIL\\SFFILES.BBS"};
}

TEST(WideNumbersTest, BulletinsAndHeadersShowWholeNumbersApart) {
  // One number for all three families; a family with fewer styles takes
  // its last for the numbers above its count.
  const int styles = std::max(
      {kMessageListStyleCount, kFileListStyleCount, kListingHeaderStyleCount});
  for (int style = 1; style <= styles; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    BuiltBoard board(WideNumbersBoard(style));
    ASSERT_TRUE(board.built()) << board.error();
    ExpectCleanRun(board.Run());
    std::vector<std::string> first;
    for (const std::string& path : OutputPaths())
      first.push_back(board.Read(path));

    for (size_t colour : {0u, 1u}) {
      SCOPED_TRACE(colour ? "colour" : "plain");
      // Cut to its first nine characters, the count would read 3,000,000.
      const std::string& messages = first[colour];
      EXPECT_TRUE(ShowsApart(messages, "3,000,000,000"));
      EXPECT_TRUE(ShowsApart(messages, "3,000,000,007"));

      const std::string& files = first[2 + colour];
      EXPECT_TRUE(ShowsApart(files, "150"));
      EXPECT_TRUE(ShowsApart(files, "1,200,000,000,000"));
      // The totals ran together as "Totals: 1511,200,000,001,000".
      EXPECT_TRUE(ShowsApart(files, "Totals"));
      EXPECT_NE(std::string::npos,
                ScreenText(files).find("Totals: 151 1,200,000,001,000"));
    }
    if (style != 3) {  // style 3 shows no totals
      EXPECT_TRUE(ShowsApart(first[4], "Total Files: 150"));
      EXPECT_TRUE(ShowsApart(first[4], "Total Bytes: 1,200,000,000,000"));
    }

    ExpectCleanRun(board.Run());
    for (size_t i = 0; i < first.size(); ++i)
      EXPECT_TRUE(SameBytes(first[i], board.Read(OutputPaths()[i])))
          << OutputPaths()[i];
  }
}

}  // namespace
}  // namespace vantrel
