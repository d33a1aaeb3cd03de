#include "fileareas/listing_rewrite.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "fileareas/listing_header_styles.h"
#include "fileareas/listing_lines.h"
#include "fileareas/listing_scan.h"
#include "fixtures/faulty_disk.h"
#include "fixtures/test_context.h"
#include "support/format.h"

namespace vantrel {
namespace {

constexpr const char* kDir = "C:\\FILES\\";
constexpr const char* kListing = "C:\\FILES\\SFFILES.BBS";
constexpr const char* kBackup = "C:\\FILES\\SFFILES.BAK";

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Records what the rewrite hands on, and can fail a master-list copy to
// stand for a fatal error in the middle of an area.
class RecordingHandOvers : public AreaHandOvers {
 public:
  Status BeginMasterListArea(RunContext& ctx, FileAreaPass& pass) override {
    calls.push_back("begin " + pass.area.record.areaName + " " +
                    std::to_string(pass.counts.fileCount));
    status_line_at_begin = ctx.screen.TextAt(11, 19, 60);
    return Status();
  }
  Status AddAreaToFileLists(RunContext& ctx, FileAreaPass& pass) override {
    calls.push_back("add " + pass.area.record.areaName + " " +
                    std::to_string(pass.counts.byteTotal));
    if (during_rewrite) during_rewrite(ctx);
    return Status();
  }
  Status CopyToMasterList(RunContext&, FileAreaPass&,
                          std::string_view line) override {
    if (fail_after_lines >= 0 &&
        static_cast<int>(master_lines.size()) >= fail_after_lines)
      return Status::IoError(dos::kWriteFailure, "writing", "C:\\MASTER.TXT");
    master_lines.emplace_back(line);
    return Status();
  }
  std::vector<std::string> calls;
  std::vector<std::string> master_lines;
  std::string status_line_at_begin;
  int fail_after_lines = -1;
  // Runs at the first line of the rewrite, after the scan has counted.
  std::function<void(RunContext&)> during_rewrite;
};

struct RewriteTest : public ::testing::Test {
  RewriteTest() {
    Settings& s = t.ctx.mutable_settings();
    s.BoardName = "The Board";
    s.WriteHeaders = true;
    s.HeaderStyle = 1;
    s.MasterListName = "MASTER.TXT";
    s.MasterArchiveName = "MASTER.ZIP";
    pass.area.number = 4;
    pass.area.record.areaName = "Games";
    pass.area.listingDir = kDir;
    pass.area.listingName = "SFFILES.BBS";
  }
  // The scan, then the rewrite, as the pass runs them for one area.
  Status Run() {
    Status s = ScanListing(t.ctx, pass.area, &pass.counts, &pass.lookups);
    if (!s.ok()) return s;
    return RewriteListing(t.ctx, pass, hand_overs);
  }
  std::string Header() {
    return AreaHeaderText(t.ctx.settings(), pass.area, pass.counts);
  }
  std::string StatusLine() { return t.screen.TextAt(11, 19, 60); }

  TestContext t;
  FileAreaPass pass;
  RecordingHandOvers hand_overs;
};

TEST_F(RewriteTest, OldHeaderAndStrayLinesMakeWayForOneHeader) {
  t.disk.AddFile(
      kListing,
      Crlf({"\xD5\xCD\xCD old header of another style", "\xB3 Total Files: 1",
            "", "  a line beginning with a blank", "[0] a counter",
            "ONE.ZIP         1,000  03-05-96  The one file",
            "\x02"
            "                                its second line"}));
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(1, pass.counts.fileCount);
  EXPECT_EQ(
      Header() + Crlf({"ONE.ZIP         1,000  03-05-96  The one file",
                       "\x02"
                       "                                its second line"}),
      t.disk.Contents(kListing));
}

// A file that grows between the scan and the rewrite (an upload arriving)
// is written with the size the scan counted, so the header's total and
// the listing agree; the next run finds the new size.
TEST_F(RewriteTest, ListingAgreesWithItsHeaderWhileAFileGrows) {
  t.ctx.mutable_settings().VerifyFiles = true;
  t.ctx.mutable_settings().MakeFileLists = true;
  t.disk.AddFile(kListing,
                 Crlf({"ONE.ZIP         1,000  03-05-96  The one file"}));
  t.disk.AddFile("C:\\FILES\\ONE.ZIP", std::string(1500, 'x'));
  hand_overs.during_rewrite = [](RunContext& ctx) {
    static_cast<MemoryDisk&>(ctx.disk).AddFile("C:\\FILES\\ONE.ZIP",
                                               std::string(2500, 'x'));
  };
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(1500, pass.counts.byteTotal);
  EXPECT_EQ(Header() + Crlf({"ONE.ZIP         1,500  03-05-96  The one file"}),
            t.disk.Contents(kListing));

  hand_overs.during_rewrite = nullptr;
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(2500, pass.counts.byteTotal);
  EXPECT_EQ(Header() + Crlf({"ONE.ZIP         2,500  03-05-96  The one file"}),
            t.disk.Contents(kListing));
}

TEST_F(RewriteTest, RerunGivesOneHeaderAndTheSameListing) {
  const std::string listing =
      Crlf({"ONE.ZIP         1,000  03-05-96  The one file",
            "\x02"
            "                                its second line",
            "two.zip         0,999  03-05-96  Its size is refreshed",
            "GONE.ZIP        2,000  03-05-96  Missing, kept"});
  t.disk.AddFile("C:\\FILES\\TWO.ZIP", "12345");
  t.disk.AddFile("C:\\FILES\\ONE.ZIP", std::string(1000, 'x'));
  t.ctx.mutable_settings().VerifyFiles = true;
  t.ctx.mutable_settings().ShowHeaderText = true;
  t.ctx.mutable_settings().HeaderText = "Welcome";
  for (uint8_t style = 1; style <= kListingHeaderStyleCount; ++style) {
    t.ctx.mutable_settings().HeaderStyle = style;
    t.disk.AddFile(kListing, listing);
    ASSERT_TRUE(Run().ok());
    std::string first = t.disk.Contents(kListing);
    ASSERT_TRUE(Run().ok());
    std::string second = t.disk.Contents(kListing);
    EXPECT_EQ(first, second) << "style " << int(style);
    size_t title = second.find("Vantrel Ver 1.14a");
    ASSERT_NE(std::string::npos, title);
    EXPECT_EQ(std::string::npos, second.find("Vantrel Ver 1.14a", title + 1))
        << "style " << int(style);
    EXPECT_EQ(Header(), second.substr(0, Header().size()));
  }
}

TEST_F(RewriteTest, WithoutHeadersNothingIsFiltered) {
  t.ctx.mutable_settings().WriteHeaders = false;
  t.ctx.mutable_settings().VerifyFiles = true;
  t.ctx.mutable_settings().DropMissingFiles = true;
  t.disk.AddFile("C:\\FILES\\ONE.ZIP", std::string(1000, 'x'));
  const std::string o15 = LeftJustify("   O in column 15", 14) + "O kept";
  const std::string o24 = LeftJustify("   O in column 24", 23) + "O kept";
  t.disk.AddFile(kListing,
                 Crlf({"\xC9\xCD a box line",
                       "ONE.ZIP         1,000  03-05-96  The one file",
                       "   indented: names no file, dropped", o15, o24}));
  ASSERT_TRUE(Run().ok());
  // No header; the box line and the indented line reach the file check,
  // name no file that exists and are dropped.
  EXPECT_EQ(Crlf({"ONE.ZIP         1,000  03-05-96  The one file", o15, o24}),
            t.disk.Contents(kListing));

  t.ctx.mutable_settings().VerifyFiles = false;
  const std::string listing =
      Crlf({"\xC9\xCD a box line", "", "  indented", "ONE.ZIP"});
  t.disk.AddFile(kListing, listing);
  ASSERT_TRUE(Run().ok());
  // Without the file check only empty lines are left out.
  EXPECT_EQ(Crlf({"\xC9\xCD a box line", "  indented", "ONE.ZIP"}),
            t.disk.Contents(kListing));
}

// A byte-order mark heads the backup but not the new listing; bytes that
// only look like one, in the first line of a listing without it, stay in
// that line through the backup and the rewrite.
TEST_F(RewriteTest, ByteOrderMarkOnlyWhereTheListingHasOne) {
  t.ctx.mutable_settings().WriteHeaders = false;
  t.ctx.mutable_settings().MakeMasterList = true;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string listing, backup, rewritten;
    int64_t files;
  } cases[] = {
      {bom + "ONE.ZIP\r\nTWO.ZIP\n", bom + "ONE.ZIP\r\nTWO.ZIP\r\n",
       "ONE.ZIP\r\nTWO.ZIP\r\n", 2},
      {"\x1A" + bom + "ONE.ZIP\r\nTWO.ZIP\n", bom + "ONE.ZIP\r\nTWO.ZIP\r\n",
       bom + "ONE.ZIP\r\nTWO.ZIP\r\n", 1},
      {bom + bom + "ONE.ZIP\r\n", bom + bom + "ONE.ZIP\r\n",
       bom + "ONE.ZIP\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    hand_overs = RecordingHandOvers();
    t.disk.AddFile(kListing, c.listing);
    ASSERT_TRUE(Run().ok());
    EXPECT_EQ(c.files, pass.counts.fileCount);
    EXPECT_EQ(c.backup, t.disk.Contents(kBackup));
    EXPECT_EQ(c.rewritten, t.disk.Contents(kListing));
    EXPECT_EQ(c.files == 2 ? "ONE.ZIP" : bom + "ONE.ZIP",
              hand_overs.master_lines.at(0));
  }
}

TEST_F(RewriteTest, FileCheckRules) {
  t.ctx.mutable_settings().VerifyFiles = true;
  t.disk.AddFile("c:\\files\\here.zip", "12345");
  t.disk.AddDirectory("C:\\FILES\\SUBDIR");
  t.disk.AddFile("C:\\FILES\\SUB\\A.ZIP", "x");
  const std::string o15 = LeftJustify("MISSING.ZIP", 14) + "O in column 15";
  const std::string listing =
      Crlf({"GONE.ZIP        2,000  03-05-96  missing",
            "\x02"
            "                                gone's second line",
            "\x02"
            "                                gone's third line",
            "here.zip        0,999  03-05-96  on the disk",
            "\x02"
            "                                here's second line",
            "",
            "\x02"
            "                                after an emptied line",
            "SUB\\A.ZIP       0,001  03-05-96  in a subdirectory",
            "\x02"
            "                                its second line",
            o15,
            "\x02"
            "                                its second line",
            "SUBDIR          0,007  03-05-96  a directory of that name",
            "here.zip"});
  struct Case {
    bool drop;
    std::string expected;
  } cases[] = {
      // A line kept for its "O" goes through no file check, so the chain
      // of the dropped entry before it goes on after it.
      {true,
       Crlf({"HERE.ZIP        0,005  03-05-96  on the disk",
             "\x02"
             "                                here's second line",
             o15, "SUBDIR          0,007  03-05-96  a directory of that name",
             "HERE.ZIP        0,005  "})},
      {false, Crlf({"GONE.ZIP        2,000  03-05-96  missing",
                    "\x02"
                    "                                gone's second line",
                    "\x02"
                    "                                gone's third line",
                    "HERE.ZIP        0,005  03-05-96  on the disk",
                    "\x02"
                    "                                here's second line",
                    "SUB\\A.ZIP       0,001  03-05-96  in a subdirectory",
                    "\x02"
                    "                                its second line",
                    o15,
                    "\x02"
                    "                                its second line",
                    "SUBDIR          0,007  03-05-96  a directory of that name",
                    "HERE.ZIP        0,005  "})},
  };
  for (const Case& c : cases) {
    t.ctx.mutable_settings().DropMissingFiles = c.drop;
    t.disk.AddFile(kListing, listing);
    ASSERT_TRUE(Run().ok());
    std::string written = t.disk.Contents(kListing);
    ASSERT_EQ(Header(), written.substr(0, Header().size())) << c.drop;
    EXPECT_EQ(c.expected, written.substr(Header().size())) << c.drop;
  }
}

TEST_F(RewriteTest, LongLinesAreCarriedWhole) {
  t.ctx.mutable_settings().VerifyFiles = true;
  t.disk.AddFile("C:\\FILES\\LONG.ZIP", "123");
  std::string tail = std::string(300, 'd') + "\x02" + std::string(400, 'e');
  std::string kept = "KEPT.ZIP        0,001  03-05-96  " + tail;
  t.disk.AddFile(kListing,
                 Crlf({"LONG.ZIP        0,001  03-05-96  " + tail, kept}));
  t.ctx.mutable_settings().MakeMasterList = true;
  ASSERT_TRUE(Run().ok());
  std::string rebuilt = "LONG.ZIP        0,003  03-05-96  " + tail;
  EXPECT_EQ(Header() + Crlf({rebuilt, kept}), t.disk.Contents(kListing));
  EXPECT_EQ(std::vector<std::string>({rebuilt, kept}), hand_overs.master_lines);
  EXPECT_EQ(Crlf({"LONG.ZIP        0,001  03-05-96  " + tail, kept}),
            t.disk.Contents(kBackup));
}

// A file too large for the nine size columns keeps its whole size.
class LargeFileDisk : public MemoryDisk {
 public:
  int64_t FileSizeOf(const std::string& path) override {
    if (path == "C:\\FILES\\DISC.ISO") return disc_size;
    return MemoryDisk::FileSizeOf(path);
  }
  int64_t disc_size = 0;
};

// Every width of size, from one that fits to the largest a 64-bit size
// holds, and every change between two of them: the size is written whole,
// date and description once, a rerun reads the line's size back and
// changes nothing.
TEST(RewriteLargeFileTest, SizeWiderThanItsColumnIsWrittenWholeAndStays) {
  struct Case {
    int64_t size;
    std::string line;
  } cases[] = {
      {5, "DISC.ISO        0,005  03-05-96  A disc image"},
      {650000000, "DISC.ISO    650000,000  03-05-96  A disc image"},
      {4000000000, "DISC.ISO    4000000,000  03-05-96  A disc image"},
      {10000000000, "DISC.ISO    10000000,000  03-05-96  A disc image"},
      {123456789012345, "DISC.ISO    123456789012,345  03-05-96  A disc image"},
      {INT64_MAX, "DISC.ISO    9223372036854775,807  03-05-96  A disc image"},
  };
  auto run = [](LargeFileDisk& disk, FileAreaPass& pass, RunContext& ctx) {
    EXPECT_TRUE(ScanListing(ctx, pass.area, &pass.counts).ok());
    EXPECT_TRUE(RewriteListing(ctx, pass).ok());
    return disk.Contents(kListing);
  };
  for (const Case& from : cases) {
    for (const Case& to : cases) {
      SCOPED_TRACE(from.line + " -> " + std::to_string(to.size));
      TestContextOver<LargeFileDisk> t;
      LargeFileDisk& disk = t.disk;
      RunContext& ctx = t.ctx;
      FileAreaPass pass;
      pass.area.number = 1;
      pass.area.listingDir = kDir;
      pass.area.listingName = "SFFILES.BBS";
      disk.AddFile("C:\\FILES\\DISC.ISO", "");
      disk.AddFile(kListing, from.line + "\r\n");
      // Taken at its word, the line's size counts whole.
      ASSERT_TRUE(ScanListing(ctx, pass.area, &pass.counts).ok());
      EXPECT_EQ(from.size, pass.counts.byteTotal);
      ctx.mutable_settings().VerifyFiles = true;
      disk.disc_size = to.size;
      EXPECT_EQ(to.line + "\r\n", run(disk, pass, ctx));
      EXPECT_EQ(to.size, pass.counts.byteTotal);
      EXPECT_EQ(to.line + "\r\n", run(disk, pass, ctx));
      // And when the file is gone, its listed size still counts.
      disk.RemoveFile("C:\\FILES\\DISC.ISO");
      EXPECT_EQ(to.line + "\r\n", run(disk, pass, ctx));
      EXPECT_EQ(to.size, pass.counts.byteTotal);
    }
  }
  // A size pushed into a line whose date stood further right: the blanks
  // before the date are taken back, as they always were.
  TestContextOver<LargeFileDisk> t;
  LargeFileDisk& disk = t.disk;
  RunContext& ctx = t.ctx;
  ctx.mutable_settings().VerifyFiles = true;
  FileAreaPass pass;
  pass.area.number = 1;
  pass.area.listingDir = kDir;
  pass.area.listingName = "SFFILES.BBS";
  disk.AddFile("C:\\FILES\\DISC.ISO", "");
  disk.disc_size = 10000000000;
  disk.AddFile(kListing,
               "DISC.ISO        0,001     03-05-96  A disc image\r\n");
  EXPECT_EQ(cases[3].line + "\r\n", run(disk, pass, ctx));
}

// Byte totals that would pass what 64 bits hold stay at the largest.
TEST(RewriteLargeFileTest, ListedTotalsBeyond64BitsStayAtTheLargest) {
  TestContext t;
  CurrentArea area;
  area.listingDir = kDir;
  area.listingName = "SFFILES.BBS";
  t.disk.AddFile(kListing,
                 Crlf({"A.ISO       9223372036854775,807  03-05-96",
                       "B.ISO       9223372036854775,807  03-05-96"}));
  ListingCounts counts;
  ASSERT_TRUE(ScanListing(t.ctx, area, &counts).ok());
  EXPECT_EQ(2, counts.fileCount);
  EXPECT_EQ(INT64_MAX, counts.byteTotal);
}

// The lines whose file is the master list or its archive, in any letter
// case; a file whose name merely begins like theirs stays.
TEST_F(RewriteTest, MasterListEntriesLeftOutButHandedOn) {
  const std::vector<std::string> lines = {
      "MASTER.TXT      0,100  03-05-96  old entry",
      "master.zip      0,050  03-05-96  old entry",
      "MASTER.TXT2     0,100  03-05-96  another file",
      "MASTER.ZIPPED   0,100  03-05-96  another file",
      "ONE.ZIP         1,000  03-05-96  a file"};
  const std::string listing =
      Crlf({lines[0], lines[1], lines[2], lines[3], lines[4]});
  t.ctx.mutable_settings().MakeMasterList = true;
  t.disk.AddFile(kListing, listing);
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(Header() + Crlf({lines[2], lines[3], lines[4]}),
            t.disk.Contents(kListing));
  EXPECT_EQ(lines, hand_overs.master_lines);

  // The last pass over the master-list area keeps them.
  pass.leaveOutMasterEntries = false;
  t.ctx.mutable_settings().MakeMasterList = false;
  t.disk.AddFile(kListing, listing);
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(Header() + listing, t.disk.Contents(kListing));
}

TEST_F(RewriteTest, HandOversAtTheFirstLine) {
  struct Case {
    bool master, master_skip, headers, file_lists;
    std::vector<std::string> calls;
    size_t master_lines;
  } cases[] = {
      {true, false, true, true, {"begin Games 1", "add Games 1000"}, 3},
      {true, false, false, true, {"add Games 1000"}, 3},
      {true, true, true, false, {}, 0},
      {false, false, true, false, {}, 0},
  };
  for (const Case& c : cases) {
    hand_overs = RecordingHandOvers();
    t.screen.WriteAt(11, 19, 3, 1, std::string(60, ' '));
    Settings& s = t.ctx.mutable_settings();
    s.MakeMasterList = c.master;
    s.MasterSkipAreas.Clear();
    if (c.master_skip) s.MasterSkipAreas.Name(4);
    s.WriteHeaders = c.headers;
    s.MakeFileLists = c.file_lists;
    t.disk.AddFile(kListing,
                   Crlf({"", "ONE.ZIP         1,000  03-05-96  a file", ""}));
    ASSERT_TRUE(Run().ok());
    EXPECT_EQ(c.calls, hand_overs.calls);
    EXPECT_EQ(c.master_lines, hand_overs.master_lines.size());
    EXPECT_EQ("File Area: Games" + std::string(44, ' '), StatusLine());
    if (c.headers && c.master && !c.master_skip) {
      // The area is handed on before the progress line names it.
      EXPECT_EQ(std::string(60, ' '), hand_overs.status_line_at_begin);
      // Emptied lines reach the master list empty.
      EXPECT_EQ("", hand_overs.master_lines[0]);
    }
  }
}

TEST_F(RewriteTest, EmptySourceGetsNothing) {
  t.ctx.mutable_settings().MakeMasterList = true;
  t.ctx.mutable_settings().MakeFileLists = true;
  t.disk.AddFile(kListing, "");
  ASSERT_TRUE(Run().ok());
  EXPECT_TRUE(t.disk.HasFile(kListing));
  EXPECT_EQ("", t.disk.Contents(kListing));
  EXPECT_TRUE(hand_overs.calls.empty());
  EXPECT_TRUE(hand_overs.master_lines.empty());
  EXPECT_EQ(std::string(60, ' '), StatusLine());
}

TEST_F(RewriteTest, ListingNotRewrittenIsOnlyRead) {
  t.ctx.mutable_settings().HeaderSkipAreas.Name(4);
  t.ctx.mutable_settings().MakeMasterList = true;
  const std::string listing =
      Crlf({"\xC9 a header line", "ONE.ZIP         1,000  03-05-96  a file"});
  t.disk.AddFile(kListing, listing);
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(listing, t.disk.Contents(kListing));
  EXPECT_FALSE(t.disk.HasFile(kBackup));
  EXPECT_EQ(
      std::vector<std::string>({"", "ONE.ZIP         1,000  03-05-96  a file"}),
      hand_overs.master_lines);
  EXPECT_EQ("File Area: Games", StatusLine().substr(0, 16));
}

TEST_F(RewriteTest, MissingListingRebuiltFromOlderBackup) {
  t.disk.AddFile(kBackup, Crlf({"OLD.ZIP         1,000  03-05-96  a file"}));
  ASSERT_TRUE(Run().ok());
  EXPECT_NE(std::string::npos,
            t.err.str().find(std::string(kListing) + " Not Found"));
  EXPECT_EQ(0, pass.counts.fileCount);
  EXPECT_EQ(Header() + Crlf({"OLD.ZIP         1,000  03-05-96  a file"}),
            t.disk.Contents(kListing));
}

TEST_F(RewriteTest, SourceThatCannotBeOpenedIsReported) {
  t.ctx.mutable_settings().HeaderSkipAreas.Name(
      4);  // the listing itself is the source
  t.disk.AddDirectory(kDir);
  ASSERT_TRUE(Run().ok());
  EXPECT_NE(std::string::npos,
            t.err.str().find(std::string(kListing) + " Cannot Open"));
  EXPECT_EQ(std::string(60, ' '), StatusLine());
}

TEST_F(RewriteTest, ListingThatCannotBeCreatedIsReported) {
  t.disk.AddFile(kBackup, Crlf({"OLD.ZIP         1,000  03-05-96  a file"}));
  t.disk.AddDirectory(kListing);  // a directory holds the listing's name
  ASSERT_TRUE(Run().ok());
  EXPECT_NE(std::string::npos,
            t.err.str().find(std::string(kListing) + " Cannot Open"));
  EXPECT_TRUE(hand_overs.calls.empty());
}

// A protected (read-only) listing cannot be created anew, as on DOS: it
// is reported like any listing that cannot be created, stays as it was,
// and the area gets nothing further; its backup is made as always.
TEST_F(RewriteTest, ProtectedListingIsKeptAndReported) {
  const std::string old = Crlf({"OLD.ZIP         1,000  03-05-96  a file"});
  t.disk.AddFile(kListing, old);
  t.disk.SetProtected(kListing, true);
  t.ctx.mutable_settings().MakeMasterList = true;
  t.ctx.mutable_settings().MakeFileLists = true;
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(
      "vantrel: File Error.... " + std::string(kListing) + " Cannot Open\n",
      t.err.str());
  EXPECT_EQ(old, t.disk.Contents(kListing));
  EXPECT_EQ(old, t.disk.Contents(kBackup));
  EXPECT_TRUE(hand_overs.calls.empty());
  EXPECT_TRUE(hand_overs.master_lines.empty());
  EXPECT_EQ(std::string(60, ' '), StatusLine());
}

// A listing that is there but cannot be read (no read permission, say) is
// reported as not found, and is never replaced: not from an older backup
// beside it, which would lose what it holds now, nor from the CD-ROM's
// listing, since nothing of it was backed up.  The area gets nothing more.
TEST(UnreadableListingTest, NeverReplaced) {
  const std::string listing =
      Crlf({"NOW.ZIP         1,000  03-05-96  the listing now"});
  const std::string older =
      Crlf({"OLD.ZIP         1,000  01-05-96  an older backup"});
  struct Case {
    const char* what;
    bool on_cd_rom;
    const char* dir;
    const char* name;
  } cases[] = {
      {"beside an older backup", false, kDir, "SFFILES.BBS"},
      {"refreshed from the CD-ROM", true, "C:\\SF\\TEXT\\", "SFFILES.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyTestContext t;
    t.ctx.mutable_settings().WriteHeaders = true;
    t.ctx.mutable_settings().HeaderStyle = 1;
    t.ctx.mutable_settings().MakeMasterList = true;
    t.ctx.mutable_settings().MakeFileLists = true;
    t.ctx.mutable_settings().UpdateFromCdRom = c.on_cd_rom;
    t.ctx.mutable_settings().ProcessCdRomAreas = c.on_cd_rom;
    FileAreaPass pass;
    pass.area.number = 7;
    pass.area.record.onCdRom = c.on_cd_rom;
    pass.area.listingDir = c.dir;
    pass.area.listingName = c.name;
    pass.area.cdSourceDir = "E:\\GAMES\\";
    const std::string path = std::string(c.dir) + c.name;
    const std::string backup = std::string(c.dir) + "SFFILES.BAK";
    t.disk.AddFile(path, listing);
    t.disk.AddFile(backup, older);
    t.disk.AddFile("E:\\GAMES\\SFFILES.BBS", older);
    t.disk.FailOpensForReading(path, dos::kAccessDenied);
    RecordingHandOvers hand_overs;
    ASSERT_TRUE(ScanListing(t.ctx, pass.area, &pass.counts).ok());
    ASSERT_TRUE(RewriteListing(t.ctx, pass, hand_overs).ok());
    EXPECT_EQ("vantrel: File Error.... " + path + " Not Found\n" +
                  "vantrel: File Error.... " + path + " Cannot Open\n",
              t.err.str());
    EXPECT_EQ(listing, t.disk.Contents(path));
    EXPECT_EQ(older, t.disk.Contents(backup));
    EXPECT_TRUE(hand_overs.calls.empty());
    EXPECT_TRUE(hand_overs.master_lines.empty());
  }
}

TEST_F(RewriteTest, FullDiskKeepsTheOldListing) {
  t.ctx.mutable_settings().MakeMasterList = true;
  const std::string listing =
      Crlf({"ONE.ZIP         1,000  03-05-96  a file",
            "TWO.ZIP         2,000  03-05-96  another file"});
  t.disk.AddFile(kListing, listing);
  // Room for the backup and part of the new listing.
  t.disk.SetWriteBudget(static_cast<long>(listing.size()) + 100);
  ASSERT_TRUE(Run().ok());  // the run goes on
  EXPECT_EQ(listing, t.disk.Contents(kListing));
  EXPECT_EQ(listing, t.disk.Contents(kBackup));
  EXPECT_NE(std::string::npos,
            t.err.str().find(std::string(kListing) + " Cannot Write"));
  EXPECT_EQ(std::string::npos, t.err.str().find("Terminated"));
  EXPECT_EQ(2u,
            hand_overs.master_lines.size());  // the master list still has them
}

TEST_F(RewriteTest, FatalErrorMidAreaKeepsTheOldListing) {
  t.ctx.mutable_settings().MakeMasterList = true;
  hand_overs.fail_after_lines = 1;
  const std::string listing =
      Crlf({"ONE.ZIP         1,000  03-05-96  a file",
            "TWO.ZIP         2,000  03-05-96  another file"});
  t.disk.AddFile(kListing, listing);
  Status s = Run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ(listing, t.disk.Contents(kListing));
}

struct CdRomCase {
  bool update, process;
  std::string expected;  // what SFFILES.7 holds afterwards
};

TEST_F(RewriteTest, CdRomListings) {
  const std::string local = Crlf({"OLD.ZIP         1,000  03-05-96  local copy",
                                  "\x02"
                                  "                                kept"});
  const std::string on_cd =
      Crlf({"NEW.ZIP         2,000  03-05-96  board's copy"});
  pass.area.record.onCdRom = true;
  pass.area.listingDir = "C:\\SF\\TEXT\\";
  pass.area.listingName = "SFFILES.7";
  pass.area.cdSourceDir = "E:\\GAMES\\";
  t.ctx.mutable_settings().VerifyFiles = true;  // never asked on a CD-ROM
  t.ctx.mutable_settings().DropMissingFiles = true;
  for (bool update : {false, true}) {
    t.ctx.mutable_settings().UpdateFromCdRom = update;
    t.ctx.mutable_settings().ProcessCdRomAreas = true;
    t.disk.AddFile("C:\\SF\\TEXT\\SFFILES.7", local);
    t.disk.AddFile("E:\\GAMES\\SFFILES.BBS", on_cd);
    ASSERT_TRUE(Run().ok());
    EXPECT_EQ(1, pass.counts.fileCount);  // the local copy's totals
    EXPECT_EQ(1000, pass.counts.byteTotal);
    EXPECT_EQ(Header() + (update ? on_cd : local),
              t.disk.Contents("C:\\SF\\TEXT\\SFFILES.7"))
        << update;
    EXPECT_EQ(local, t.disk.Contents("C:\\SF\\TEXT\\SFFILES.BAK"));
  }
  // Not processed: the local listing is only read, even when updating.
  t.ctx.mutable_settings().ProcessCdRomAreas = false;
  t.disk.AddFile("C:\\SF\\TEXT\\SFFILES.7", local);
  int cd_opens = t.disk.OpenCount("E:\\GAMES\\SFFILES.BBS");
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(cd_opens, t.disk.OpenCount("E:\\GAMES\\SFFILES.BBS"));
  EXPECT_EQ(local, t.disk.Contents("C:\\SF\\TEXT\\SFFILES.7"));
}

// A description joined onto an entry line shorter than the size columns
// begins behind them: the next night takes none of its digits for a size,
// and the listing and its totals stay as they are.
TEST_F(RewriteTest, JoinedTextNeverReachesTheSizeColumns) {
  pass.area.record.onCdRom = true;  // sizes taken at the listing's word
  pass.area.listingDir = "C:\\SF\\TEXT\\";
  pass.area.listingName = "SFFILES.7";
  t.ctx.mutable_settings().ProcessCdRomAreas = true;
  t.ctx.join_continuations = true;
  t.disk.AddFile("C:\\SF\\TEXT\\SFFILES.7",
                 Crlf({"SHORT.ZIP", "  10000000,000 bytes of it"}));
  ASSERT_TRUE(Run().ok());
  const std::string once = t.disk.Contents("C:\\SF\\TEXT\\SFFILES.7");
  EXPECT_EQ(Header() + Crlf({"SHORT.ZIP" + std::string(14, ' ') +
                             "\x02"
                             "10000000,000 bytes of it"}),
            once);
  EXPECT_EQ(0, pass.counts.byteTotal);
  ASSERT_TRUE(Run().ok());
  EXPECT_EQ(0, pass.counts.byteTotal);
  EXPECT_EQ(once, t.disk.Contents("C:\\SF\\TEXT\\SFFILES.7"));
}

TEST_F(RewriteTest, MissingCdRomListingEndsTheRun) {
  pass.area.record.onCdRom = true;
  pass.area.listingDir = "C:\\SF\\TEXT\\";
  pass.area.listingName = "SFFILES.7";
  pass.area.cdSourceDir = "E:\\GAMES\\";
  t.ctx.mutable_settings().UpdateFromCdRom = true;
  t.ctx.mutable_settings().ProcessCdRomAreas = true;
  const std::string local = Crlf({"OLD.ZIP         1,000  03-05-96  local"});
  t.disk.AddFile("C:\\SF\\TEXT\\SFFILES.7", local);
  Status s = Run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ("E:\\GAMES\\SFFILES.BBS", s.failure().path);
  EXPECT_EQ(local, t.disk.Contents("C:\\SF\\TEXT\\SFFILES.7"));
}

// Real listings written by other boards and CD-ROMs: none of them is in
// this board's layout, so they show that odd bytes, long lines, other line
// ends and other columns survive the scan and the rewrite.
// They are read from VANTREL_SAMPLE_LISTINGS, from tests/fixtures/listings,
// or from the shared samples beside the source tree, the first that exists.
std::filesystem::path SampleListingDir() {
  if (const char* dir = std::getenv("VANTREL_SAMPLE_LISTINGS")) return dir;
  std::filesystem::path source(VANTREL_SOURCE_DIR);
  std::filesystem::path in_tree = source / "tests" / "fixtures" / "listings";
  if (std::filesystem::is_directory(in_tree)) return in_tree;
  return source / ".." / "shared" / "samples" / "listings";
}

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The text with every line ended CR LF: an LF alone and a CR alone each
// become CR LF, and a last line without a line end gets one.
std::string WithCrlfLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

TEST_F(RewriteTest, RealListings) {
  std::filesystem::path dir = SampleListingDir();
  if (!std::filesystem::is_directory(dir))
    GTEST_SKIP() << "no sample listings in " << dir;
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".bbs") continue;
    ++samples;
    std::string input = ReadHostFile(entry.path());
    std::string text = input.substr(0, input.find('\x1A'));
    SCOPED_TRACE(entry.path().filename().string());

    hand_overs = RecordingHandOvers();
    t.ctx.mutable_settings().MakeMasterList = true;
    t.disk.AddFile(kListing, input);
    t.disk.RemoveFile(kBackup);
    ASSERT_TRUE(Run().ok());

    // The backup is the text (up to the 1Ah at the end of one of them)
    // with every line ended CR LF.
    std::string backup = t.disk.Contents(kBackup);
    EXPECT_EQ(WithCrlfLineEnds(text), backup);

    // Every entry line is kept, in order.
    std::string listing = t.disk.Contents(kListing);
    size_t at = 0;
    int entries = 0;
    for (size_t start = 0, end;
         (end = backup.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      std::string line = backup.substr(start, end - start);
      if (!IsEntryLine(line)) continue;
      ++entries;
      size_t found = listing.find("\r\n" + line + "\r\n", at == 0 ? 0 : at - 2);
      ASSERT_NE(std::string::npos, found) << line;
      at = found + line.size() + 4;
    }
    EXPECT_GT(entries, 0);
    // Every line, kept or not, reached the master list.
    size_t backup_lines = 0;
    for (size_t p = 0; (p = backup.find("\r\n", p)) != std::string::npos;
         p += 2)
      ++backup_lines;
    EXPECT_EQ(backup_lines, hand_overs.master_lines.size());
    EXPECT_EQ(entries, pass.counts.fileCount);

    // A second run changes nothing.
    ASSERT_TRUE(Run().ok());
    EXPECT_EQ(listing, t.disk.Contents(kListing));
  }
  EXPECT_GT(samples, 0);
}

// The rewrite reads the scan's backup from what the scan kept while it is
// small, from the disk past that: the listing is the same either way, on
// either side of the bound and at it.
TEST_F(RewriteTest, BackupKeptOrReadBackGivesTheSameListing) {
  t.ctx.mutable_settings().WriteHeaders = false;
  const std::string line = "GAME.ZIP  Shareware upload from a caller";
  for (size_t extra : {size_t{0}, size_t{1}, size_t{2}, size_t{4096}}) {
    // The backup's length: the bound less one byte, plus `extra`.
    const size_t length = kHeldBackupBytes - 1 + extra;
    std::string listing;
    while (listing.size() + line.size() + 2 <= length) listing += line + "\r\n";
    listing += std::string(length - listing.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(length, listing.size());
    SCOPED_TRACE(length);
    t.disk.AddFile(kListing, listing);
    const int reads_before = t.disk.OpenCount(kBackup);
    ASSERT_TRUE(Run().ok());
    EXPECT_EQ(listing, t.disk.Contents(kBackup));
    EXPECT_EQ(listing, t.disk.Contents(kListing));
    EXPECT_EQ(length <= kHeldBackupBytes, pass.counts.backupHeld);
    // Made by the scan; read back only past the bound.
    EXPECT_EQ(length <= kHeldBackupBytes ? 1 : 2,
              t.disk.OpenCount(kBackup) - reads_before);
  }
}

}  // namespace
}  // namespace vantrel
