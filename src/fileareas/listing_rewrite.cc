#include "fileareas/listing_rewrite.h"

#include <memory>
#include <optional>
#include <string>

#include "core/change_record.h"
#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/file_lists.h"
#include "fileareas/listing_header_styles.h"
#include "fileareas/listing_lines.h"
#include "fileareas/master_list.h"
#include "support/byte_files.h"
#include "support/format.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// The hand-overs of a real run.
class BoardHandOvers : public AreaHandOvers {
 public:
  Status BeginMasterListArea(RunContext&, FileAreaPass& pass) override {
    return vantrel::BeginMasterListArea(pass.master, pass.area, pass.counts);
  }
  Status AddAreaToFileLists(RunContext& ctx, FileAreaPass& pass) override {
    if (!pass.bulletinRows)
      pass.bulletinRows = std::make_unique<BulletinRows>(ctx.disk);
    return vantrel::AddAreaToFileLists(ctx, *pass.bulletinRows, pass.totals,
                                       pass.area, pass.counts);
  }
  Status CopyToMasterList(RunContext&, FileAreaPass& pass,
                          std::string_view line) override {
    return vantrel::CopyToMasterList(pass.master, line);
  }
};

// An entry line for a file found on the disk, with its size refreshed: the
// name upper-cased in columns 1 to 12, the size right-justified in columns
// 13 to 21 (comma in column 18), two blanks, and the old line from its date
// on, whole.  A short line's name is padded so the size still lands in its
// columns.  A size too wide for its nine columns is written whole and
// pushes the rest of the line right rather than showing a wrong number.
// The old line's date begins in column 24, or after the two blanks behind
// a wide size it lists, so that a rerun carries date and description once
// whatever the width of the old size and the new.  (Into a line whose size
// fits its columns a wide size is put as always: blanks it pushes into
// columns 24 on are taken back first.)
void RebuildEntryLine(std::string_view line, int64_t size, std::string* out) {
  const std::string_view name = line.substr(0, 12);
  out->assign(name);
  for (char& c : *out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  out->append(12 - name.size(), ' ');
  char size_text[kSizeTextMax];
  const size_t size_length = SizeTextInto(size, size_text);
  size_t rest = 23;
  const std::optional<WideSize> old_wide = WideListedSize(line);
  if (old_wide) rest = old_wide->rest;
  if (size_length > 9) {
    out->append(size_text, size_length);
    size_t pushed = old_wide ? 0 : size_length - 9;
    while (pushed > 0 && rest < line.size() && line[rest] == ' ') {
      ++rest;
      --pushed;
    }
  } else {
    out->append(9 - size_length, ' ').append(size_text, size_length);
  }
  out->append("  ");
  if (line.size() > rest) out->append(line.substr(rest));
}

// The header filter: with headers on, a line that cannot be an entry or a
// continuation (empty, or beginning with a blank, a box-drawing byte, any
// byte that starts no file name) is removed, which takes an earlier header
// away with it.
bool FilteredOut(const Settings& settings, std::string_view line) {
  if (!settings.WriteHeaders) return false;
  return line.empty() ||
         (!IsEntryStartChar(line[0]) && line[0] != kContinuation);
}

}  // namespace

Status RewriteListing(RunContext& ctx, FileAreaPass& pass) {
  BoardHandOvers hand_overs;
  return RewriteListing(ctx, pass, hand_overs);
}

Status RewriteListing(RunContext& ctx, FileAreaPass& pass,
                      AreaHandOvers& hand_overs) {
  // What the scan found is used for this rewrite only.
  struct ForgetLookups {
    ListedFileLookups& lookups;
    ~ForgetLookups() { lookups.Start(std::string()); }
  } forget{pass.lookups};
  const Settings& settings = ctx.settings();
  const CurrentArea& area = pass.area;
  const bool rewritten = ListingIsRewritten(settings, area);
  ChangeRecord* record = ctx.record;
  if (record) {
    record->BeginArea(area.number, area.record.areaName,
                      area.listingDir + area.listingName,
                      !pass.leaveOutMasterEntries);
    record->SetOutcome(rewritten ? ListingOutcome::kNotOpened
                                 : ListingOutcome::kReadOnly);
  }
  const bool to_master_list =
      settings.MakeMasterList && !settings.MasterSkipAreas.IsNamed(area.number);
  bool entry_dropped = false;

  // The source: the board's own listing on the CD-ROM when refreshing from
  // it, otherwise the backup the scan has just written, or the listing
  // itself when it is only read.
  const bool from_cd_rom = settings.UpdateFromCdRom && area.record.onCdRom &&
                           settings.ProcessCdRomAreas &&
                           !settings.HeaderSkipAreas.IsNamed(area.number);
  // A listing that is a link the run does not follow is left alone.
  if (pass.counts.listingRefused) {
    if (record) record->SetOutcome(ListingOutcome::kNotOpened);
    return Status();
  }
  std::string source_path;
  if (from_cd_rom)
    source_path = area.cdSourceDir + "SFFILES.BBS";
  else if (rewritten)
    source_path = area.listingDir + "SFFILES.BAK";
  else
    source_path = area.listingDir + area.listingName;
  // The CD-ROM areas share one SFFILES.BAK in the text directory: one whose
  // local listing is missing would be rebuilt from another area's backup.
  // It is read only when this area's own scan has just written it.
  const bool others_backup = !from_cd_rom && rewritten && area.record.onCdRom &&
                             !pass.counts.listingOpened;
  // The master-list area's listing is held from its turn in the loop to
  // the last pass over it, which reads the lines held and closes the
  // replacement made in the loop.
  HeldListing& held = pass.heldMasterListing;
  const bool reads_held = !pass.leaveOutMasterEntries && held.file;
  const bool holds = !reads_held && rewritten && HoldsMasterListing(ctx, pass);
  int err = 0;
  std::unique_ptr<InputFile> source =
      reads_held
          ? std::unique_ptr<InputFile>(std::make_unique<BytesInput>(held.lines))
      : others_backup ? nullptr
                      : OpenForSharedReading(ctx.disk, source_path, &err);
  if (!source) {
    if (record) record->SetOutcome(ListingOutcome::kNotOpened);
    if (from_cd_rom) return Status::IoError(err, "opening", source_path);
    ShowError(ctx, ErrorKind::FileError, source_path + " Cannot Open", false);
    return Status();
  }

  // The new listing is written beside the old one and takes its place only
  // when it is complete and every write succeeded; until then (and after a
  // failure, a fatal error or a kill) the old listing stays as it was.
  //
  // A listing the scan could not open is replaced only when there is none
  // at all, and is then rebuilt from an older backup.  One that is there
  // but could not be read (no read permission, say) is kept as when it
  // cannot be created: nothing of it is in the backup, so replacing it
  // would lose it.
  const std::string listing_path = area.listingDir + area.listingName;
  std::unique_ptr<OutputFile> listing;
  std::string held_lines;
  BytesOutput to_held(&held_lines);
  if (reads_held) {
    listing = std::move(held.file);
  } else if (rewritten) {
    if (pass.counts.listingOpened || !ctx.disk.FileExists(listing_path))
      listing = ctx.disk.CreateReplacement(listing_path, &err);
    if (!listing) {
      source->Close();
      ShowError(ctx, ErrorKind::FileError, listing_path + " Cannot Open",
                false);
      return Status();
    }
  }
  ListingWriter writer(holds ? &to_held : listing.get());

  // The backup begins with a byte-order mark only where the listing did;
  // otherwise such bytes belong to its first line.  (An older backup, of a
  // listing the scan did not find, is read like a listing.)
  const bool from_backup = !from_cd_rom && rewritten;
  const bool takes_mark =
      !from_backup || !pass.counts.listingOpened || pass.counts.byteOrderMark;
  auto reader = std::make_unique<LineReader>(source.get(), takes_mark);
  if (record && rewritten) record->SetOutcome(ListingOutcome::kRewritten);
  bool first_line = true;
  // Lines the header filter takes away before the first line kept are the
  // old header the new one replaces.
  bool in_old_header = settings.WriteHeaders && rewritten;
  std::string line;
  std::string rebuilt;
  while (reader->Next(&line, &err)) {
    // The line as read stays in `line` for the tests on its 1st, 15th and
    // 24th bytes; `present` is its present form: emptied, replaced or
    // unchanged.
    std::string_view present = line;
    if (FilteredOut(settings, line)) present = {};

    if (first_line) {
      first_line = false;
      if (settings.WriteHeaders && rewritten) {
        WriteAreaHeader(writer, settings, area, pass.counts);
        if (record) record->HeaderWritten();
      }
      if (to_master_list && settings.WriteHeaders)
        VANTREL_RETURN_IF_FAILED(hand_overs.BeginMasterListArea(ctx, pass));
      if (settings.MakeFileLists)
        VANTREL_RETURN_IF_FAILED(hand_overs.AddAreaToFileLists(ctx, pass));
      ShowStatus(ctx.screen, "File Area: " + area.record.areaName);
    }

    if (rewritten) {
      const bool continuation = !line.empty() && line[0] == kContinuation;
      // What became of the line, for the change record.
      bool written = false;
      RemovedBecause why = RemovedBecause::kNotAnEntryLine;
      if (pass.leaveOutMasterEntries &&
          NamesMasterListFile(present, settings)) {
        // The master list's own entries are entered afresh at the end of
        // the pass; the line still reaches the master list.
        why = RemovedBecause::kMasterListEntry;
      } else if (area.record.onCdRom || !settings.VerifyFiles || continuation ||
                 HasByteAt(line, 15, 'O') || HasByteAt(line, 24, 'O')) {
        // Kept without a file check; a continuation of a dropped entry
        // goes with it.
        if (continuation && entry_dropped) {
          present = {};
          why = RemovedBecause::kContinuationOfDropped;
        }
        if (!present.empty()) {
          writer.WriteLine(present);
          written = true;
        }
      } else {
        entry_dropped = false;
        ListedFile file =
            pass.lookups.LookUp(ctx.disk, area.listingDir, present);
        if (file.exists) {
          // A name that exists but gives no size (a directory, a file that
          // cannot be examined) keeps its line as it stands.
          if (file.size >= 0) {
            RebuildEntryLine(present, file.size, &rebuilt);
            if (record) {
              std::optional<int64_t> old_size = ListedSize(present);
              if (old_size != file.size)
                record->SizeRefreshed(ListedFileName(rebuilt), old_size,
                                      file.size);
            }
            present = rebuilt;
          }
          writer.WriteLine(present);
          written = true;
        } else if (!present.empty() && !settings.DropMissingFiles) {
          writer.WriteLine(present);
          written = true;
        } else {
          if (!present.empty() && IsEntryLine(line))
            why = RemovedBecause::kFileMissing;
          present = {};
          entry_dropped = true;
        }
      }
      if (record) {
        if (written) {
          in_old_header = false;
          if (IsEntryLine(line)) record->EntryKept();
        } else if (in_old_header && FilteredOut(settings, line)) {
          record->OldHeaderLine();
        } else {
          in_old_header = false;
          record->LineRemoved(why, line);
        }
      }
    }

    if (to_master_list)
      VANTREL_RETURN_IF_FAILED(hand_overs.CopyToMasterList(ctx, pass, present));
  }
  if (err != 0) return Status::IoError(err, "reading", source_path);
  if (int close_err = source->Close())
    return Status::IoError(close_err, "closing", source_path);

  if (listing && holds) {
    writer.Flush();
    held.file = std::move(listing);
    held.lines = std::move(held_lines);
    return Status();
  }
  if (listing) {
    int write_err = writer.Flush();
    // Written into the old listing itself: the backup must hold the old
    // content on the disk first, whatever happens to the run meanwhile.
    if (write_err == 0 && listing->WritesInPlace())
      write_err = ctx.disk.SyncToDisk(area.listingDir + "SFFILES.BAK");
    if (write_err == 0) write_err = listing->Close();
    // The old listing is still in place; the run goes on with the next
    // area.
    if (write_err != 0) {
      ShowError(ctx, ErrorKind::FileError, listing_path + " Cannot Write",
                false);
      ctx.write_failed = true;
      if (record) record->SetOutcome(ListingOutcome::kKept);
    }
  }
  return Status();
}

}  // namespace vantrel
