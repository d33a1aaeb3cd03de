#include "fileareas/listing_scan.h"

#include <gtest/gtest.h>

#include "fileareas/listing_lines.h"
#include "fixtures/byte_checks.h"
#include "fixtures/test_context.h"

namespace vantrel {
namespace {

constexpr const char* kDir = "C:\\FILES\\";
constexpr const char* kListing = "C:\\FILES\\SFFILES.BBS";
constexpr const char* kBackup = "C:\\FILES\\SFFILES.BAK";

struct ScanTest : public ::testing::Test {
  ScanTest() {
    area.number = 3;
    area.listingDir = kDir;
    area.listingName = "SFFILES.BBS";
  }
  ListingCounts Scan() {
    ListingCounts counts;
    counts.fileCount = 99;  // the scan starts from zero
    status = ScanListing(t.ctx, area, &counts);
    return counts;
  }
  TestContext t;
  CurrentArea area;
  Status status;
};

// One line of each kind the counting rules tell apart.
const char kMixedListing[] =
    "\xC9\xCD\xCD header\r\n"
    "PRESENT.ZIP     0,100  03-05-96  on the disk, 5 bytes\r\n"
    "\x02"
    "continued\r\n"
    "MISSING.ZIP     2,000  03-05-96  missing, comma in column 18\r\n"
    "A,B.ZIP         1,000  03-05-96  missing, first comma in column 2\r\n"
    "SUBDIR          0,007  03-05-96  a directory of that name\r\n"
    "BADSIZE.ZIP     1,23 x 03-05-96  missing, size unreadable\r\n"
    "                                 indented continuation\r\n"
    "\r\n";

// A disk that records the names the scan asks for together.
class AskedNamesDisk : public MemoryDisk {
 public:
  std::vector<std::string> asked;
  void ProbeFilesIn(const std::string& dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* probes) override {
    asked.insert(asked.end(), names.begin(), names.end());
    MemoryDisk::ProbeFilesIn(dir, names, probes);
  }
};

// The names the file layer is given to measure ahead are exactly those the
// scan then asks for, in its order: over a byte-order mark, line ends of
// every kind, header and continuation lines, names that name no file, a
// listing of more than one batch, a 1Ah with lines behind it and the end
// of the text at the last 1Ah.
TEST(ListedNamesTest, AreThoseTheScanAsksFor) {
  std::string listing = "\xEF\xBB\xBF" + std::string(kMixedListing);
  listing += "LF.ZIP 1\nCR.ZIP 2\rLONGER_THAN_12.ZIP 3\r\nA:B.ZIP\r\n"
             "\x02.ZIP\r\n  X.ZIP\r\n";
  for (int i = 0; i < 2500; ++i)
    listing += "F" + std::to_string(i) + ".ZIP    1,000  03-05-96  x\r\n";
  listing += "LAST.ZIP\x1A"
             "AFTER.ZIP\r\n\x1A\r\n";
  TestContextOver<AskedNamesDisk> t;
  AskedNamesDisk& disk = t.disk;
  RunContext& ctx = t.ctx;
  disk.AddFile(kListing, listing);
  ctx.mutable_settings().VerifyFiles = true;
  CurrentArea area;
  area.listingDir = kDir;
  area.listingName = "SFFILES.BBS";
  ListingCounts counts;
  ListedFileLookups lookups;
  ASSERT_TRUE(ScanListing(ctx, area, &counts, &lookups).ok());
  int open_error = 0;
  std::vector<std::string> ahead, first;
  ListedNamesOf(*disk.OpenForReading(kListing, &open_error), 100000, &ahead);
  EXPECT_EQ(2500u + 11u, disk.asked.size());
  EXPECT_EQ("PRESENT.ZIP", disk.asked.front());
  EXPECT_EQ("AFTER.ZIP", disk.asked.back());
  EXPECT_EQ(disk.asked, ahead);
  ListedNamesOf(*disk.OpenForReading(kListing, &open_error), 3, &first);
  EXPECT_EQ(std::vector<std::string>(ahead.begin(), ahead.begin() + 3), first);
}

TEST_F(ScanTest, CountingRules) {
  struct Case {
    bool verify, drop, cd_rom;
    int64_t files, bytes;
  } cases[] = {
      // Listed sizes only: 100 + 2000 + 1000 + 7, the unreadable one adds 0.
      {false, false, false, 5, 3107},
      {false, true, false, 5, 3107},
      // A CD-ROM area is never looked up, and nothing is dropped.
      {true, true, true, 5, 3107},
      // Looked up: 5 from the disk, 2000 listed (comma in column 18), 0 for
      // the line whose first comma is elsewhere, the directory keeps its
      // listed 7, the unreadable size counts without bytes.
      {true, false, false, 5, 2012},
      // Missing entries dropped: only the file and the directory remain.
      {true, true, false, 2, 12},
  };
  for (const Case& c : cases) {
    t.disk.AddFile(kListing, kMixedListing);
    t.disk.AddFile("c:\\files\\present.zip", "12345");
    t.disk.AddDirectory("C:\\FILES\\SUBDIR");
    t.ctx.mutable_settings().VerifyFiles = c.verify;
    t.ctx.mutable_settings().DropMissingFiles = c.drop;
    t.ctx.mutable_settings().ProcessCdRomAreas = true;
    area.record.onCdRom = c.cd_rom;
    ListingCounts counts = Scan();
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(c.files, counts.fileCount) << c.verify << c.drop << c.cd_rom;
    EXPECT_EQ(c.bytes, counts.byteTotal) << c.verify << c.drop << c.cd_rom;
  }
}

TEST_F(ScanTest, BackupHoldsEveryLineExactlyAsRead) {
  std::string long_line = "LONG.ZIP        0,001  " + std::string(600, 'd') +
                          "\x02" + std::string(300, 'e');
  t.disk.AddFile(kListing, "\xEF\xBB\xBF"
                           "A.ZIP           0,001\r\n" +
                               long_line +
                               "\r\nlf\nonly\r\rlast"
                               "\x1A"
                               "behind a mark\r\n\x1A" +
                               std::string("\0\r\n", 3));
  t.ctx.mutable_settings().VerifyFiles = true;
  t.ctx.mutable_settings().DropMissingFiles =
      true;  // dropped lines are backed up too
  ListingCounts counts = Scan();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(0, counts.fileCount);
  // The byte-order mark first, as read; every line ended CR LF; the marks
  // dropped and the padding behind the last one left out.
  EXPECT_EQ("\xEF\xBB\xBF"
            "A.ZIP           0,001\r\n" +
                long_line + "\r\nlf\r\nonly\r\n\r\nlast\r\nbehind a mark\r\n",
            t.disk.Contents(kBackup));
}

// The backup is the listing itself (a second name of it) exactly where its
// bytes would be the listing's: every line ended CR LF, no 1Ah, a
// byte-order mark kept either way; otherwise, where the layer refuses the
// link, and for a backup too large to hold, a copy of the lines.  The
// rewrite reads the backup's bytes from memory either way (but for the
// large one).
TEST_F(ScanTest, BackupIsTheListingWhereItsBytesWouldBeTheListings) {
  const std::string large(kHeldBackupBytes + 10, 'x');
  struct Case {
    const char* what;
    std::string listing;
    bool links;
    std::string backup;
    bool linked;
  } cases[] = {
      {"CR LF", "ONE.ZIP 1,000\r\n\r\nTWO\r\n", true,
       "ONE.ZIP 1,000\r\n\r\nTWO\r\n", true},
      {"mark", "\xEF\xBB\xBFONE\r\n", true, "\xEF\xBB\xBFONE\r\n", true},
      {"empty", "", true, "", true},
      {"refused", "ONE\r\n", false, "ONE\r\n", false},
      {"LF", "ONE\r\nTWO\n", true, "ONE\r\nTWO\r\n", false},
      {"CR", "ONE\rTWO\r\n", true, "ONE\r\nTWO\r\n", false},
      {"no end", "ONE\r\nTWO", true, "ONE\r\nTWO\r\n", false},
      {"end mark", "ONE\r\n\x1A", true, "ONE\r\n", false},
      {"large", large + "\r\n", true, large + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.disk.AddFile(kListing, c.listing);
    t.disk.AddFile(kBackup, "an older backup");
    t.disk.SetBackupLinks(c.links);
    const int links_before = t.disk.BackupLinksMade();
    ListingCounts counts = Scan();
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(SameBytes(c.backup, t.disk.Contents(kBackup)));
    EXPECT_EQ(c.linked ? 1 : 0, t.disk.BackupLinksMade() - links_before);
    EXPECT_EQ(c.what != std::string("large"), counts.backupHeld);
    if (counts.backupHeld) {
      EXPECT_TRUE(SameBytes(c.backup, counts.backupBytes));
    }
  }
}

TEST_F(ScanTest, ListingsNotRewrittenGetNoBackup) {
  struct Case {
    bool header_skip, cd_rom, process_cd_rom, backup;
  } cases[] = {
      {false, false, false, true}, {true, false, false, false},
      {false, true, false, false}, {false, true, true, true},
      {true, true, true, false},
  };
  for (const Case& c : cases) {
    t.disk.RemoveFile(kBackup);
    t.disk.AddFile(kListing, "ONE.ZIP         1,000\r\n");
    t.ctx.mutable_settings().HeaderSkipAreas.Clear();
    if (c.header_skip) t.ctx.mutable_settings().HeaderSkipAreas.Name(3);
    t.ctx.mutable_settings().ProcessCdRomAreas = c.process_cd_rom;
    area.record.onCdRom = c.cd_rom;
    ListingCounts counts = Scan();
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(1, counts.fileCount);  // counted either way
    EXPECT_EQ(1000, counts.byteTotal);
    EXPECT_EQ(c.backup, t.disk.HasFile(kBackup))
        << c.header_skip << c.cd_rom << c.process_cd_rom;
  }
}

TEST_F(ScanTest, EmptyListingGivesEmptyBackup) {
  t.disk.AddFile(kListing, "");
  t.disk.AddFile(kBackup, "an older backup");
  ListingCounts counts = Scan();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(0, counts.fileCount);
  EXPECT_EQ(0, counts.byteTotal);
  EXPECT_TRUE(t.disk.HasFile(kBackup));
  EXPECT_EQ("", t.disk.Contents(kBackup));
}

TEST_F(ScanTest, MissingListingIsReportedAndCountsNothing) {
  t.disk.AddDirectory(kDir);
  t.disk.AddFile(kBackup, "an older backup");
  ListingCounts counts = Scan();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(0, counts.fileCount);
  EXPECT_NE(std::string::npos,
            t.err.str().find("C:\\FILES\\SFFILES.BBS Not Found"));
  EXPECT_EQ(std::string::npos, t.err.str().find("Terminated"));
  EXPECT_EQ("an older backup", t.disk.Contents(kBackup));
}

TEST_F(ScanTest, BackupThatCannotBeCreatedIsFatal) {
  t.disk.AddFile(kListing, "ONE.ZIP         1,000\r\n");
  t.disk.AddDirectory(kBackup);  // a directory stands in the way
  Scan();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, status.failure().type);
  EXPECT_EQ(ErrorKind::FileError, status.failure().kind);
  EXPECT_EQ("C:\\FILES\\SFFILES.BAK Cannot Create", status.failure().message);
}

TEST_F(ScanTest, FailedBackupWriteEndsTheRun) {
  t.disk.AddFile(kListing, "ONE.ZIP         1,000\r\n");
  t.disk.SetWriteBudget(5);
  Scan();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(Failure::Type::kIoError, status.failure().type);
  EXPECT_EQ(dos::kWriteFailure, status.failure().dos_error);
  EXPECT_EQ(kBackup, status.failure().path);
}

}  // namespace
}  // namespace vantrel
