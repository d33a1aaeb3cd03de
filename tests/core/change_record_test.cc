#include "core/change_record.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrel {

TEST(ChangeRecordTest, AreasThenFilesThenTheArchive) {
  std::ostringstream out;
  ChangeRecord record(out);
  record.BeginArea(2, "Picks", "C:\\FILES\\PICKS\\SFFILES.BBS", false);
  record.SetOutcome(ListingOutcome::kRewritten);
  record.HeaderWritten();
  record.OldHeaderLine();
  record.EntryKept();
  record.SizeRefreshed("NEW.ZIP", 4, 1234);
  // An entry that had no size before is told as "none", not as 0.
  record.SizeRefreshed("ODD.ZIP", std::nullopt, 5);
  record.LineRemoved(RemovedBecause::kFileMissing, "GONE.ZIP  1  x");
  // The bytes are code page 437 and come out as UTF-8: 02h as a face, C4h as a line piece, 82h as
  // an accented e.
  record.LineRemoved(RemovedBecause::kContinuationOfDropped, "|\x02more");
  record.LineRemoved(RemovedBecause::kNotAnEntryLine, "  \xC4\xC4 caf\x82");
  record.LineRemoved(RemovedBecause::kMasterListEntry, "ALLFILES.TXT  9");
  // An area that is only read, one that is not there, one kept for a
  // failed write.
  record.BeginArea(3, "CD", "C:\\SF\\TEXT\\SFFILES.3", false);
  // Area 3 above was given no outcome and is told as read, not rewritten.
  record.BeginArea(4, "Lost", "C:\\LOST\\SFFILES.BBS", false);
  record.SetOutcome(ListingOutcome::kNotOpened);
  record.BeginArea(6, "Master", "C:\\M\\SFFILES.BBS", true);
  record.SetOutcome(ListingOutcome::kKept);
  record.EntryKept();
  record.EntryKept();
  // The two flags choose the word: true, false is "written", false, false "unchanged", and true,
  // true "not written" without a size.
  record.FileWritten("C:\\SF\\TEXT\\MGlst0.BBS", 810, true, false);
  record.FileWritten("C:\\SF\\TEXT\\MGLst0.CLR", 1, false, false);
  record.FileWritten("C:\\M\\ALLFILES.TXT", 0, true, true);
  record.Archive("C:\\M\\ALLFILES.ZIP");
  record.ArchiveNote("archiver zip (/usr/bin/zip) exited with status 12");
  // Notes are joined by "; " on the archive's one line.
  record.ArchiveNote("the old archive is kept");
  record.Finish();
  record.Finish();  // once only
  // Each count picks its own singular or plural, and the part about continuation lines is missing
  // where there were none, as in area 6.
  EXPECT_EQ(
      "area 2 Picks: C:\\FILES\\PICKS\\SFFILES.BBS\n"
      "  1 entry kept, 1 dropped (file missing) with 1 continuation line, "
      "2 sizes refreshed, 1 other line removed, 1 master-list entry left "
      "out; header replaced (1 old line)\n"
      "  size: NEW.ZIP 4 -> 1,234\n"
      "  size: ODD.ZIP none -> 5\n"
      "  dropped: file missing: GONE.ZIP  1  x\n"
      "  dropped: continuation of a dropped entry: |☻more\n"
      "  removed: not an entry line:   ── café\n"
      "  left out: the master list's own entry: ALLFILES.TXT  9\n"
      "area 3 CD: C:\\SF\\TEXT\\SFFILES.3\n"
      "  listing read, not rewritten\n"
      "area 4 Lost: C:\\LOST\\SFFILES.BBS\n"
      "  listing neither read nor rewritten\n"
      "area 6 Master: C:\\M\\SFFILES.BBS (with the master list's entries)\n"
      "  2 entries kept, 0 dropped (file missing), 0 sizes refreshed, 0 "
      "other lines removed, 0 master-list entries left out; no header\n"
      "  the new listing could not be written; the old one is kept\n"
      "written: C:\\SF\\TEXT\\MGlst0.BBS, 810 bytes\n"
      "unchanged: C:\\SF\\TEXT\\MGLst0.CLR, 1 byte\n"
      "not written: C:\\M\\ALLFILES.TXT\n"
      "archive: C:\\M\\ALLFILES.ZIP: archiver zip (/usr/bin/zip) exited "
      "with status 12; the old archive is kept\n",
      out.str());
}

// Lines kept in another form follow the counts without counts of their
// own; a removed line of blanks only is counted but not listed, and an 02h
// line after a removed line counts with the other lines removed.
TEST(ChangeRecordTest, ReLaidOutKeptAndJoinedLinesHaveNoCount) {
  std::ostringstream out;
  ChangeRecord record(out);
  record.BeginArea(1, "Imported", "C:\\A\\SFFILES.BBS", false);
  record.SetOutcome(ListingOutcome::kRewritten);
  record.HeaderWritten();
  record.EntryKept();
  record.LineRelaidOut("386.doc      80386 manual");
  record.EntryKept();
  record.LongNameKept("AmigaFax1_42.lha   502K Fax");
  record.LineJoined("\t\t  more text");
  record.LineRemoved(RemovedBecause::kNotAnEntryLine, "   ", false);
  record.LineRemoved(RemovedBecause::kAfterRemovedLine, "\x02stray");
  record.Finish();
  EXPECT_EQ(
      "area 1 Imported: C:\\A\\SFFILES.BBS\n"
      "  2 entries kept, 0 dropped (file missing), 0 sizes refreshed, 2 other "
      "lines removed, 0 master-list entries left out; header written\n"
      "  re-laid out: 386.doc      80386 manual\n"
      "  kept unchanged: name longer than 12 characters: AmigaFax1_42.lha   "
      "502K Fax\n"
      "  joined: \u25CB\u25CB  more text\n"
      "  removed: 02h line after a removed line: \u263Bstray\n",
      out.str());
}

// Blocks whose listing is still being put in place wait, and every block
// behind them: they come out in area order once each outcome is told,
// whether it is told before or after the next area begins.
TEST(ChangeRecordTest, HeldBlocksComeOutInAreaOrderWithTheirOutcome) {
  auto block = [](ChangeRecord& record, int number, bool held) {
    record.BeginArea(number, "A" + std::to_string(number), "L", false);
    record.SetOutcome(ListingOutcome::kRewritten);
    if (held) record.HoldArea();
  };
  std::ostringstream plain_out;
  ChangeRecord plain(plain_out);
  for (int n = 1; n <= 5; ++n) {
    block(plain, n, false);
    if (n == 2 || n == 5) plain.SetOutcome(ListingOutcome::kKept);
  }
  plain.Finish();

  std::ostringstream out;
  ChangeRecord record(out);
  block(record, 1, true);
  block(record, 2, true);
  block(record, 3, true);
  EXPECT_EQ("", out.str());
  record.SettleHeldArea(false);  // area 1
  EXPECT_EQ(0u, out.str().find("area 1 A1: L\n"));
  EXPECT_EQ(std::string::npos, out.str().find("area 2"));
  block(record, 4, false);
  record.SettleHeldArea(true);   // area 2
  record.SettleHeldArea(false);  // area 3, and area 4 behind it
  block(record, 5, true);
  record.SettleHeldArea(true);  // area 5, still open
  record.Finish();
  EXPECT_EQ(plain_out.str(), out.str());
}

}  // namespace vantrel
