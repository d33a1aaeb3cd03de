#include "fileareas/file_area_pass.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/area_plan.h"
#include "fileareas/file_lists.h"
#include "fileareas/kept_master_files.h"
#include "fileareas/listing_lines.h"
#include "fileareas/listing_rewrite.h"
#include "fileareas/listing_scan.h"
#include "fileareas/master_list.h"
#include "fileareas/new_files.h"
#include "fileareas/web_lists.h"
#include "files/disk_hints.h"
#include "files/disk_interface.h"
#include "files/host_tools.h"
#include "files/name_index.h"
#include "host/stop_signals.h"
#include "support/format.h"

namespace vantrel {

namespace {

constexpr const char* kReadError = "Error Reading SFFArea.DAT";

}  // namespace

// Area numbers are kept as wide integers: a file of more than 32767 records
// gives its later areas their true numbers instead of wrapping.  A CD-ROM
// area numbered 1000 or more keeps its full number in the listing's name
// (SFFILES.1000): the host's file names have no eight-plus-three limit, and
// the name stays unique.
void SetCurrentArea(const std::string& text_dir, int64_t k,
                    const FileAreaRecord& record, CurrentArea* area) {
  area->number = static_cast<int>(k + 1);
  area->numberText = NumberText(area->number);
  area->record = record;
  if (record.onCdRom) {
    area->listingName = "SFFILES." + area->numberText;
    area->listingDir = text_dir;
    area->cdSourceDir = record.fileDirectory;
  } else {
    area->listingName = "SFFILES.BBS";
    area->listingDir = record.fileDirectory;
    // cdSourceDir keeps what it held; it is used for CD-ROM areas only.
  }
}

bool AreaIsSelected(const Settings& settings, const CurrentArea& area) {
  return PlanArea(settings, area, false).selected;
}

namespace {

// Lets the file layer read the directories and the listings of the next
// areas and measure their files while this area is worked on, when those
// areas' files will be looked up: two areas ahead, so that the layer has
// the time of two areas to work out each.  The records read here are kept
// in `next` for the loop's next turns, so that each record is read once;
// where there is none yet, the loop's turn asks again.
void HintNextAreas(RunContext& ctx, FileAreaPass& pass, int64_t k,
                   std::deque<FileAreaRecord>* next) {
  constexpr size_t kAreasHinted = 2;
  if (!ctx.settings().VerifyFiles) return;
  while (next->size() < kAreasHinted) {
    const int64_t ahead = k + 1 + static_cast<int64_t>(next->size());
    FileAreaRecord record;
    Result<bool> read = ReadFileArea(pass.areas, ahead, &record);
    if (!read.ok() || !read.value) return;
    next->push_back(record);
    CurrentArea area;
    SetCurrentArea(ctx.node.TextDir, ahead, record, &area);
    const AreaPlan plan =
        PlanArea(ctx.settings(), area, ctx.join_continuations);
    if (plan.selected && plan.looks_up_files)
      ctx.hints.PrepareLookups(area.listingDir, area.listingName, ListedNamesOf,
                               plan.rewritten);
  }
}

// A listing as the file layer tells it apart: its host path, letter case
// aside.
std::string ListingKey(RunContext& ctx, const CurrentArea& area) {
  std::string dir = ctx.host.HostPath(area.listingDir);
  std::string key =
      (dir.empty() ? area.listingDir : dir) + "\n" + area.listingName;
  for (char& c : key)
    c = static_cast<char>(DosUpperCase(static_cast<unsigned char>(c)));
  return key;
}

// In a dry run the file layer holds what the run would have written, and
// is told when an area's listing is one no later area reads.  So the pass
// counts, before its loop, how many selected areas reach each listing (two
// areas may share a directory).
std::map<std::string, int> ListingUses(RunContext& ctx, FileAreaPass& pass) {
  std::map<std::string, int> uses;
  Result<int64_t> count = FileAreaCount(pass.areas);
  for (int64_t k = 0; count.ok() && k < count.value; ++k) {
    FileAreaRecord record;
    Result<bool> read = ReadFileArea(pass.areas, k, &record);
    if (!read.ok() || !read.value) break;
    CurrentArea area;
    SetCurrentArea(ctx.node.TextDir, k, record, &area);
    if (AreaIsSelected(ctx.settings(), area)) ++uses[ListingKey(ctx, area)];
  }
  return uses;
}

}  // namespace

Status RewriteMasterListArea(RunContext& ctx, FileAreaPass& pass) {
  const MasterList& master = pass.master;
  CurrentArea& area = pass.area;
  area = CurrentArea();
  area.number = ctx.settings().MasterListArea;
  area.numberText = NumberText(area.number);
  area.record = master.record;
  area.record.areaName = master.masterAreaName;
  area.record.fileDirectory = master.masterDir;
  area.record.onCdRom = false;
  area.listingDir = master.masterDir;
  area.listingName = "SFFILES.BBS";
  // The run's one change to its settings: this area goes into neither the
  // packed master list nor the finished bulletins.
  ctx.EndMasterListAndFileLists();
  pass.leaveOutMasterEntries = false;
  const HeldListing& held = pass.heldMasterListing;
  VANTREL_RETURN_IF_FAILED(ScanListing(ctx, pass.area, &pass.counts,
                                       &pass.lookups,
                                       held.file ? &held.lines : nullptr));
  return RewriteListing(ctx, pass);
}

namespace {

// The steps after the loop over the areas: the master list packed, the
// bulletins finished, the master-list area's last pass, the web outputs.
Status EndFileAreaPass(RunContext& ctx, FileAreaPass* pass, WebLists* web,
                       const std::optional<CurrentArea>& master_area,
                       bool master_in_file_lists) {
  VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));

  if (ctx.settings().MakeMasterList) {
    VANTREL_RETURN_IF_FAILED(ArchiveMasterList(ctx, *pass));
    VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
  }
  if (ctx.settings().MakeFileLists)
    VANTREL_RETURN_IF_FAILED(
        FinishFileLists(ctx, *pass->bulletinRows, pass->totals));
  VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
  bool go_on = true;
  pass->inFileLists = false;
  if (ctx.settings().MakeMasterList) {
    VANTREL_RETURN_IF_FAILED(EnterMasterList(ctx, *pass, &go_on));
    if (go_on) VANTREL_RETURN_IF_FAILED(RewriteMasterListArea(ctx, *pass));
    // Whether its listing was replaced or kept for a failed write, the run
    // has come to its end with the area: what was kept for a crash goes.
    if (pass->master.keptLastNight)
      DropKeptMasterFiles(ctx.disk, ctx.settings(), pass->master.masterDir);
    pass->master.keptLastNight = false;
  }
  if (web) {
    // The web outputs show the areas the bulletins show.
    if (master_area && (master_in_file_lists || pass->inFileLists))
      web->AddArea(ctx, *master_area);
    web->Finish(ctx);
  }
  if (!go_on) return Status();
  ShowStatus(ctx.screen, "Thank You for using " + std::string(kVersionTitle));
  return Status();
}

}  // namespace

Status RunFileAreaPass(RunContext& ctx, WebLists* web) {
  // The pass's records hold a thousand bulletin totals; keep them off the
  // stack.  The totals start at zero.
  auto pass = std::make_unique<FileAreaPass>();
  pass->bulletinRows = std::make_unique<BulletinRows>(ctx.disk);
  // However the loop ends, the listing handed over last is in place (or
  // given up) and its lines are out before the pass returns; an error
  // line shown meanwhile comes after the areas' before it.
  struct Settled {
    RunContext& ctx;
    FileAreaPass& pass;
    ~Settled() {
      SettleCommit(ctx, pass);
      pass.commitsLater = false;
      ctx.before_error_line = nullptr;
    }
  } settled{ctx, *pass};
  ctx.before_error_line = [&ctx, &pass = *pass] { SettleCommit(ctx, pass); };
  pass->commitsLater = !ctx.dry_run;

  VANTREL_RETURN_IF_FAILED(OpenFileAreas(
      ctx.disk, ctx.settings().SpitfireDir + kFileAreasFile, &pass->areas));
  if (ctx.settings().MakeFileLists)
    VANTREL_RETURN_IF_FAILED(CreateFileLists(ctx));
  if (ctx.settings().MakeMasterList)
    VANTREL_RETURN_IF_FAILED(StartMasterList(ctx, *pass));

  // The first record is read before the count is asked, so the loop runs at
  // least once; the count is asked afresh after every area, so records the
  // board appends meanwhile are visited too.
  //
  // A stop signal is looked at before each area and between the steps
  // after the loop: there every listing is whole.
  //
  // The master-list area goes to the web outputs after the master list's
  // entries are added to it.
  const bool master_list = ctx.settings().MakeMasterList;
  std::optional<CurrentArea> master_area;
  bool master_in_file_lists = false;
  std::map<std::string, int> listing_uses;
  if (ctx.dry_run) listing_uses = ListingUses(ctx, *pass);
  int64_t k = 0;
  std::deque<FileAreaRecord> peeked;
  for (;;) {
    VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
    FileAreaRecord record;
    if (!peeked.empty()) {
      record = std::move(peeked.front());
      peeked.pop_front();
    } else {
      // The areas are the whole records in the file as it is when each is
      // reached: the loop ends at the first record that is not there in
      // full, after at least one.
      bool past_end = false;
      Result<bool> read = ReadFileArea(pass->areas, k, &record, &past_end);
      if (!read.ok()) return read.status;
      if (!read.value && k > 0 && past_end) break;
      if (!read.value) return Status::Fatal(ErrorKind::FileError, kReadError);
    }
    SetCurrentArea(ctx.node.TextDir, k, record, &pass->area);
    HintNextAreas(ctx, *pass, k, &peeked);
    const bool selected = AreaIsSelected(ctx.settings(), pass->area);
    pass->inFileLists = false;
    if (selected) {
      // New files are found before the scan, which counts them after the
      // listing's own entries; the rewrite writes them at its end.
      if (ctx.add_new && LooksForNewFiles(ctx.settings(), pass->area))
        pass->newFiles = FindNewFiles(ctx, pass->area, !ctx.dry_run);
      VANTREL_RETURN_IF_FAILED(
          ScanListing(ctx, pass->area, &pass->counts, &pass->lookups));
      CountNewEntries(pass->newFiles, &pass->counts);
      Status rewritten = RewriteListing(ctx, *pass);
      pass->newFiles = NewFiles();
      VANTREL_RETURN_IF_FAILED(rewritten);
    }
    const bool is_master_area =
        master_list && pass->area.number == ctx.settings().MasterListArea;
    if (web) {
      if (is_master_area) {
        master_area = pass->area;
        master_in_file_lists = pass->inFileLists;
      } else if (pass->inFileLists) {
        // Read back once its listing is in place.
        AfterPendingCommit(
            *pass, [&ctx, web, area = pass->area] { web->AddArea(ctx, area); });
      }
    }
    // The master-list area's listing is read again after the loop.
    if (ctx.dry_run && selected && !is_master_area &&
        --listing_uses[ListingKey(ctx, pass->area)] <= 0)
      ctx.hints.DoneWithListing(pass->area.listingDir, pass->area.listingName);
    ++k;
  }
  VANTREL_RETURN_IF_FAILED(CloseFileAreas(pass->areas));
  SettleCommit(ctx, *pass);
  pass->commitsLater = false;
  Status ended =
      EndFileAreaPass(ctx, pass.get(), web, master_area, master_in_file_lists);
  // A run stopped (or failed) after tonight's master list took its name
  // but before the listing named it leaves the board as its listing says:
  // last night's files are put back.
  if (pass->master.keptLastNight)
    RecoverKeptMasterFiles(ctx.disk, ctx.settings(), pass->master.masterDir);
  return ended;
}

}  // namespace vantrel
