/*
 * Takes a master list through its life on an in-memory disk: it is created with five top lines,
 * given area blocks and copied listing lines, closed, archived, and then entered in the listing of
 * its own area. CreateMasterList fills the MasterList that the later calls share, and the text
 * appears on the disk under the list's name only at the close, so the list has to be closed before
 * its bytes are read back. The entry tests skip that stage and fill the MasterList by hand.
 * EnterMasterList reports through go_on whether the pass continues to a second run over that area.
 */
#include "fileareas/master_list.h"

#include <gtest/gtest.h>

#include "fileareas/file_area_pass.h"
#include "fixtures/byte_checks.h"
#include "fixtures/test_context.h"
#include "support/format.h"

namespace vantrel {
namespace {

const std::string kDir = "C:\\MASTER\\";
// Descriptions start in column 34, so 33 blanks set a continuation line under them.
const std::string kIndent(33, ' ');

struct MasterListTest : public ::testing::Test {
  MasterListTest() {
    Settings& s = t.ctx.mutable_settings();
    s.BoardName = "The Test Board";
    s.SysopName = "Ann Sysop";
    s.MakeMasterList = true;
    s.MakeFileLists = true;
    s.MasterListArea = 3;
    s.MasterListName = "ALLFILES.TXT";
    s.MasterArchiveName = "ALLFILES.ZIP";
    s.ArchiverLetter = 'Z';
    s.MasterListDescription = "All files on the board";
    record.areaName = "Master Area";
    record.fileDirectory = kDir;
    record.securityLevel = 10;
    // CreateMasterList fails when the directory is not on the disk, so it must be there before a
    // test starts.
    t.disk.AddDirectory(kDir);
  }

  // The master list's bytes after its top lines.
  std::string Body() {
    std::string all = t.disk.Contents(kDir + "ALLFILES.TXT");
    std::vector<std::string> lines = EndedCrlfLines(all);
    // A fatal ASSERT cannot stand in a function that returns a value, so a short list is only
    // noted here and the function runs on.
    EXPECT_GE(lines.size(), 5u);
    size_t top = 0;
    // Each step finds one line end and moves past its two bytes, so after five steps top is where
    // the sixth line begins.
    for (int i = 0; i < 5; ++i) top = all.find("\r\n", top) + 2;
    return all.substr(top);
  }

  TestContext t;
  FileAreaRecord record;
  MasterList master;
};

TEST_F(MasterListTest, TopLinesAndAreaBlock) {
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), master, record).ok());
  EXPECT_EQ(kDir, master.masterDir);
  EXPECT_EQ("Master Area", master.masterAreaName);
  CurrentArea area;
  area.number = 12;
  area.record.areaName = "Utilities";
  // The file count comes first and the bytes second: 34 shows up under Total Files and 1234567
  // under Total Bytes.
  ListingCounts counts{34, 1234567};
  ASSERT_TRUE(BeginMasterListArea(master, area, counts).ok());
  ASSERT_TRUE(CloseMasterList(master).ok());

  std::vector<std::string> lines =
      EndedCrlfLines(t.disk.Contents(kDir + "ALLFILES.TXT"));
  // Five top lines and seven of the area block, which opens with an empty line of its own.
  ASSERT_EQ(12u, lines.size());
  EXPECT_EQ("", lines[0]);
  // Centred in 77 columns: the 14 characters of the name leave 63 dashes, and the odd one goes to
  // the right, giving 31 and 32. The sysop text below has 16 characters and splits its 61 dashes
  // into 30 and 31.
  EXPECT_EQ(std::string(31, '-') + "The Test Board" + std::string(32, '-'),
            lines[1]);
  EXPECT_EQ(std::string(30, '-') + "Sysop: Ann Sysop" + std::string(31, '-'),
            lines[2]);
  // The credit line: the version and whom to tell of problems, in full.
  EXPECT_EQ(77u, lines[3].size());
  EXPECT_EQ("-Vantrel Ver 1.14a - report problems to the Vantrel project's "
            "issue tracker--",
            lines[3]);
  EXPECT_EQ("", lines[4]);

  const std::string rule(76, '\xCD');
  EXPECT_EQ("", lines[5]);
  EXPECT_EQ("\xD5" + rule + "\xB8", lines[6]);
  // The name is padded to 57 characters, here 9 and 48 blanks, so that the right half starts in
  // the same column in this row and the next. The number is right-aligned in four columns after a
  // blank.
  EXPECT_EQ("\xB3 Utilities" + std::string(48, ' ') + "File Area:   12   \xB3",
            lines[7]);
  EXPECT_EQ("\xB3 Total Bytes: 1,234,567" + std::string(33, ' ') +
                "Total Files:   34   \xB3",
            lines[8]);
  EXPECT_EQ("\xC6" + rule + "\xB5", lines[9]);
  EXPECT_EQ("\xB3 Filename       Size   Date     File Description         "
            "(Vantrel Ver 1.14a)\xB3",
            lines[10]);
  EXPECT_EQ("\xD4" + rule + "\xBE", lines[11]);
  for (size_t i = 6; i < 12; ++i) EXPECT_EQ(78u, lines[i].size()) << i;
}

TEST_F(MasterListTest, AreaBlockCutsTheNameButNotTheNumbers) {
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), master, record).ok());
  CurrentArea area;
  area.number = 12345;
  // Sixty characters, three more than the name's 57 columns, so exactly the letters CUT must be
  // gone from the row.
  area.record.areaName = std::string(57, 'n') + "CUT";
  ASSERT_TRUE(BeginMasterListArea(master, area, ListingCounts{123456, 0}).ok());
  ASSERT_TRUE(CloseMasterList(master).ok());
  // Body has dropped the top lines, so index 2 here is the row that has index 7 in the whole list.
  std::vector<std::string> lines = EndedCrlfLines(Body());
  ASSERT_EQ(7u, lines.size());
  // A number wider than its four columns pushes the right border out instead of losing digits:
  // this row is 79 bytes long and the one with 123456 files is 80, against 78 in a normal block.
  EXPECT_EQ("\xB3 " + std::string(57, 'n') + "File Area: 12345   \xB3",
            lines[2]);
  EXPECT_EQ("\xB3 Total Bytes: 0" + std::string(41, ' ') +
                "Total Files: 123456   \xB3",
            lines[3]);
}

// A 02h marks where a continuation was joined on. CopyToMasterList turns each one into a line end
// plus the indent, even at the start or end of the line or next to another, so two in a row give a
// line of blanks between them. An empty line writes nothing at all, not even a line end.
TEST_F(MasterListTest, UnfoldsJoinedDescriptionLines) {
  const std::string long_entry = "BIG.ZIP " + std::string(392, 'x');
  struct Case {
    std::string line;
    std::string written;
  } cases[] = {
      {"", ""},
      {"PLAIN.ZIP   0,100", "PLAIN.ZIP   0,100\r\n"},
      {"A.ZIP  first\x02second\x02third",
       "A.ZIP  first\r\n" + kIndent + "second\r\n" + kIndent + "third\r\n"},
      {"\x02only continued", kIndent + "only continued\r\n"},
      {"B.ZIP  ends\x02", "B.ZIP  ends\r\n" + kIndent + "\r\n"},
      {"C.ZIP\x02\x02last",
       "C.ZIP\r\n" + kIndent + "\r\n" + kIndent + "last\r\n"},
      // Nothing of a long description is lost.
      {long_entry + "\x02" + std::string(300, 'y'),
       long_entry + "\r\n" + kIndent + std::string(300, 'y') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case creates the list anew under the same name, and Body must then show nothing of the
    // case before.
    MasterList m;
    ASSERT_TRUE(
        CreateMasterList(t.disk, t.hints, t.ctx.settings(), m, record).ok());
    ASSERT_TRUE(CopyToMasterList(m, c.line).ok());
    ASSERT_TRUE(CloseMasterList(m).ok());
    EXPECT_EQ(c.written, Body());
  }
}

TEST_F(MasterListTest, WritesInBlocksOf4096Bytes) {
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), master, record).ok());
  const std::string line(98, 'x');  // 100 bytes with CR LF
  // The top lines come to 241 bytes, two of 2 and three of 79 with their line ends. Another 5000
  // make 5241, which fills one block and leaves 1145 bytes in the buffer; a second block would
  // need 8192.
  const size_t top = master.buffer.size();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(CopyToMasterList(master, line).ok());
  // One block went out; the list takes its name only when it is closed.
  EXPECT_EQ(top + 50u * 100u - 4096u, master.buffer.size());
  EXPECT_EQ("", t.disk.Contents(kDir + "ALLFILES.TXT"));
  ASSERT_TRUE(CloseMasterList(master).ok());
  // The close has to write out the rest that did not fill a block. It also lets go of the file,
  // which is why the pointer is null afterwards.
  EXPECT_EQ(50u * 100u, Body().size());
  EXPECT_EQ(nullptr, master.file);
}

TEST_F(MasterListTest, CreateAndWriteFailuresEndTheRun) {
  record.fileDirectory = "D:\\MISSING\\";
  Status created =
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), master, record);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(Failure::Type::kIoError, created.failure().type);
  EXPECT_EQ("D:\\MISSING\\ALLFILES.TXT", created.failure().path);

  record.fileDirectory = kDir;
  MasterList full;
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), full, record).ok());
  // Set after the list is created, so that only the block write can fail. The 5000 characters
  // overfill a 4096-byte block, which forces a write within CopyToMasterList itself; a short line
  // would stay in the buffer and the error would not show in this call.
  t.disk.SetWriteBudget(10);
  Status written = CopyToMasterList(full, std::string(5000, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(Failure::Type::kIoError, written.failure().type);
  EXPECT_EQ(dos::kWriteFailure, written.failure().dos_error);
}

TEST_F(MasterListTest, MissingMasterListAreaIsFatal) {
  t.ctx.mutable_settings().SpitfireDir = "C:\\SF\\";
  // Room for two 256-byte records: area 3 lies past the end, while 0 and -1 lie before the first
  // area.
  t.disk.AddFile("C:\\SF\\SFFArea.DAT", std::string(2 * 256, '\0'));
  for (int number : {0, -1, 3}) {
    SCOPED_TRACE(number);
    FileAreaPass pass;
    int err = 0;
    pass.areas.path = "C:\\SF\\SFFArea.DAT";
    pass.areas.file = t.disk.OpenForReading(pass.areas.path, &err);
    t.ctx.mutable_settings().MasterListArea = static_cast<int16_t>(number);
    Status s = StartMasterList(t.ctx, pass);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
    EXPECT_EQ(ErrorKind::ConfigError, s.failure().kind);
    EXPECT_EQ(
        "File Area " + std::to_string(number) + " Not Found to put Masterlist",
        s.failure().message);
    EXPECT_FALSE(t.disk.HasFile(kDir + "ALLFILES.TXT"));
  }
}

TEST_F(MasterListTest, ArchiveClosesTheListRunsTheArchiverAndRedraws) {
  t.processes.programs = {{"PKZIP.EXE", "/opt/dos/PKZIP.EXE"}};
  FileAreaPass pass;
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), pass.master, record)
          .ok());
  ASSERT_TRUE(CopyToMasterList(pass.master, "A.ZIP").ok());
  // The test does not close the list itself. ArchiveMasterList has to do it first, because the
  // archiver is given the file by name.
  ASSERT_TRUE(ArchiveMasterList(t.ctx, pass).ok());

  EXPECT_EQ("A.ZIP\r\n", Body());  // written out before the archiver ran
  ASSERT_EQ(1u, t.processes.calls.size());
  EXPECT_EQ("/opt/dos/PKZIP.EXE", t.processes.calls[0].program);
  // The archive is named before the file that goes into it, and the redirection is handed over as
  // the last argument with its < still in front.
  EXPECT_EQ((std::vector<std::string>{"C:\\MASTER\\ALLFILES.ZIP",
                                      "C:\\MASTER\\ALLFILES.TXT",
                                      "<E:\\COMMENT.FIL"}),
            t.processes.calls[0].arguments);
  EXPECT_NE(std::string::npos, t.screen.RowText(6).find("Vantrel Ver 1.14a"));
  EXPECT_NE(std::string::npos, t.screen.RowText(16).find("The Test Board"));
}

// The host's archiver that cannot make the archive (here the memory disk
// has no directory for it to work in): the failure is reported over the
// redrawn status screen, the run is marked as one with a failed write, and
// the old archive gets no entry.
TEST_F(MasterListTest, ArchiveNotMadeIsReportedOverTheRedrawnScreen) {
  t.processes.programs = {{"zip", "/usr/bin/zip"}};
  t.disk.AddFile(kDir + "ALLFILES.ZIP", "an old archive");
  FileAreaPass pass;
  ASSERT_TRUE(
      CreateMasterList(t.disk, t.hints, t.ctx.settings(), pass.master, record)
          .ok());
  // The Status is ok although no archive was made: the failure is kept in write_failed and
  // archiveNotMade and the pass goes on, unlike a failed write of the list, which comes back in
  // the Status.
  ASSERT_TRUE(ArchiveMasterList(t.ctx, pass).ok());

  EXPECT_TRUE(t.processes.calls.empty());
  EXPECT_NE(std::string::npos, t.screen.RowText(6).find("Vantrel Ver 1.14a"));
  EXPECT_EQ("Compression Type Error.....", t.screen.TextAt(22, 10, 27));
  EXPECT_EQ("C:\\MASTER\\ALLFILES.ZIP Not Made", t.screen.TextAt(22, 11, 31));
  EXPECT_NE(std::string::npos,
            t.err.str().find("vantrel: Compression Type Error..... "
                             "C:\\MASTER\\ALLFILES.ZIP Not Made\n"))
      << t.err.str();
  EXPECT_TRUE(t.ctx.write_failed);
  EXPECT_TRUE(pass.master.archiveNotMade);

  bool go_on = false;
  // The old ALLFILES.ZIP is still on the disk, so checking that the file exists would not keep it
  // out of the listing; archiveNotMade has to do that.
  AddMasterListEntries(t.ctx, pass.master, &go_on);
  EXPECT_TRUE(go_on);
  std::vector<std::string> lines =
      EndedCrlfLines(t.disk.Contents(kDir + "SFFILES.BBS"));
  ASSERT_EQ(1u, lines.size());
  // rfind from position 0 can match only at the start, so this asks whether the line begins with
  // the name.
  EXPECT_EQ(0u, lines[0].rfind("ALLFILES.TXT ", 0)) << lines[0];
  EXPECT_EQ("an old archive", t.disk.Contents(kDir + "ALLFILES.ZIP"));
}

// The entries in the master-list area's listing.
struct MasterListEntriesTest : public MasterListTest {
  // The base constructor has already set record and made the directory. No list is open here, and
  // the files are made 12 and 3456 bytes long to give the sizes 0,012 and 3,456.
  MasterListEntriesTest() {
    master.masterDir = kDir;
    master.masterAreaName = "Master Area";
    master.record = record;
    t.disk.AddFile(kDir + "ALLFILES.TXT", std::string(12, 'l'));
    t.disk.AddFile(kDir + "ALLFILES.ZIP", std::string(3456, 'z'));
  }
  std::string Listing() { return t.disk.Contents(kDir + "SFFILES.BBS"); }

  const std::string list_entry =
      "ALLFILES.TXT    0,012  03-05-96  All files on the board\r\n";
  const std::string archive_entry =
      "ALLFILES.ZIP    3,456  03-05-96  All files on the board\r\n";
};

TEST_F(MasterListEntriesTest, AppendsBothEntriesInTheListingLayout) {
  t.disk.AddFile(kDir + "SFFILES.BBS", "OLD.ZIP      0,001  01-01-96  Old\r\n");
  // Starts as the opposite of the expected value, so that a call which leaves it unset is caught.
  bool go_on = false;
  AddMasterListEntries(t.ctx, master, &go_on);
  EXPECT_TRUE(go_on);
  EXPECT_EQ(
      "OLD.ZIP      0,001  01-01-96  Old\r\n" + list_entry + archive_entry,
      Listing());
  // Name in columns 1-13, size 14-21, date 24-31, description from 34.
  EXPECT_EQ(0u, list_entry.find("ALLFILES.TXT"));
  // find counts from 0, so 16 is column 17: the five characters of 0,012 fill the right end of the
  // size field, columns 17 to 21.
  EXPECT_EQ(16u, list_entry.find("0,012"));
  EXPECT_EQ(23u, list_entry.find("03-05-96"));
  EXPECT_EQ(33u, list_entry.find("All files"));
}

TEST_F(MasterListEntriesTest, DateOfAnotherCentury) {
  // The year is written as its last two digits, so 2003 gives 03, where counting from 1900 would
  // give 103.
  t.clock.date = CalendarDate{2003, 11, 28};
  bool go_on = false;
  AddMasterListEntries(t.ctx, master, &go_on);
  EXPECT_EQ("ALLFILES.TXT    0,012  11-28-03  All files on the board\r\n"
            "ALLFILES.ZIP    3,456  11-28-03  All files on the board\r\n",
            Listing());
}

TEST_F(MasterListEntriesTest, MissingFileGetsNoEntry) {
  t.disk.RemoveFile(kDir + "ALLFILES.ZIP");
  bool go_on = false;
  AddMasterListEntries(t.ctx, master, &go_on);
  EXPECT_TRUE(go_on);
  EXPECT_EQ(list_entry, Listing());
}

TEST_F(MasterListEntriesTest, AppendsFromTheEndOfTextOfTheLastBlock) {
  // 184 bytes with the 1Ah at offset 1, before the last 128, so it does not end the text.
  std::string early_eof = "A\x1A" + std::string(180, 'b') + "\r\n";
  // The first 128 bytes hold a 1Ah at offset 1, and the next one is at offset 128. Of the 133
  // bytes in all, only the second mark falls in the last block.
  std::string late_eof = "C\x1A" + std::string(126, 'd') +
                         "\x1A"
                         "junk";
  struct Case {
    std::string old_listing;
    std::string kept;
  } cases[] = {
      {"A.ZIP\r\n\x1A", "A.ZIP\r\n"},
      {"", ""},
      {"NO EOF\r\n", "NO EOF\r\n"},
      // A 1Ah before the last block of 128 bytes is kept.
      {early_eof, early_eof},
      // The first 1Ah of the last block ends the old text when only end
      // marks, line ends and padding follow it.
      {late_eof.substr(0, 128) + "\x1A\r\n" + std::string(3, '\0'),
       late_eof.substr(0, 128)},
      // Text behind it is kept, up to the 1Ah that ends it, and the
      // entries start a line of their own.
      {late_eof, late_eof + "\r\n"},
      {"A.ZIP\r\n\x1A"
       "NEW.ZIP\n",
       "A.ZIP\r\n\x1A"
       "NEW.ZIP\n"},
      {"A.ZIP\x1A"
       "NEW.ZIP\r\n\x1A\x1A",
       "A.ZIP\x1A"
       "NEW.ZIP\r\n"},
  };
  // A lone LF counts as a line end too, so the listing ending in one gets no extra CR LF, whereas
  // junk stops in the middle of a line and does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_listing.size());
    t.disk.AddFile(kDir + "SFFILES.BBS", c.old_listing);
    bool go_on = false;
    AddMasterListEntries(t.ctx, master, &go_on);
    EXPECT_TRUE(go_on);
    // The match is exact, so it also shows that no new 1Ah is written behind the entries.
    EXPECT_EQ(c.kept + list_entry + archive_entry, Listing());
  }
}

TEST_F(MasterListEntriesTest, MissingListingIsCreated) {
  bool go_on = false;
  AddMasterListEntries(t.ctx, master, &go_on);
  EXPECT_TRUE(go_on);
  EXPECT_EQ(list_entry + archive_entry, Listing());
  // Under the name every area's listing has, as DOS would store it.
  EXPECT_EQ(kDir + "SFFILES.BBS", t.disk.StoredName(kDir + "SFFILES.BBS"));

  // An existing listing keeps the name it has.
  t.disk.RemoveFile(kDir + "SFFILES.BBS");
  t.disk.AddFile(kDir + "sffiles.bbs", "");
  AddMasterListEntries(t.ctx, master, &go_on);
  // The listing is found whatever the case of its name, and the new text must go back under the
  // stored name.
  EXPECT_EQ(kDir + "sffiles.bbs", t.disk.StoredName(kDir + "SFFILES.BBS"));
}

TEST_F(MasterListEntriesTest, ListingThatCannotBeOpenedStopsThePass) {
  // A directory where the listing should be, then a missing directory.
  t.disk.AddDirectory(kDir + "SFFILES.BBS");
  for (const std::string& dir : {kDir, std::string("D:\\GONE\\")}) {
    SCOPED_TRACE(dir);
    t.err.str("");
    FileAreaPass pass;
    pass.master = MasterList();
    pass.master.masterDir = dir;
    bool go_on = true;
    // A listing that cannot be opened does not end the run: the Status stays ok and only go_on is
    // cleared.
    ASSERT_TRUE(EnterMasterList(t.ctx, pass, &go_on).ok());
    EXPECT_FALSE(go_on);
    EXPECT_NE(std::string::npos,
              t.err.str().find(dir + "SFFILES.BBS Cannot Open"));
    EXPECT_TRUE(t.ctx.settings().MakeMasterList);  // no second pass
    EXPECT_TRUE(pass.leaveOutMasterEntries);
  }
}

// A protected (read-only) listing of the master-list area is not
// replaced: reported as one that cannot be opened, no entries, no second
// pass.
TEST_F(MasterListEntriesTest, ProtectedListingIsKeptAndStopsThePass) {
  const std::string old = "OLD.ZIP      0,001  01-01-96  Old\r\n";
  t.disk.AddFile(kDir + "SFFILES.BBS", old);
  t.disk.SetProtected(kDir + "SFFILES.BBS", true);
  FileAreaPass pass;
  pass.master = std::move(master);
  bool go_on = true;
  ASSERT_TRUE(EnterMasterList(t.ctx, pass, &go_on).ok());
  EXPECT_FALSE(go_on);
  EXPECT_EQ(old, Listing());
  EXPECT_NE(std::string::npos,
            t.err.str().find(kDir + "SFFILES.BBS Cannot Open"));
  EXPECT_TRUE(t.ctx.settings().MakeMasterList);  // no second pass
}

TEST_F(MasterListEntriesTest, FullDiskKeepsTheOldListing) {
  const std::string old = "OLD.ZIP      0,001  01-01-96  Old\r\n";
  t.disk.AddFile(kDir + "SFFILES.BBS", old);
  // The old listing takes 35 bytes and each entry 57, so a budget of 40 runs out inside the first
  // entry. The old text must survive a write that fails halfway.
  t.disk.SetWriteBudget(40);
  bool go_on = true;
  AddMasterListEntries(t.ctx, master, &go_on);
  EXPECT_FALSE(go_on);
  EXPECT_EQ(old, Listing());
  EXPECT_NE(std::string::npos,
            t.err.str().find(kDir + "SFFILES.BBS Cannot Write"));
}

TEST_F(MasterListEntriesTest, ProcessesTheMasterListAreaOnceMore) {
  FileAreaPass pass;
  pass.master = std::move(master);
  // Values left from the area processed before; the second run must not take them over for the
  // master-list area.
  pass.area.cdSourceDir = "E:\\CD\\";
  pass.area.record.onCdRom = true;
  bool go_on = false;
  ASSERT_TRUE(EnterMasterList(t.ctx, pass, &go_on).ok());
  EXPECT_TRUE(go_on);
  EXPECT_EQ(list_entry + archive_entry, Listing());
  ASSERT_TRUE(RewriteMasterListArea(t.ctx, pass).ok());
  EXPECT_EQ(3, pass.area.number);
  EXPECT_EQ("3", pass.area.numberText);
  EXPECT_EQ("Master Area", pass.area.record.areaName);
  EXPECT_EQ(10, pass.area.record.securityLevel);
  EXPECT_FALSE(pass.area.record.onCdRom);
  EXPECT_EQ(kDir, pass.area.listingDir);
  EXPECT_EQ("SFFILES.BBS", pass.area.listingName);
  // Both settings were on in the fixture, so RewriteMasterListArea turned them off. That is why
  // the tests above take MakeMasterList still being on as the sign that it did not run.
  EXPECT_FALSE(t.ctx.settings().MakeMasterList);
  EXPECT_FALSE(t.ctx.settings().MakeFileLists);
  EXPECT_FALSE(pass.leaveOutMasterEntries);
}

}  // namespace
}  // namespace vantrel
