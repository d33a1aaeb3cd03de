#include "fileareas/listing_rewrite.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/change_record.h"
#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/area_plan.h"
#include "fileareas/file_lists.h"
#include "fileareas/line_fate.h"
#include "fileareas/listing_header_styles.h"
#include "fileareas/listing_lines.h"
#include "fileareas/master_list.h"
#include "fileareas/new_files.h"
#include "files/byte_files.h"
#include "files/text_file.h"
#include "support/format.h"

namespace vantrel {

namespace {

// The column a joined description may begin in at the earliest: the
// date's, behind the name and the size.
constexpr size_t kJoinedTextColumn = 24;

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

void ShowCannotWrite(RunContext& ctx, const std::string& listing_path) {
  ShowError(ctx, ErrorKind::FileError, listing_path + " Cannot Write", false);
  ctx.write_failed = true;
}

}  // namespace

Status RewriteListing(RunContext& ctx, FileAreaPass& pass) {
  BoardHandOvers hand_overs;
  return RewriteListing(ctx, pass, hand_overs);
}

namespace {

// How many listings may be on their way into place while the pass goes on:
// enough for the waits of a few areas to overlap.
constexpr size_t kCommitsInFlight = 8;

void SettleOldestCommit(RunContext& ctx, FileAreaPass& pass) {
  PendingCommit done = std::move(pass.pendingCommits.front());
  pass.pendingCommits.pop_front();
  const int err = done.listing->Close();
  done.listing.reset();
  if (err != 0) {
    // The later areas' outcomes come after this one's, not inside it.
    std::function<void()> hook = std::move(ctx.before_error_line);
    ctx.before_error_line = nullptr;
    ShowCannotWrite(ctx, done.listing_path);
    ctx.before_error_line = std::move(hook);
  }
  if (ctx.record) ctx.record->SettleHeldArea(err != 0);
  for (const std::function<void()>& output : done.after) output();
}

}  // namespace

void SettleCommit(RunContext& ctx, FileAreaPass& pass) {
  while (!pass.pendingCommits.empty()) SettleOldestCommit(ctx, pass);
}

void AfterPendingCommit(FileAreaPass& pass, std::function<void()> output) {
  if (!pass.pendingCommits.empty())
    pass.pendingCommits.back().after.push_back(std::move(output));
  else
    output();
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
  const AreaPlan plan = PlanArea(settings, area, ctx.join_continuations,
                                 !pass.leaveOutMasterEntries);
  const bool rewritten = plan.rewritten;
  ChangeRecord* record = ctx.record;
  if (record) {
    record->BeginArea(area.number, area.record.areaName,
                      area.listingDir + area.listingName,
                      !pass.leaveOutMasterEntries);
    record->SetOutcome(rewritten ? ListingOutcome::kNotOpened
                                 : ListingOutcome::kReadOnly);
    RecordNewFiles(*record, pass.newFiles);
  }
  const bool to_master_list = plan.to_master_list;

  // The source: the board's own listing on the CD-ROM when refreshing from
  // it, otherwise the backup the scan has just written, or the listing
  // itself when it is only read.
  const bool from_cd_rom = plan.read_from_cd_rom;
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
  HeldListing& held_listing = pass.heldMasterListing;
  const bool reads_held = !pass.leaveOutMasterEntries && held_listing.file;
  const bool holds = !reads_held && rewritten && HoldsMasterListing(ctx, pass);
  // The scan's own backup is read from what it wrote, when it kept that.
  const bool reads_backup_kept = !reads_held && !from_cd_rom && rewritten &&
                                 pass.counts.listingOpened &&
                                 pass.counts.backupHeld;
  int err = 0;
  std::unique_ptr<InputFile> source =
      reads_held ? std::unique_ptr<InputFile>(
                       std::make_unique<BytesInput>(held_listing.lines))
      : reads_backup_kept
          ? std::unique_ptr<InputFile>(
                std::make_unique<BytesInput>(pass.counts.backupBytes))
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
    listing = std::move(held_listing.file);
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
  // The area's new files (--add-new) come after the source's lines.
  auto reader = std::make_unique<ListingThenNewEntries>(
      source.get(), takes_mark, pass.newFiles);
  if (record && rewritten) record->SetOutcome(ListingOutcome::kRewritten);

  // The last entry line kept, held back while lines may still be joined
  // onto it.
  std::string held;
  bool holding = false;
  auto hand_on = [&](std::string_view out) -> Status {
    if (rewritten && !out.empty()) writer.WriteLine(out);
    if (to_master_list) return hand_overs.CopyToMasterList(ctx, pass, out);
    return Status();
  };
  auto release_held = [&]() -> Status {
    if (!holding) return Status();
    holding = false;
    return hand_on(held);
  };
  // Each line written, recorded and handed on as its fate says.
  auto take_line = [&](std::string_view line, LineFate& fate) -> Status {
    if (fate.kind == LineFateKind::kJoined) {
      // A joined description begins behind the size columns, so that an
      // entry line shorter than they are does not take its text for a
      // size on the next night.
      if (held.size() < kJoinedTextColumn - 1)
        held.resize(kJoinedTextColumn - 1, ' ');
      held.push_back(kContinuation);
      held.append(fate.text);
      if (record) record->LineJoined(line);
      // Its text reaches the master list with the entry; the line itself
      // is handed on emptied, as every line is handed on.
      if (to_master_list)
        return hand_overs.CopyToMasterList(ctx, pass, std::string_view());
      return Status();
    }
    VANTREL_RETURN_IF_FAILED(release_held());
    std::string_view out;
    switch (fate.kind) {
      case LineFateKind::kPassedOn:
        if (!FilteredOut(plan, line)) out = line;
        break;
      case LineFateKind::kKept: out = line; break;
      case LineFateKind::kKeptLongName:
        out = line;
        if (record) record->LongNameKept(line);
        break;
      case LineFateKind::kRebuilt:
      case LineFateKind::kRelaidOut:
        out = fate.text;
        if (record && fate.old_size != fate.new_size)
          record->SizeRefreshed(ListedFileName(fate.text), fate.old_size,
                                fate.new_size);
        if (record && fate.kind == LineFateKind::kRelaidOut)
          record->LineRelaidOut(line);
        break;
      case LineFateKind::kRemoved:
        if (record) record->LineRemoved(fate.why, line, fate.listed);
        break;
      case LineFateKind::kOldHeader:
        if (record) record->OldHeaderLine();
        break;
      case LineFateKind::kLeftOut:
        // Entered afresh at the end of the pass; the line still reaches
        // the master list.
        out = line;
        if (record) record->LineRemoved(RemovedBecause::kMasterListEntry, line);
        if (to_master_list) return hand_overs.CopyToMasterList(ctx, pass, out);
        return Status();
      case LineFateKind::kJoined: break;
    }
    if (fate.entry && record) record->EntryKept();
    if (fate.entry && plan.joins_continuations) {
      held.assign(out);
      holding = true;
      return Status();
    }
    return hand_on(out);
  };

  LineDecider decider(
      plan,
      [&](std::string_view line) {
        return pass.lookups.LookUp(ctx.disk, area.listingDir, line);
      },
      take_line);

  bool first_line = true;
  std::string line;
  while (reader->Next(&line, &err)) {
    if (first_line) {
      first_line = false;
      if (settings.WriteHeaders && rewritten) {
        WriteAreaHeader(writer, settings, area, pass.counts);
        if (record) record->HeaderWritten();
      }
      if (plan.begins_master_list_block)
        VANTREL_RETURN_IF_FAILED(hand_overs.BeginMasterListArea(ctx, pass));
      pass.inFileLists = true;
      if (plan.to_file_lists)
        VANTREL_RETURN_IF_FAILED(hand_overs.AddAreaToFileLists(ctx, pass));
      AfterPendingCommit(pass,
                         [&ctx, text = "File Area: " + area.record.areaName] {
                           ShowStatus(ctx.screen, text);
                         });
    }
    VANTREL_RETURN_IF_FAILED(decider.Next(line));
  }
  if (err == 0) {
    VANTREL_RETURN_IF_FAILED(decider.Finish());
    VANTREL_RETURN_IF_FAILED(release_held());
  }
  if (err != 0) return Status::IoError(err, "reading", source_path);
  if (int close_err = source->Close())
    return Status::IoError(close_err, "closing", source_path);

  if (listing && holds) {
    writer.Flush();
    held_listing.file = std::move(listing);
    held_listing.lines = std::move(held_lines);
    return Status();
  }
  if (listing) {
    int write_err = writer.Flush();
    // Written into the old listing itself: the backup must hold the old
    // content on the disk first, whatever happens to the run meanwhile.
    if (write_err == 0 && listing->WritesInPlace())
      write_err = ctx.disk.SyncToDisk(area.listingDir + "SFFILES.BAK");
    if (write_err == 0 && pass.commitsLater && !listing->WritesInPlace()) {
      // Put in place while the pass goes on with the next areas; its
      // outcome is told, in area order, once a few more are handed over.
      if (pass.pendingCommits.size() >= kCommitsInFlight)
        SettleOldestCommit(ctx, pass);
      listing->CloseInBackground();
      pass.pendingCommits.emplace_back();
      pass.pendingCommits.back().listing = std::move(listing);
      pass.pendingCommits.back().listing_path = listing_path;
      if (record) record->HoldArea();
      return Status();
    }
    // What waits is told first: this area's outcome follows it.
    SettleCommit(ctx, pass);
    if (write_err == 0) write_err = listing->Close();
    // The old listing is still in place; the run goes on with the next
    // area.
    if (write_err != 0) {
      ShowCannotWrite(ctx, listing_path);
      if (record) record->SetOutcome(ListingOutcome::kKept);
    }
  }
  return Status();
}

}  // namespace vantrel
