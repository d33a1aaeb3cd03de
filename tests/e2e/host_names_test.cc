// The real binary on small boards whose files the host names in ways DOS
// never does: one DOS name held by several host names that differ in
// letter case, names with the accented letters of code page 437 (as the
// board writes them, or converted to UTF-8 by a copying tool), and
// listings the sysop has protected.  Each board is run twice: the second
// run must leave every listing, backup and master list byte for byte as
// the first one did, so that no size flips from night to night.
//
// The expected lines are written out here from the listing's layout, not
// with the program's code.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/other_users.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAreaDir = "C:\\FILES\\UPLOADS\\";
constexpr const char* kListing = "C:\\FILES\\UPLOADS\\SFFILES.BBS";
constexpr const char* kBackup = "C:\\FILES\\UPLOADS\\SFFILES.BAK";
constexpr const char* kMasterList = "C:\\FILES\\MASTER\\ALLFILES.TXT";
constexpr const char* kBulletin = "C:\\SF\\TEXT\\Filst10.BBS";
// One area and the master list's; files are checked and missing ones
// dropped, headers in style 1, a file-area bulletin for level 10 and the
// master list.  The master list's own area is left out of everything
// (header, bulletin, master list), so that they are the same on every run
// and only the area of the case is written.  Besides the case's own lines the
// listing holds an entry whose file is there as named.
BoardDescription HostNamesBoard(const std::vector<std::string>& lines) {
  BoardDescription board;
  board.config_lines = {"Host Names Board",
                        "Test Sysop",
                        "Y Y",
                        "C:\\SF\\",
                        "N",
                        "Y 2",
                        "ALLFILES.TXT",
                        "Z",
                        "Y 1",
                        "N 1",
                        "Y 1",
                        "Every file on the board",
                        "10",
                        "2",
                        "2",
                        "N"};
  board.node.text_dir = "C:\\SF\\TEXT\\";
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  std::vector<std::string> listing = lines;
  listing.push_back(Entry("KEEP.ZIP", "0,010", "03-01-96  Always there"));
  FileAreaDescription uploads = Area("Uploads", kAreaDir, listing);
  uploads.files = {{"KEEP.ZIP", 10}};
  board.areas = {uploads, Area("Master Lists", "C:\\FILES\\MASTER\\")};
  return board;
}

const std::string kKept = Entry("KEEP.ZIP", "0,010", "03-01-96  Always there");

// The lines of a rewritten listing below its header: from its first entry
// line on (the header's lines begin with box-drawing bytes or blanks).
std::vector<std::string> Body(const std::string& listing) {
  std::vector<std::string> lines = TextLines(listing);
  size_t first = 0;
  while (first < lines.size() &&
         (lines[first].empty() ||
          static_cast<unsigned char>(lines[first][0]) >= 0xB0 ||
          lines[first][0] == ' ' || lines[first][0] == '\x1F'))
    ++first;
  return std::vector<std::string>(lines.begin() + static_cast<long>(first),
                                  lines.end());
}

// The error lines of a run's standard error, without the archiver's
// report of its outcome.
std::string Errors(const std::string& err) {
  std::string errors;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 18, "vantrel: archiver ") != 0)
      errors += err.substr(at, end - at);
    at = end;
  }
  return errors;
}

// The master list's line with an area's totals, as its area block writes it.
std::string TotalsLine(const std::string& bytes, int files) {
  std::string line = "\xB3 Total Bytes: " + bytes;
  line.resize(15 + 42, ' ');
  std::string count = std::to_string(files);
  return line + "Total Files: " + std::string(4 - count.size(), ' ') + count +
         "   \xB3";
}

// The path of a board file relative to the board's root, as the trees key
// it.
std::string TreePath(const BuiltBoard& board, const std::string& dos_path) {
  return fs::relative(board.Host(dos_path), board.root()).string();
}

struct HostFile {
  std::string name;  // as the host spells it
  size_t size;
};

struct Case {
  const char* what;
  std::vector<std::string> listed;  // the case's lines in the listing
  std::vector<HostFile> on_disk;    // written beside KEEP.ZIP
  std::vector<std::string> body;    // the new listing below its header
  std::string total_bytes;          // the area's totals
  int total_files;
  // Protects the listing after the board is built; the listing then stays.
  std::function<void(const BuiltBoard&)> protect = nullptr;
  bool as_nobody = false;
};

TEST(HostNamesTest, EveryHostNameGivesOneFileAndTheSecondRunChangesNothing) {
  const std::string kDate = "03-01-96  ";
  auto listed = [&](const std::string& name, const std::string& size) {
    return Entry(name, size, kDate + "The file");
  };
  const Case cases[] = {
      {"file on disk",
       {listed("Doom.Zip", "9,999")},
       {{"DOOM.ZIP", 1234}},
       {listed("DOOM.ZIP", "1,234"), kKept},
       "1,244",
       2},
      {"file missing",
       {listed("GONE.ZIP", "1,000"), "\x02"
                                     "its second line"},
       {},
       {kKept},
       "10",
       1},
      // Whatever case is listed (and the rewrite lists it in capitals),
      // the name in capitals is measured...
      {"in two cases",
       {listed("foo.zip", "0,000")},
       {{"foo.zip", 22}, {"FOO.ZIP", 1111}},
       {listed("FOO.ZIP", "1,111"), kKept},
       "1,121",
       2},
      // ...and without one the lowest in byte order.
      {"in two cases, none in capitals",
       {listed("foo.zip", "0,000")},
       {{"foo.zip", 22}, {"Foo.Zip", 333}},
       {listed("FOO.ZIP", "0,333"), kKept},
       "343",
       2},
      // é (82h) is É (90h); the rewrite upper-cases a to z only.
      {"accented",
       {listed("caf\x82.zip", "0,000")},
       {{"CAF\x90.ZIP", 4321}},
       {listed("CAF\x82.ZIP", "4,321"), kKept},
       "4,331",
       2},
      {"accented, spelled in UTF-8",
       {listed("caf\x82.zip", "0,000")},
       {{"CAF\xC3\x89.ZIP", 777}},
       {listed("CAF\x82.ZIP", "0,777"), kKept},
       "787",
       2},
      {"accented, in CP437 and in UTF-8 capitals",
       {listed("CAF\x90.ZIP", "0,000")},
       {{"caf\x82.zip", 55}, {"CAF\xC3\x89.ZIP", 777}},
       {listed("CAF\x90.ZIP", "0,777"), kKept},
       "787",
       2},
      // The listing itself: the one in capitals is read and replaced, the
      // other left alone.
      {"listing in two cases",
       {listed("DOOM.ZIP", "0,000")},
       {{"DOOM.ZIP", 5}, {"sffiles.bbs", 9}},
       {listed("DOOM.ZIP", "0,005"), kKept},
       "15",
       2},
      {"protected listing 0444",
       {listed("DOOM.ZIP", "0,000")},
       {{"DOOM.ZIP", 5}},
       {},
       "",
       0,
       [](const BuiltBoard& board) {
         ::chmod(board.Host(kListing).c_str(), 0444);
       }},
      {"listing the user cannot open for writing",
       {listed("DOOM.ZIP", "0,000")},
       {{"DOOM.ZIP", 5}},
       {},
       "",
       0,
       [](const BuiltBoard& board) {
         ::chown(board.Host(kListing).c_str(), 0, 0);
         ::chmod(board.Host(kListing).c_str(), 0644);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && ::geteuid() != 0)
      continue;  // needs root to hand the board over
    BuiltBoard board(HostNamesBoard(c.listed));
    ASSERT_TRUE(board.built()) << board.error();
    const std::string area_dir = board.Host(kAreaDir);
    for (const HostFile& file : c.on_disk)
      std::ofstream(area_dir + "/" + file.name, std::ios::binary)
          << std::string(file.size, 'x');
    if (c.as_nobody) {
      if (std::string why = WhyOthersCannotRun(VANTREL_BINARY, board.root());
          !why.empty()) {
        std::cout << "[ SKIPPED ] " << c.what << ": " << why << "\n";
        continue;
      }
      GiveTo(board.root(), kNobody);
    }
    if (c.protect) c.protect(board);
    const std::string listing = board.Read(kListing);
    RunOptions options;
    if (c.as_nobody) options.user_id = kNobody;

    std::vector<BoardTree> after;
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      ProgramOutput out = board.Run(false, options);
      EXPECT_EQ(0, out.exit_code) << out.err;
      const std::string master_list = board.Read(kMasterList);
      if (c.protect) {
        EXPECT_EQ("vantrel: File Error.... " + std::string(kListing) +
                      " Cannot Open\n",
                  Errors(out.err));
        EXPECT_EQ(listing, board.Read(kListing));
        EXPECT_EQ(listing, board.Read(kBackup));
        // The area gets nothing further: no block in the master list, no row.
        EXPECT_EQ(std::string::npos, master_list.find("\xD5\xCD"));
        EXPECT_EQ(std::string::npos, board.Read(kBulletin).find("Uploads"));
      } else {
        EXPECT_EQ("", Errors(out.err));
        EXPECT_EQ(c.body, Body(board.Read(kListing)));
        // The backup holds the listing as the run found it.
        EXPECT_EQ(run == 1 ? listing : after[0].at(TreePath(board, kListing)),
                  board.Read(kBackup));
        const std::string lines = Crlf(c.body);
        ASSERT_GE(master_list.size(), lines.size());
        EXPECT_EQ(lines, master_list.substr(master_list.size() - lines.size()));
        EXPECT_NE(std::string::npos,
                  master_list.find(TotalsLine(c.total_bytes, c.total_files) +
                                   "\r\n"));
      }
      after.push_back(ReadBoardTree(board.root()));
      // The host's files are only looked at.
      for (const HostFile& file : c.on_disk)
        EXPECT_EQ(std::string(file.size, 'x'),
                  after.back().at(TreePath(board, kAreaDir + file.name)));
    }
    // The second run writes what the first one wrote.  Apart from that the
    // backup holds what each run found; and in the master list's area the
    // archive holds the time it was packed and the listing gains its
    // entries on every run.
    const std::string master_list_path = TreePath(board, kMasterList);
    for (BoardTree& tree : after) {
      tree.erase(TreePath(board, kBackup));
      for (auto it = tree.begin(); it != tree.end();) {
        const bool in_master_area = it->first.rfind("FILES/MASTER/", 0) == 0;
        it = in_master_area && it->first != master_list_path ? tree.erase(it)
                                                             : std::next(it);
      }
    }
    EXPECT_TRUE(SameTree(after[0], after[1]));
  }
}

}  // namespace
}  // namespace vantrel
