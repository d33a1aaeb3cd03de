#include "fileareas/area_plan.h"

#include "core/settings.h"

namespace vantrel {

// The skip lists name areas 1 to 9998 only: an area numbered 9999 or above
// is never named in them, so it is treated like any area the sysop did not
// list.
AreaPlan PlanArea(const Settings& settings, const CurrentArea& area,
                  bool join_continuations, bool last_master_pass) {
  AreaPlan plan;
  const bool header_skipped = settings.HeaderSkipAreas.IsNamed(area.number);
  const bool on_cd_rom = area.record.onCdRom;
  plan.to_master_list =
      settings.MakeMasterList && !settings.MasterSkipAreas.IsNamed(area.number);
  const bool for_header =
      !header_skipped &&
      (!on_cd_rom || settings.ProcessCdRomAreas || settings.MakeFileLists);
  plan.selected = for_header || plan.to_master_list;
  plan.rewritten =
      !header_skipped && (!on_cd_rom || settings.ProcessCdRomAreas);
  plan.looks_up_files = !on_cd_rom && settings.VerifyFiles;
  plan.read_from_cd_rom = settings.UpdateFromCdRom && on_cd_rom &&
                          settings.ProcessCdRomAreas && !header_skipped;
  plan.begins_master_list_block = plan.to_master_list && settings.WriteHeaders;
  plan.to_file_lists = settings.MakeFileLists;
  plan.filters_header = settings.WriteHeaders;
  plan.drops_missing_files = settings.DropMissingFiles;
  plan.leaves_out_master_entries = !last_master_pass;
  plan.joins_continuations = join_continuations;
  plan.master_list_name = settings.MasterListName;
  plan.master_archive_name = settings.MasterArchiveName;
  return plan;
}

}  // namespace vantrel
