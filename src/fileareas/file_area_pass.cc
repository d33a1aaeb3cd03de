#include "fileareas/file_area_pass.h"

#include <memory>
#include <optional>

#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/file_lists.h"
#include "fileareas/listing_lines.h"
#include "fileareas/listing_rewrite.h"
#include "fileareas/listing_scan.h"
#include "fileareas/master_list.h"
#include "fileareas/web_lists.h"
#include "support/format.h"
#include "support/stop_signals.h"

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

// The skip lists name areas 1 to 9999 only: an area numbered above 9999 is
// never named in them, so it is treated like any area the sysop did not
// list.
bool AreaIsSelected(const Settings& settings, const CurrentArea& area) {
  bool for_header = !settings.HeaderSkipAreas.IsNamed(area.number) &&
                    (!area.record.onCdRom || settings.ProcessCdRomAreas ||
                     settings.MakeFileLists);
  bool for_master_list =
      settings.MakeMasterList && !settings.MasterSkipAreas.IsNamed(area.number);
  return for_header || for_master_list;
}

namespace {

// Lets the file layer read the directory and the listing of the next area
// and measure its files while this area is worked on, when that area's
// files will be looked up.  The next record is only peeked at: the loop
// reads it again in its turn.
void HintNextArea(RunContext& ctx, FileAreaPass& pass, int64_t k) {
  if (!ctx.settings().VerifyFiles) return;
  Result<int64_t> count = FileAreaCount(pass.areas);
  if (!count.ok() || k + 1 >= count.value) return;
  FileAreaRecord next;
  Result<bool> read = ReadFileArea(pass.areas, k + 1, &next);
  if (!read.ok() || !read.value || next.onCdRom) return;
  CurrentArea area;
  SetCurrentArea(ctx.node.TextDir, k + 1, next, &area);
  if (AreaIsSelected(ctx.settings(), area))
    ctx.disk.PrepareLookups(area.listingDir, area.listingName, ListedNamesOf);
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

Status RunFileAreaPass(RunContext& ctx, WebLists* web) {
  // The pass's records hold a thousand bulletin totals; keep them off the
  // stack.  The totals start at zero.
  auto pass = std::make_unique<FileAreaPass>();
  pass->bulletinRows = std::make_unique<BulletinRows>(ctx.disk);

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
  int64_t k = 0;
  for (;;) {
    VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
    FileAreaRecord record;
    Result<bool> read = ReadFileArea(pass->areas, k, &record);
    if (!read.ok()) return read.status;
    if (!read.value) return Status::Fatal(ErrorKind::FileError, kReadError);
    SetCurrentArea(ctx.node.TextDir, k, record, &pass->area);
    HintNextArea(ctx, *pass, k);
    if (AreaIsSelected(ctx.settings(), pass->area)) {
      VANTREL_RETURN_IF_FAILED(
          ScanListing(ctx, pass->area, &pass->counts, &pass->lookups));
      VANTREL_RETURN_IF_FAILED(RewriteListing(ctx, *pass));
    }
    if (web) {
      if (master_list && pass->area.number == ctx.settings().MasterListArea)
        master_area = pass->area;
      else
        web->AddArea(ctx, pass->area);
    }
    ++k;
    Result<int64_t> count = FileAreaCount(pass->areas);
    if (!count.ok()) return count.status;
    if (k == count.value) break;
  }
  VANTREL_RETURN_IF_FAILED(CloseFileAreas(pass->areas));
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
  if (ctx.settings().MakeMasterList) {
    VANTREL_RETURN_IF_FAILED(EnterMasterList(ctx, *pass, &go_on));
    if (go_on) VANTREL_RETURN_IF_FAILED(RewriteMasterListArea(ctx, *pass));
  }
  if (web) {
    if (master_area) web->AddArea(ctx, *master_area);
    web->Finish(ctx);
  }
  if (!go_on) return Status();
  ShowStatus(ctx.screen, "Thank You for using Vantrel Ver 1.14a");
  return Status();
}

}  // namespace vantrel
