/*
 * Runs the file-area pass on an in-memory disk and checks what it leaves behind. A test writes
 * area records and listings to the disk, sets switches in the context's settings, calls
 * RunFileAreaPass and then looks at the returned Status, the files, the status line or the
 * archiver calls. Two smaller tests check AreaIsSelected and SetCurrentArea without a pass. Some
 * contexts use a disk that fails chosen operations or changes while it is read. Runs within one
 * test share the disk, so a later run sees the listings an earlier one wrote.
 */
#include "fileareas/file_area_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "core/settings.h"
#include "fixtures/faulty_disk.h"
#include "fixtures/test_context.h"

namespace vantrel {
namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

constexpr const char* kAreasFile = "C:\\SF\\SFFArea.DAT";

// Strings are stored with their length in front: for "Games" byte 2 holds 5 and bytes 3 to 7 the
// letters. Replacing as many bytes as are written keeps the record at its fixed size. A name may
// take 40 bytes at most, since byte 43 is the directory's length, and the directory must end
// before the CD-ROM flag at byte 167.
std::string AreaRecord(const std::string& name, const std::string& dir,
                       bool cd_rom = false) {
  std::string r(kFileAreaRecordSize, '\0');
  r[2] = static_cast<char>(name.size());
  r.replace(3, name.size(), name);
  r[43] = static_cast<char>(dir.size());
  r.replace(44, dir.size(), dir);
  r[167] = cd_rom ? 1 : 0;
  return r;
}

// The table amounts to two ways in. An area is taken for its own sake when it is not
// header-skipped and, if on CD-ROM, either CD-ROM processing or file lists are on. Otherwise the
// master list takes it unless master_skip names it: row seven is header-skipped but still selected
// through master.
TEST(FileAreaPassTest, SelectionRule) {
  struct Case {
    bool header_skip, cd_rom, process_cd_rom, file_lists, master, master_skip;
    bool selected;
  } cases[] = {
      {false, false, false, false, false, false, true},
      {true, false, false, false, false, false, false},
      {false, true, false, false, false, false, false},
      {false, true, true, false, false, false, true},
      {false, true, false, true, false, false, true},
      {true, true, true, true, false, false, false},
      // For the master list alone.
      {true, false, false, false, true, false, true},
      {true, false, false, false, true, true, false},
      {false, true, false, false, true, false, true},
      {false, true, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    Settings s;
    if (c.header_skip) s.HeaderSkipAreas.Name(12);
    if (c.master_skip) s.MasterSkipAreas.Name(12);
    s.ProcessCdRomAreas = c.process_cd_rom;
    s.MakeFileLists = c.file_lists;
    s.MakeMasterList = c.master;
    CurrentArea area;
    area.number = 12;
    area.record.onCdRom = c.cd_rom;
    EXPECT_EQ(c.selected, AreaIsSelected(s, area))
        << c.header_skip << c.cd_rom << c.process_cd_rom << c.file_lists
        << c.master << c.master_skip;
  }
  // Numbers beyond the lists' range are never named in them.
  Settings s;
  CurrentArea area;
  area.number = 10000;
  EXPECT_TRUE(AreaIsSelected(s, area));
}

TEST(FileAreaPassTest, WhereTheListingLies) {
  FileAreaRecord record;
  record.fileDirectory = "E:\\GAMES\\";
  record.onCdRom = true;
  CurrentArea area;
  // The second argument is the record's index from zero, so 11 gives area 12. A CD-ROM area's
  // listing lies in the text directory with the area number as extension, while the files' own
  // directory becomes cdSourceDir.
  SetCurrentArea("C:\\SF\\TEXT\\", 11, record, &area);
  EXPECT_EQ(12, area.number);
  EXPECT_EQ("12", area.numberText);
  EXPECT_EQ("C:\\SF\\TEXT\\", area.listingDir);
  EXPECT_EQ("SFFILES.12", area.listingName);
  EXPECT_EQ("E:\\GAMES\\", area.cdSourceDir);

  record.fileDirectory = "C:\\FILES\\";
  record.onCdRom = false;
  SetCurrentArea("C:\\SF\\TEXT\\", 11, record, &area);
  EXPECT_EQ("C:\\FILES\\", area.listingDir);
  EXPECT_EQ("SFFILES.BBS", area.listingName);
  EXPECT_EQ("E:\\GAMES\\", area.cdSourceDir);  // left as it was

  record.onCdRom = true;
  SetCurrentArea("C:\\SF\\TEXT\\", 999, record, &area);
  EXPECT_EQ("SFFILES.1000", area.listingName);
}

// Turns headers on and names the master files, but leaves MakeMasterList to the tests that want
// it. No area file is created here, which MissingOrEmptyAreaFileIsFatal relies on.
struct PassTest : public ::testing::Test {
  PassTest() {
    Settings& s = t.ctx.mutable_settings();
    s.SpitfireDir = "C:\\SF\\";
    s.BoardName = "The Board";
    s.WriteHeaders = true;
    s.HeaderStyle = 2;
    s.MasterListName = "MASTER.TXT";
    s.MasterArchiveName = "MASTER.ZIP";
    t.ctx.node.TextDir = "C:\\SF\\TEXT\\";
    t.disk.AddDirectory("C:\\SF\\TEXT");
  }
  std::string StatusLine() { return t.screen.TextAt(11, 19, 60); }
  TestContext t;
};

TEST_F(PassTest, WalksEveryAreaAndEndsWithThanks) {
  t.disk.AddFile(kAreasFile, AreaRecord("Games", "C:\\GAMES\\") +
                                 AreaRecord("Disc", "E:\\DISC\\", true) +
                                 AreaRecord("Skipped", "C:\\SKIP\\"));
  t.ctx.mutable_settings().HeaderSkipAreas.Name(3);
  const std::string listing = "ONE.ZIP         1,000  03-05-96  a file\r\n";
  t.disk.AddFile("C:\\GAMES\\SFFILES.BBS", listing);
  t.disk.AddFile("C:\\SF\\TEXT\\SFFILES.2", listing);
  t.disk.AddFile("C:\\SKIP\\SFFILES.BBS", listing);

  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  std::string rewritten = t.disk.Contents("C:\\GAMES\\SFFILES.BBS");
  EXPECT_NE(listing, rewritten);
  EXPECT_NE(std::string::npos, rewritten.find("File Area 1 - Games"));
  EXPECT_EQ(listing, rewritten.substr(rewritten.size() - listing.size()));
  // The CD-ROM area is not processed, the skipped one is not either.
  EXPECT_EQ(listing, t.disk.Contents("C:\\SF\\TEXT\\SFFILES.2"));
  EXPECT_EQ(0, t.disk.OpenCount("C:\\SF\\TEXT\\SFFILES.2"));
  EXPECT_EQ(0, t.disk.OpenCount("C:\\SKIP\\SFFILES.BBS"));
  // The text has 37 characters and the line read is 60 wide, hence 23 blanks; remains of a longer
  // earlier message would show up here.
  EXPECT_EQ("Thank You for using Vantrel Ver 1.14a" + std::string(23, ' '),
            StatusLine());

  // A second run leaves the listings as they are.
  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  // Equality with the first result means that a second header was not put on top of the old one.
  EXPECT_EQ(rewritten, t.disk.Contents("C:\\GAMES\\SFFILES.BBS"));

  // With CD-ROM areas processed, its listing SFFILES.2 in TextDir is.
  t.ctx.mutable_settings().ProcessCdRomAreas = true;
  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  EXPECT_NE(
      std::string::npos,
      t.disk.Contents("C:\\SF\\TEXT\\SFFILES.2").find("File Area 2 - Disc"));
  // The backup takes the listing's base name, so SFFILES.2 is kept as SFFILES.BAK beside it.
  EXPECT_TRUE(t.disk.HasFile("C:\\SF\\TEXT\\SFFILES.BAK"));
}

TEST_F(PassTest, OneRecordFileVisitsOneArea) {
  t.disk.AddFile(kAreasFile, AreaRecord("Games", "C:\\GAMES\\"));
  t.disk.AddFile("C:\\GAMES\\SFFILES.BBS", "ONE.ZIP\r\n");
  // A second record read would fail and end the run.
  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  EXPECT_NE(
      std::string::npos,
      t.disk.Contents("C:\\GAMES\\SFFILES.BBS").find("File Area 1 - Games"));
  EXPECT_EQ("Thank You", StatusLine().substr(0, 9));
}

TEST_F(PassTest, MissingOrEmptyAreaFileIsFatal) {
  for (bool present : {false, true}) {
    if (present) t.disk.AddFile(kAreasFile, "");
    Status s = RunFileAreaPass(t.ctx);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
    EXPECT_EQ(ErrorKind::FileError, s.failure().kind);
    EXPECT_EQ("Error Reading SFFArea.DAT", s.failure().message);
  }
}

TEST(FileAreaPassSeekTest, FailedPositioningIsAnIoErrorWithoutBox) {
  FaultyTestContext t;
  t.ctx.mutable_settings().SpitfireDir = "C:\\SF\\";
  t.disk.AddFile(kAreasFile, AreaRecord("Games", "C:\\GAMES\\"));
  // Only positioning fails here; the file exists and holds a full record. The result must
  // therefore carry the DOS code and the path instead of the error box for an unreadable area
  // file.
  t.disk.FailSeeks(kAreasFile, dos::kAccessDenied);
  Status s = RunFileAreaPass(t.ctx);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ(dos::kAccessDenied, s.failure().dos_error);
  EXPECT_EQ(kAreasFile, s.failure().path);
}

// Appends an area to SFFArea.DAT while the pass reads area 1's listing, as
// the board may do while the pass runs.
class GrowingDisk : public MemoryDisk {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override {
    // The flag limits this to the first opening; otherwise each later opening of the listing would
    // append one more record. The listing is then opened as usual.
    if (path == "C:\\ONE\\SFFILES.BBS" && !grown) {
      grown = true;
      AddFile(kAreasFile,
              Contents(kAreasFile) + AreaRecord("Two", "C:\\TWO\\"));
    }
    return MemoryDisk::OpenForReading(path, dos_error);
  }
  bool grown = false;
};

TEST(FileAreaPassGrowthTest, AreasAppendedDuringThePassAreVisited) {
  TestContextOver<GrowingDisk> t;
  GrowingDisk& disk = t.disk;
  RunContext& ctx = t.ctx;
  ctx.mutable_settings().SpitfireDir = "C:\\SF\\";
  ctx.mutable_settings().WriteHeaders = true;
  ctx.mutable_settings().HeaderStyle = 1;
  disk.AddFile(kAreasFile, AreaRecord("One", "C:\\ONE\\"));
  disk.AddFile("C:\\ONE\\SFFILES.BBS", "ONE.ZIP\r\n");
  disk.AddFile("C:\\TWO\\SFFILES.BBS", "TWO.ZIP\r\n");
  ASSERT_TRUE(RunFileAreaPass(ctx).ok());
  // Tells a pass that did not open area 1's listing, so that nothing was appended, from one that
  // overlooked the new record.
  EXPECT_TRUE(disk.grown);
  EXPECT_NE(std::string::npos,
            disk.Contents("C:\\TWO\\SFFILES.BBS").find("File Area 2 - Two"));
}

// A stop signal that comes in mid-area ends the pass when that area is
// done: its listing is whole and no temporary file is left, the next area
// is not touched.  One that comes while the archiver runs ends the pass
// after it, before the master list is entered.
TEST_F(PassTest, StopSignalEndsThePassWhereEveryListingIsWhole) {
  Settings& s = t.ctx.mutable_settings();
  s.MakeMasterList = true;
  s.MasterListArea = 2;
  s.ArchiverLetter = 'Z';
  t.processes.programs = {{"PKZIP.EXE", "/dos/pkzip"}};
  t.disk.AddFile(kAreasFile, AreaRecord("One", "C:\\ONE\\") +
                                 AreaRecord("Two", "C:\\TWO\\"));
  const std::string one = "ONE.ZIP         1,000  03-05-96  a file\r\n";
  const std::string two = "TWO.ZIP         2,000  03-05-96  another\r\n";
  t.disk.AddFile("C:\\ONE\\SFFILES.BBS", one);
  t.disk.AddFile("C:\\TWO\\SFFILES.BBS", two);
  // Names before the run, to which the two files the run should add are appended below; a leftover
  // temporary file would make the lists differ.
  std::vector<std::string> files = t.disk.FileNames();

  // While area 1's listing is read.
  t.ctx.stop_signal = [this] {
    // Zero stands for no signal. Once area 1's listing counts as opened the same call answers
    // SIGTERM, so the signal arrives in the middle of that area.
    return t.disk.OpenCount("C:\\ONE\\SFFILES.BBS") > 0 ? SIGTERM : 0;
  };
  Status status = RunFileAreaPass(t.ctx);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(Failure::Type::kEndedEarly, status.failure().type);
  // The exit code is 128 plus the signal number: SIGTERM is 15, giving 143, and SIGHUP below is 1,
  // giving 129.
  EXPECT_EQ(143, status.failure().exit_code);
  EXPECT_EQ("stopped by SIGTERM", status.failure().message);
  const std::string rewritten = t.disk.Contents("C:\\ONE\\SFFILES.BBS");
  EXPECT_NE(std::string::npos, rewritten.find("File Area 1 - One"));
  EXPECT_EQ(one, rewritten.substr(rewritten.size() - one.size()));
  EXPECT_EQ(two, t.disk.Contents("C:\\TWO\\SFFILES.BBS"));
  EXPECT_TRUE(t.processes.calls.empty());
  files.push_back("C:\\ONE\\SFFILES.BAK");
  files.push_back("C:\\TWO\\MASTER.TXT");
  std::sort(files.begin(), files.end());
  std::vector<std::string> now = t.disk.FileNames();
  std::sort(now.begin(), now.end());
  EXPECT_EQ(files, now);

  // While the archiver runs.
  t.ctx.stop_signal = [this] { return t.processes.calls.empty() ? 0 : SIGHUP; };
  // The disk still holds area 1's rewritten listing. No program has been called yet, so the signal
  // only appears with this run's first archiver call.
  status = RunFileAreaPass(t.ctx);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(129, status.failure().exit_code);
  EXPECT_EQ(1u, t.processes.calls.size());
  EXPECT_EQ(std::string::npos,
            t.disk.Contents("C:\\TWO\\SFFILES.BBS").find("MASTER.TXT"));
  EXPECT_NE("Thank You", StatusLine().substr(0, 9));
}

// The master-list area's listing is replaced once, at the end, with the
// fresh entries: a run that stops before leaves it as it was, last night's
// entries included, and its backup is the listing as the run found it.
struct MasterAreaTest : public ::testing::Test {
  // Like PassTest but with the master list on, area 2 as its home and a disk whose syncs can be
  // made to fail. The member strings one and two are declared further down but are set before this
  // body runs.
  MasterAreaTest() {
    Settings& s = t.ctx.mutable_settings();
    s.SpitfireDir = "C:\\SF\\";
    s.BoardName = "The Board";
    s.WriteHeaders = true;
    s.HeaderStyle = 2;
    s.MakeMasterList = true;
    s.MasterListArea = 2;
    s.ArchiverLetter = 'Z';
    s.MasterListName = "MASTER.TXT";
    s.MasterArchiveName = "MASTER.ZIP";
    t.processes.programs = {{"PKZIP.EXE", "/dos/pkzip"}};
    t.ctx.node.TextDir = "C:\\SF\\TEXT\\";
    t.disk.AddDirectory("C:\\SF\\TEXT");
    t.disk.AddFile(kAreasFile, AreaRecord("One", "C:\\ONE\\") +
                                   AreaRecord("Two", "C:\\TWO\\"));
    t.disk.AddFile("C:\\ONE\\SFFILES.BBS", one);
    t.disk.AddFile(kMasterListing, two);
  }
  static constexpr const char* kMasterListing = "C:\\TWO\\SFFILES.BBS";
  const std::string one = "ONE.ZIP         1,000  03-05-96  a file\r\n";
  const std::string two =
      "TWO.ZIP         2,000  03-05-96  another\r\n"
      "MASTER.TXT      0,100  01-01-96  last night's list\r\n";
  FaultyTestContext t;
};

TEST_F(MasterAreaTest, ListingReplacedOnceWithTheEntries) {
  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  const std::string listing = t.disk.Contents(kMasterListing);
  EXPECT_NE(std::string::npos, listing.find("File Area 2 - Two"));
  EXPECT_EQ(std::string::npos, listing.find("last night's list"));
  // One occurrence means last night's line was dropped and a fresh one entered; two would mean
  // that the entries pile up from run to run.
  EXPECT_EQ(1u, Occurrences(listing, "MASTER.TXT"));
  EXPECT_EQ(two, t.disk.Contents("C:\\TWO\\SFFILES.BAK"));
  EXPECT_FALSE(t.ctx.write_failed);
}

TEST_F(MasterAreaTest, StopOrFailedWaitBeforeTheEntriesKeepsTheOldListing) {
  // Stopped while the archiver runs.
  t.ctx.stop_signal = [this] { return t.processes.calls.empty() ? 0 : SIGHUP; };
  ASSERT_FALSE(RunFileAreaPass(t.ctx).ok());
  EXPECT_EQ(two, t.disk.Contents(kMasterListing));
  EXPECT_EQ(two, t.disk.Contents("C:\\TWO\\SFFILES.BAK"));

  // The new listing's data cannot be waited for: it is given up.
  t.ctx.stop_signal = [] { return 0; };
  // The first run's archiver call is still recorded, so the old signal function would stop this
  // run at once; it had to be replaced first. A failed wait for the listing does not fail the run:
  // it sets write_failed and the path is reported.
  t.disk.FailSyncs(kMasterListing, dos::kWriteFailure);
  ASSERT_TRUE(RunFileAreaPass(t.ctx).ok());
  EXPECT_EQ(two, t.disk.Contents(kMasterListing));
  EXPECT_EQ(two, t.disk.Contents("C:\\TWO\\SFFILES.BAK"));
  EXPECT_TRUE(t.ctx.write_failed);
  EXPECT_NE(std::string::npos,
            t.err.str().find("C:\\TWO\\SFFILES.BBS Cannot Write"));
}

TEST_F(MasterAreaTest, BackupNotOnTheDiskEndsTheRunBeforeItsListing) {
  // A failed wait for a backup weighs more than one for a listing: the run ends with an I/O error,
  // as replacing the listing then could lose the only good copy.
  t.disk.FailSyncs("C:\\ONE\\SFFILES.BAK", dos::kWriteFailure);
  Status status = RunFileAreaPass(t.ctx);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(Failure::Type::kIoError, status.failure().type);
  EXPECT_EQ("C:\\ONE\\SFFILES.BAK", status.failure().path);
  EXPECT_EQ(one, t.disk.Contents("C:\\ONE\\SFFILES.BBS"));
  EXPECT_EQ(two, t.disk.Contents(kMasterListing));
}

}  // namespace
}  // namespace vantrel
