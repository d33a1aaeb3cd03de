// The real binary on boards written by the builder, for the file listings:
// a second run changes no listing byte, real listings of other boards go
// through the scan and the rewrite whole, a failed write or a kill never
// leaves a listing half-written, CD-ROM listings are refreshed only on
// request, and no listed name reaches outside its area's directory.
//
// The expectations are worked out here from the listing rules themselves
// (which bytes start an entry, how lines end), not with the program's own
// code.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Configuration lines by number, counted from 1.
enum ConfigLine {
  kVerifyLine = 3,
  kCdRomLine = 5,
  kHeadersLine = 9,
  kHeaderTextLine = 16,
};

// A board with the message lists, the file-area bulletins and the master
// list switched off: only the listings are written.
BoardDescription ListingBoard() {
  return BoardWithConfig({"Listing Test Board", "Test Sysop", "N", "C:\\SF\\",
                          "N", "N 0", "ALLFILES.TXT", "Z", "Y 1", "N 1", "N 1",
                          "", "", "", "", "N"});
}

// The bytes a DOS file name may begin with: "!", 23h to 29h, "-", the
// digits, "@" and the capitals, "^" to "{", "}" and "~".
bool IsEntryStart(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b == 0x21 || (b >= 0x23 && b <= 0x29) || b == 0x2D ||
         (b >= 0x30 && b <= 0x39) || (b >= 0x40 && b <= 0x5A) ||
         (b >= 0x5E && b <= 0x7B) || b == 0x7D || b == 0x7E;
}

bool IsEntry(const std::string& line) {
  return !line.empty() && IsEntryStart(line[0]);
}

// The header of a rewritten listing: its leading lines that begin with a
// byte no entry and no continuation begins with (box-drawing bytes, 1Fh,
// blanks).
size_t HeaderLineCount(const std::string& listing) {
  size_t count = 0;
  for (const std::string& line : TextLines(listing)) {
    if (IsEntry(line) || (!line.empty() && line[0] == '\x02')) break;
    ++count;
  }
  return count;
}

// --- A second run ----------------------------------------------------------

// The master list's area is the one listing a second run must change: its
// entries for the master list and the archive carry their new sizes (the
// list holds its own area's totals, which count the previous run's
// archive).  Everything else in it stays.
std::string WithoutMasterListCounts(const std::string& listing) {
  std::vector<std::string> kept;
  for (const std::string& line : TextLines(listing))
    if (line.rfind("ALLFILES.", 0) != 0 &&
        line.find("Total Bytes:") == std::string::npos)
      kept.push_back(line);
  return Crlf(kept);
}

TEST(ListingRerunTest, SampleBoardSecondRunChangesNoListing) {
  BuiltBoard board(SampleBoard());
  ASSERT_TRUE(board.built()) << board.error();
  const std::string untouched = board.Read("C:\\FILES\\CLIPART\\SFFILES.BBS");
  const std::string cd_own = board.Read("D:\\ETEXT91\\SFFILES.BBS");
  const std::string master = "FILES/MASTER/SFFILES.BBS";

  ProgramOutput first = board.Run();
  ASSERT_EQ(0, first.exit_code) << first.err;
  std::map<std::string, std::string> after_first = Listings(board.root());
  ProgramOutput second = board.Run();
  ASSERT_EQ(0, second.exit_code) << second.err;
  std::map<std::string, std::string> after_second = Listings(board.root());

  // Areas 1, 2, 3 (its local copy), 5 and 6 are rewritten; area 4 is named
  // in line 14 and the CD-ROM is only read.
  const std::vector<std::string> rewritten = {
      "FILES/DOORS/SFFILES.BBS", "FILES/PICKS/SFFILES.BBS", "SF/TEXT/SFFILES.3",
      "FILES/WELCOME/SFFILES.BBS", master};
  ASSERT_EQ(after_first.size(), after_second.size());
  for (const std::string& path : rewritten) {
    SCOPED_TRACE(path);
    ASSERT_EQ(1u, after_first.count(path));
    EXPECT_EQ(1u, Occurrences(after_first[path], kCredit));
    EXPECT_EQ(1u, Occurrences(after_second[path], kCredit));
    EXPECT_EQ(HeaderLineCount(after_first[path]),
              HeaderLineCount(after_second[path]));
  }
  for (const auto& [path, bytes] : after_first) {
    SCOPED_TRACE(path);
    if (path == master)
      EXPECT_EQ(WithoutMasterListCounts(bytes),
                WithoutMasterListCounts(after_second[path]));
    else
      EXPECT_TRUE(SameBytes(bytes, after_second[path]));
  }
  EXPECT_TRUE(
      SameBytes(untouched, board.Read("C:\\FILES\\CLIPART\\SFFILES.BBS")));
  EXPECT_EQ(cd_own, board.Read("D:\\ETEXT91\\SFFILES.BBS"));
}

// Lines that a rewrite cleans, checks and rebuilds: a foreign header, blank
// lines, entries of grown, missing and lower-case files, an "O" in column
// 15, a name that is a directory, a line far longer than 255 bytes.
struct StyleBoardListing {
  std::vector<std::string> lines;
  std::vector<std::string> body;  // what the rewrite leaves of them
};

StyleBoardListing StyleBoardLines() {
  std::string long_rest = "03-05-96  A long description";
  for (int i = 0; i < 12; ++i)
    long_rest +=
        "\x02 continued line " + std::to_string(i) + std::string(20, '.');
  StyleBoardListing l;
  l.lines = {
      " ------------------ an older header of another tool -----------------",
      "[ Uploads are checked ]",
      "",
      Entry("GROWN.ZIP", "1,000", "03-01-96  Grown on the disk"),
      "\x02"
      "second line of GROWN.ZIP",
      Entry("MISSING.ZIP", "2,000", "03-01-96  Gone from the disk"),
      "\x02"
      "goes with MISSING.ZIP",
      Entry("Mixed.Zip", "9,999", "03-02-96  Stored in lower case"),
      "NOCHECK.ZIP   OFFLINE  03-03-96  Kept without a look at the disk",
      Entry("SUBDIR.ZIP", "0,123", "03-04-96  A directory of that name"),
      Entry("KEPT.TXT", "1", long_rest),
  };
  l.body = {
      Entry("GROWN.ZIP", "2,048", "03-01-96  Grown on the disk"),
      "\x02"
      "second line of GROWN.ZIP",
      Entry("MIXED.ZIP", "0,005", "03-02-96  Stored in lower case"),
      "NOCHECK.ZIP   OFFLINE  03-03-96  Kept without a look at the disk",
      Entry("SUBDIR.ZIP", "0,123", "03-04-96  A directory of that name"),
      Entry("KEPT.TXT", "0,077", long_rest),
  };
  return l;
}

BoardDescription StyleBoard(const std::string& style, bool header_text) {
  BoardDescription board = ListingBoard();
  SetLine(&board, kVerifyLine, "Y Y");
  SetLine(&board, kCdRomLine, "Y");
  SetLine(&board, kHeadersLine, "Y " + style);
  SetLine(&board, kHeaderTextLine,
          header_text ? "Y Every file here was checked by the sysop" : "N");
  board.drives['D'] = "CDROM";

  FileAreaDescription checked =
      Area("Checked Uploads", "C:\\FILES\\ONE\\", StyleBoardLines().lines);
  checked.files = {{"GROWN.ZIP", 2048}, {"mixed.zip", 5}, {"KEPT.TXT", 77}};
  board.areas.push_back(checked);

  FileAreaDescription cd = Area(
      "Shareware CD-ROM", "D:\\SHARE\\",
      {"", "  The disc's own title line",
       Entry("ONCD.ZIP", "4,000", "01-01-95  On the disc, never looked up"),
       "\x02"
       "kept: nothing on a CD-ROM is dropped",
       Entry("ALSO.ZIP", "12", "01-01-95  Size not in the comma form")});
  cd.on_cd_rom = true;
  board.areas.push_back(cd);

  board.areas.push_back(Area("Empty Area", "C:\\FILES\\EMPTY\\"));
  board.extra_files.push_back(
      {"C:\\FILES\\ONE\\SUBDIR.ZIP\\INSIDE.TXT", "x", false});
  return board;
}

TEST(ListingRerunTest, EveryHeaderStyleIsReplacedNotRepeated) {
  // Header lines by style, without and with the header text; 9 selects
  // style 7.
  const struct {
    const char* style;
    size_t lines;
  } styles[] = {{"1", 7}, {"2", 7}, {"3", 6},  {"4", 10},
                {"5", 9}, {"6", 7}, {"7", 13}, {"9", 13}};
  const StyleBoardListing expected = StyleBoardLines();
  for (const auto& s : styles) {
    for (bool header_text : {false, true}) {
      SCOPED_TRACE(
          std::string("style ") + s.style +
          (header_text ? " with header text" : " without header text"));
      BuiltBoard board(StyleBoard(s.style, header_text));
      ASSERT_TRUE(board.built()) << board.error();
      ExpectCleanRun(board.Run());
      std::map<std::string, std::string> first = Listings(board.root());
      ExpectCleanRun(board.Run());
      EXPECT_EQ(first, Listings(board.root()));

      const size_t header_lines = s.lines + (header_text ? 1 : 0);
      std::string checked = board.Read("C:\\FILES\\ONE\\SFFILES.BBS");
      std::vector<std::string> lines = TextLines(checked);
      ASSERT_EQ(header_lines, HeaderLineCount(checked));
      EXPECT_EQ(1u, Occurrences(checked, kCredit));
      EXPECT_EQ(expected.body, std::vector<std::string>(
                                   lines.begin() + header_lines, lines.end()));
      // A directory's listed size counts, never -1; style 3 shows no totals.
      if (std::string(s.style) != "3") {
        EXPECT_NE(std::string::npos, checked.find(" Total Files: 4 "));
        EXPECT_NE(std::string::npos, checked.find("Total Bytes: 2,253"));
      }
      EXPECT_EQ(
          header_text ? 1u : 0u,
          Occurrences(checked, "Every file here was checked by the sysop"));

      std::string cd = board.Read("C:\\SF\\TEXT\\SFFILES.2");
      std::vector<std::string> cd_lines = TextLines(cd);
      ASSERT_EQ(header_lines, HeaderLineCount(cd));
      EXPECT_EQ(
          (std::vector<std::string>{
              Entry("ONCD.ZIP", "4,000",
                    "01-01-95  On the disc, never looked up"),
              "\x02"
              "kept: nothing on a CD-ROM is dropped",
              Entry("ALSO.ZIP", "12", "01-01-95  Size not in the comma form")}),
          std::vector<std::string>(cd_lines.begin() + header_lines,
                                   cd_lines.end()));
      // An empty listing gets no header.
      EXPECT_EQ("", board.Read("C:\\FILES\\EMPTY\\SFFILES.BBS"));
    }
  }
}

// --- Real listings ---------------------------------------------------------

// The listings of other boards and CD-ROMs kept in tests/fixtures/listings
// (or VANTREL_SAMPLE_LISTINGS).
fs::path SampleListingDir() {
  if (const char* dir = std::getenv("VANTREL_SAMPLE_LISTINGS")) return dir;
  return fs::path(VANTREL_SOURCE_DIR) / "tests" / "fixtures" / "listings";
}

TEST(RealListingTest, ScannedBackedUpAndRewrittenWhole) {
  fs::path dir = SampleListingDir();
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".bbs") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_EQ(8u, sources.size()) << dir;

  BoardDescription description = ListingBoard();
  for (size_t i = 0; i < sources.size(); ++i) {
    FileAreaDescription area =
        Area("Real listing " + std::to_string(i + 1),
             "C:\\FILES\\REAL" + std::to_string(i + 1) + "\\");
    area.listing_source = sources[i].string();
    description.areas.push_back(area);
  }
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();
  ExpectCleanRun(board.Run());

  std::vector<std::string> rewritten;
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].filename().string());
    const std::string dos_dir = description.areas[i].directory;
    const std::string input = ReadWholeFile(sources[i].string());
    const std::vector<std::string> lines = TextLines(input);

    // The backup: the text up to the 1Ah at its end, every line ended
    // CR LF.
    EXPECT_TRUE(SameBytes(Crlf(lines), board.Read(dos_dir + "SFFILES.BAK")));

    // The new listing: one header, then the entry lines and the lines
    // beginning with 02h exactly as they were, in order; nothing else.
    std::vector<std::string> kept;
    size_t entries = 0;
    for (const std::string& line : lines) {
      if (IsEntry(line)) ++entries;
      if (IsEntry(line) || (!line.empty() && line[0] == '\x02'))
        kept.push_back(line);
    }
    EXPECT_GT(entries, 0u);
    if (sources[i].filename() == "files_bbs-aminet_cd_10-1996.bbs") {
      // Its lines end in LF alone: each of its 22 lines is an entry.
      EXPECT_EQ(22u, lines.size());
      EXPECT_EQ(22u, entries);
    }
    std::string listing = board.Read(dos_dir + "SFFILES.BBS");
    std::vector<std::string> listing_lines = TextLines(listing);
    ASSERT_EQ(7u, HeaderLineCount(listing));  // style 1 without header text
    EXPECT_EQ(kept, std::vector<std::string>(listing_lines.begin() + 7,
                                             listing_lines.end()));
    EXPECT_EQ(listing.size(), Crlf(listing_lines).size());
    EXPECT_NE(std::string::npos,
              listing.find(" Total Files: " + std::to_string(entries) + " "));
    rewritten.push_back(listing);
  }

  ExpectCleanRun(board.Run());
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].filename().string());
    EXPECT_TRUE(
        SameBytes(rewritten[i],
                  board.Read(description.areas[i].directory + "SFFILES.BBS")));
  }
}

// --- Failed writes ---------------------------------------------------------

std::vector<std::string> NumberedEntries(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof(name), "%s%04d.ZIP", prefix.c_str(), i);
    lines.push_back(
        Entry(name, "1,024", "03-01-96  Entry number " + std::to_string(i)));
  }
  return lines;
}

// Three areas: a small listing, a large one, and a small one after it.
// With headers on each new listing is its old bytes plus the header.
BoardDescription ThreeAreaBoard(int big_entries) {
  BoardDescription board = ListingBoard();
  board.areas.push_back(
      Area("First Area", "C:\\FILES\\FIRST\\", NumberedEntries("F", 3)));
  board.areas.push_back(
      Area("Big Area", "C:\\FILES\\BIG\\", NumberedEntries("B", big_entries)));
  board.areas.push_back(
      Area("Small Area", "C:\\FILES\\SMALL\\", NumberedEntries("S", 3)));
  return board;
}

// The listing that could not be written is kept, the areas before and
// after it are done, and the completed run ends with the write-failure
// code.
void ExpectBigAreaKeptSmallAreaRewritten(const BuiltBoard& board,
                                         const ProgramOutput& run,
                                         const std::string& big_before) {
  EXPECT_EQ(101, run.exit_code) << run.err;
  EXPECT_TRUE(SameBytes(big_before, board.Read("C:\\FILES\\BIG\\SFFILES.BBS")));
  EXPECT_TRUE(SameBytes(big_before, board.Read("C:\\FILES\\BIG\\SFFILES.BAK")));
  EXPECT_EQ(1u, Occurrences(run.err, "\n")) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("File Error.... C:\\FILES\\BIG\\SFFILES.BBS"))
      << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("Program Terminated")) << run.err;
  // Nothing of the failed attempt is left beside the listing.
  std::vector<std::string> big_dir =
      TreeListing(board.Host("C:\\FILES\\BIG\\"));
  EXPECT_EQ((std::vector<std::string>{
                "SFFILES.BAK " + std::to_string(big_before.size()),
                "SFFILES.BBS " + std::to_string(big_before.size())}),
            big_dir);

  for (const FileAreaDescription& area : board.description().areas) {
    if (area.name == "Big Area") continue;
    SCOPED_TRACE(area.name);
    const std::string before = Crlf(area.listing_lines);
    std::string small = board.Read(area.directory + "SFFILES.BBS");
    EXPECT_EQ(1u, Occurrences(small, kCredit));
    ASSERT_GE(small.size(), before.size());
    EXPECT_EQ(before, small.substr(small.size() - before.size()));
  }
}

TEST(FailedWriteTest, FileSizeLimitKeepsTheOldListing) {
  BuiltBoard board(ThreeAreaBoard(2000));
  ASSERT_TRUE(board.built()) << board.error();
  const std::string big = board.Read("C:\\FILES\\BIG\\SFFILES.BBS");
  // The listing that is replaced keeps its permissions.
  const fs::path small_path = board.Host("C:\\FILES\\SMALL\\SFFILES.BBS");
  fs::permissions(small_path, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read);
  // The backup (the old bytes) fits, the new listing (header added) does
  // not.
  RunOptions options;
  options.file_size_limit = static_cast<int64_t>(big.size()) + 200;
  ProgramOutput run = board.Run(false, options);
  ExpectBigAreaKeptSmallAreaRewritten(board, run, big);
  EXPECT_EQ(
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
      fs::status(small_path).permissions());
}

TEST(FailedWriteTest, FullFileSystemKeepsTheOldListing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  // About 20 KB of listing: five pages for it, five for the new listing,
  // and its backup a second name of it; the file system has nine.
  BuiltBoard board(ThreeAreaBoard(360), /*build_now=*/false);
  SmallFileSystem small_fs(board.root() + "/FILES/BIG", "36k");
  if (!small_fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  ASSERT_TRUE(board.Build()) << board.error();
  const std::string big = board.Read("C:\\FILES\\BIG\\SFFILES.BBS");
  ASSERT_GT(big.size(), 16384u);
  ASSERT_LE(big.size(), 20480u);
  ProgramOutput run = board.Run();
  ExpectBigAreaKeptSmallAreaRewritten(board, run, big);
}

// --- Killed at any moment --------------------------------------------------

// The sanitizers slow the program down several times; the listings are
// made shorter there so that the test keeps to its time.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLargeListingLines = 20000;
#else
constexpr size_t kLargeListingLines = 50000;
#endif

// Three areas of large listings, VerifyFiles and DropMissingFiles
// on: entries cycle over 700 names of which 600 are on the disk (with sizes
// other than the listed ones), every fourth entry has a continuation line.
BoardDescription LargeListingBoard() {
  BoardDescription board = ListingBoard();
  SetLine(&board, kVerifyLine, "Y Y");
  for (int a = 1; a <= 3; ++a) {
    FileAreaDescription area =
        Area("Large Area " + std::to_string(a),
             "C:\\FILES\\LARGE" + std::to_string(a) + "\\");
    char name[16];
    for (int i = 0; area.listing_lines.size() < kLargeListingLines; ++i) {
      std::snprintf(name, sizeof(name), "F%04d.ZIP", i % 700);
      area.listing_lines.push_back(Entry(name, "1,000",
                                         "03-01-96  Line " + std::to_string(i) +
                                             " of area " + std::to_string(a)));
      if (i % 4 == 0)
        area.listing_lines.push_back("\x02"
                                     "more about it");
    }
    for (int i = 0; i < 600; ++i) {
      std::snprintf(name, sizeof(name), "F%04d.ZIP", i);
      area.files.push_back({name, 1000 + i});
    }
    board.areas.push_back(area);
  }
  return board;
}

TEST(KilledRunTest, EveryListingIsOldOrNewWhateverTheMoment) {
  const BoardDescription description = LargeListingBoard();
  std::vector<std::string> paths;
  for (const FileAreaDescription& area : description.areas)
    paths.push_back(area.directory + "SFFILES.BBS");

  // The complete result, from one run on the first board that is left
  // alone.
  BuiltBoard reference(description);
  ASSERT_TRUE(reference.built()) << reference.error();
  // The board that is killed: a copy of it as built.
  BuiltBoard board(description, /*build_now=*/false);
  std::error_code ec;
  fs::copy(reference.root(), board.root(), fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::vector<std::string> original, rewritten;
  for (const std::string& path : paths)
    original.push_back(reference.Read(path));
  auto start = std::chrono::steady_clock::now();
  ExpectCleanRun(reference.Run());
  const auto run_time = std::chrono::steady_clock::now() - start;
  for (const std::string& path : paths) {
    rewritten.push_back(reference.Read(path));
    ASSERT_NE(original.back(), rewritten.back());
  }

  // Kills spread over the run and a little beyond it: the run time is cut
  // into slices, each moment drawn at random within its slice.  The first
  // and the last slice come first, the others in a shuffled order, so that
  // a loop cut short by its time budget on a slow build still covers the
  // whole run.  The seed is fixed so that a failure repeats.
  const int kSlices = 10;
  std::vector<int> slices(kSlices);
  for (int i = 0; i < kSlices; ++i) slices[i] = i;
  std::swap(slices[1], slices[kSlices - 1]);
  std::mt19937 random(1996);
  std::shuffle(slices.begin() + 2, slices.end(), random);
  std::uniform_real_distribution<double> within_slice(0.0, 1.0);
  const auto budget = std::chrono::seconds(10);
  const auto loop_start = std::chrono::steady_clock::now();
  int killed = 0, old_seen = 0, new_seen = 0;
  for (int slice : slices) {
    if (std::chrono::steady_clock::now() - loop_start > budget) break;
    for (size_t k = 0; k < paths.size(); ++k)
      board.Write(paths[k], original[k]);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        run_time * (1.15 * (slice + within_slice(random)) / kSlices));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");

    RunningProgram child(VANTREL_BINARY, board.Arguments(), board.Environment(),
                         RunOptions{board.root(), -1});
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(delay);
    child.Kill(SIGKILL);
    ProgramOutput run = child.Wait();
    if (run.signal == SIGKILL)
      ++killed;
    else
      EXPECT_EQ(0, run.exit_code) << run.err;

    for (size_t k = 0; k < paths.size(); ++k) {
      SCOPED_TRACE(paths[k]);
      std::string now = board.Read(paths[k]);
      if (now == original[k]) {
        ++old_seen;
      } else {
        ++new_seen;
        ASSERT_TRUE(SameBytes(rewritten[k], now));
      }
    }
  }
  EXPECT_GT(killed, 0);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// --- CD-ROM listings -------------------------------------------------------

TEST(CdRomListingTest, RefreshedFromTheDiscOnlyWhenAsked) {
  const std::vector<std::string> disc = {
      " The disc's title",
      Entry("ONE.ZIP", "1,000", "01-01-95  First file on the disc"),
      Entry("TWO.ZIP", "2,000", "01-01-95  Second file on the disc"),
      "\x02"
      "a second line on the disc",
      Entry("NEW.ZIP", "4,000", "01-02-95  Added by the disc's new edition"),
  };
  const std::vector<std::string> local = {
      Entry("ONE.ZIP", "1,000",
            "01-01-95  First file, as the sysop described it"),
      Entry("TWO.ZIP", "2,000", "01-01-95  Second file"),
  };
  BoardDescription description = ListingBoard();
  // Nothing on a CD-ROM is looked up, so VerifyFiles drops nothing there.
  SetLine(&description, kVerifyLine, "Y Y");
  SetLine(&description, kCdRomLine, "Y");
  description.drives['D'] = "CDROM";
  FileAreaDescription area = Area("Disc Area", "D:\\DISC\\", disc);
  area.on_cd_rom = true;
  area.local_listing_lines = local;
  description.areas.push_back(area);
  const std::string kLocal = "C:\\SF\\TEXT\\SFFILES.1";
  const std::string kDisc = "D:\\DISC\\SFFILES.BBS";
  const size_t kHeader = 7;  // style 1 without header text

  auto header = [&](const std::string& listing) {
    std::vector<std::string> lines = TextLines(listing);
    return Crlf(
        std::vector<std::string>(lines.begin(), lines.begin() + kHeader));
  };
  auto body = [&](const std::string& listing) {
    std::vector<std::string> lines = TextLines(listing);
    return Crlf(std::vector<std::string>(lines.begin() + kHeader, lines.end()));
  };

  // Without the switch the local copy is rewritten from its own backup.
  BuiltBoard plain(description);
  ASSERT_TRUE(plain.built()) << plain.error();
  ExpectCleanRun(plain.Run());
  std::string kept = plain.Read(kLocal);
  ASSERT_EQ(kHeader, HeaderLineCount(kept));
  EXPECT_EQ(Crlf(local), body(kept));
  EXPECT_NE(std::string::npos, kept.find(" Total Files: 2 "));
  EXPECT_NE(std::string::npos, kept.find("Total Bytes: 3,000"));
  EXPECT_EQ(Crlf(local), plain.Read("C:\\SF\\TEXT\\SFFILES.BAK"));
  EXPECT_EQ(Crlf(disc), plain.Read(kDisc));

  // With it the local copy takes the disc's lines, under the totals the
  // scan found in the local copy.
  BuiltBoard updated(description);
  ASSERT_TRUE(updated.built()) << updated.error();
  ExpectCleanRun(updated.Run(/*update_from_cd_rom=*/true));
  std::string refreshed = updated.Read(kLocal);
  ASSERT_EQ(kHeader, HeaderLineCount(refreshed));
  EXPECT_EQ(Crlf({disc[1], disc[2], disc[3], disc[4]}), body(refreshed));
  EXPECT_EQ(header(kept), header(refreshed));
  EXPECT_EQ(Crlf(local), updated.Read("C:\\SF\\TEXT\\SFFILES.BAK"));
  EXPECT_EQ(Crlf(disc), updated.Read(kDisc));

  // The next run without it reads the refreshed copy back and counts it.
  ExpectCleanRun(updated.Run());
  std::string recounted = updated.Read(kLocal);
  EXPECT_EQ(body(refreshed), body(recounted));
  EXPECT_NE(std::string::npos, recounted.find(" Total Files: 3 "));
  EXPECT_NE(std::string::npos, recounted.find("Total Bytes: 7,000"));
}

// --- Drives without a host directory -------------------------------------

// Areas on drives that have no VANTREL_DRIVE_X get the usual reports, and
// each such drive is named once, with the variable to set, after the first
// report that met it.  The CD-ROM drive is touched only by UPDATEFROMCDROM,
// whose failed open ends the run and is followed by its drive's line.
TEST(UnmappedDriveTest, EachDriveNamedOnceWithItsVariable) {
  BoardDescription description = ListingBoard();
  SetLine(&description, kCdRomLine, "Y");
  const std::vector<std::string> lines = {
      Entry("ONE.ZIP", "1,000", "01-01-95  A file")};
  description.areas.push_back(Area("Mapped", "C:\\FILES\\MAPPED\\", lines));
  description.areas.push_back(Area("Lost One", "Q:\\FILES\\", lines));
  description.areas.push_back(Area("Lost Two", "Q:\\MORE\\", lines));
  description.areas.push_back(Area("Lost Three", "r:\\X\\", lines));
  FileAreaDescription disc = Area("Disc Area", "D:\\DISC\\", lines);
  disc.on_cd_rom = true;
  description.areas.push_back(disc);
  BuiltBoard board(description);
  ASSERT_TRUE(board.built()) << board.error();

  auto reports = [](const std::string& dir) {
    return "vantrel: File Error.... " + dir + "SFFILES.BBS Not Found\n" +
           "vantrel: File Error.... " + dir + "SFFILES.BAK Cannot Open\n";
  };
  auto named = [](char drive) {
    return std::string("vantrel: drive ") + drive +
           ": is not mapped: set VANTREL_DRIVE_" + drive +
           " to its host directory\n";
  };
  auto after_first_line = [](const std::string& text, const std::string& line) {
    size_t end = text.find('\n') + 1;
    return text.substr(0, end) + line + text.substr(end);
  };
  const std::string areas =
      after_first_line(reports("Q:\\FILES\\"), named('Q')) +
      reports("Q:\\MORE\\") + after_first_line(reports("r:\\X\\"), named('R'));

  ProgramOutput run = board.Run();
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(areas, run.err);
  EXPECT_EQ(1u,
            Occurrences(board.Read("C:\\FILES\\MAPPED\\SFFILES.BBS"), kCredit));

  ProgramOutput update = board.Run(/*update_from_cd_rom=*/true);
  EXPECT_EQ(3, update.exit_code) << update.err;
  EXPECT_EQ(
      areas +
          "vantrel: runtime error 3 opening D:\\DISC\\SFFILES.BBS: path not found\n" +
          named('D'),
      update.err);
}

// --- Names that reach outside the area -------------------------------------

TEST(ListedNameTest, PathsDrivesAndWildcardsNameNoFile) {
  // Each of these would find a file if it were looked up as written: the
  // files are made below, outside the area's directory or under names a
  // host file system allows.  Each is followed by a continuation line that
  // must go with it.
  const std::vector<std::string> outside = {
      "..\\SECRET.TXT  0,005  03-01-96  Up and out of the area",
      "../SECRET.TX   0,005  03-01-96  Up and out, the other separator",
      "C:\\X           0,005  03-01-96  A drive of its own",
      "*.*            0,005  03-01-96  Everything at once",
      "A?.ZIP         0,005  03-01-96  One of several",
      "SUB\\IN.ZIP     0,005  03-01-96  Down into a subdirectory",
      "SUB/IN.ZIP     0,005  03-01-96  Down, the other separator",
  };
  const std::string keep =
      Entry("KEEP.ZIP", "0,010", "03-01-96  The one real entry");
  std::vector<std::string> lines = {keep};
  for (const std::string& line : outside) {
    lines.push_back(line);
    lines.push_back("\x02"
                    "continues " +
                    line.substr(0, 6));
  }

  for (bool headers : {false, true}) {
    SCOPED_TRACE(headers ? "headers on" : "headers off");
    BoardDescription description = ListingBoard();
    SetLine(&description, kVerifyLine, "Y Y");
    SetLine(&description, kHeadersLine, headers ? "Y 1" : "N");
    FileAreaDescription area = Area("Guarded Area", "C:\\FILES\\AREA\\", lines);
    area.files = {{"KEEP.ZIP", 10}};
    description.areas.push_back(area);
    BuiltBoard board(description);
    ASSERT_TRUE(board.built()) << board.error();
    const fs::path dir = board.Host("C:\\FILES\\AREA\\");
    const fs::path root = board.root();
    for (const fs::path& file :
         {root / "FILES" / "SECRET.TXT", root / "FILES" / "SECRET.TX",
          root / "X", dir / "*.*", dir / "A?.ZIP", dir / "AB.ZIP",
          dir / "C:" / "X", dir / "SUB" / "IN.ZIP"}) {
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "12345";
    }

    ExpectCleanRun(board.Run());
    std::string listing = board.Read("C:\\FILES\\AREA\\SFFILES.BBS");
    std::vector<std::string> listing_lines = TextLines(listing);
    const size_t header = headers ? 7 : 0;
    ASSERT_EQ(header, HeaderLineCount(listing));
    EXPECT_EQ(std::vector<std::string>{keep},
              std::vector<std::string>(listing_lines.begin() + header,
                                       listing_lines.end()));
    if (headers) {
      EXPECT_NE(std::string::npos, listing.find(" Total Files: 1 "));
      EXPECT_NE(std::string::npos, listing.find("Total Bytes: 10 "));
    }
    // The files outside were never touched.
    EXPECT_EQ("12345", ReadWholeFile((root / "FILES" / "SECRET.TX").string()));
  }
}

}  // namespace
}  // namespace vantrel
