/*
 * Builds the settings and the record of one area from a row of switches, asks PlanArea for the
 * plan and compares its fields with the row's expected values. Each row starts from fresh settings
 * and a fresh area, so no switch carries over into the next one.
 */
#include "fileareas/area_plan.h"

#include <gtest/gtest.h>

#include "core/settings.h"

namespace vantrel {
namespace {

// What each part of the pass reads from the plan follows the settings and
// the area's record as the board's documentation of the steps gives it.
TEST(AreaPlanTest, FollowsTheSettingsAndTheRecord) {
  // The first six switches go in and the last five are expected back. In the third row verify is
  // on, yet update on a processed CD-ROM area turns the lookup off and reading from the CD-ROM on.
  struct Case {
    const char* name;
    bool on_cd_rom, process_cd, header_skipped, verify, update, master;
    bool rewritten, looks_up, from_cd, to_master, selected;
  } cases[] = {
      {"plain area", false, false, false, true, false, true,  //
       true, true, false, true, true},
      {"CD-ROM area, not processed", true, false, false, true, false, false,
       false, false, false, false, false},
      {"CD-ROM area, processed and refreshed", true, true, false, true, true,
       false, true, false, true, false, true},
      {"header skipped, for the master list", false, false, true, true, false,
       true, false, true, false, true, true},
      {"files not verified", false, false, false, false, false, false,  //
       true, false, false, false, true},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.ProcessCdRomAreas = c.process_cd;
    settings.VerifyFiles = c.verify;
    settings.UpdateFromCdRom = c.update;
    settings.MakeMasterList = c.master;
    settings.WriteHeaders = true;
    settings.MasterListName = "ALLFILES.TXT";
    CurrentArea area;
    area.number = 7;
    area.record.onCdRom = c.on_cd_rom;
    if (c.header_skipped) settings.HeaderSkipAreas.Name(7);
    const AreaPlan plan = PlanArea(settings, area, true);
    EXPECT_EQ(c.rewritten, plan.rewritten) << c.name;
    EXPECT_EQ(c.looks_up, plan.looks_up_files) << c.name;
    EXPECT_EQ(c.from_cd, plan.read_from_cd_rom) << c.name;
    EXPECT_EQ(c.to_master, plan.to_master_list) << c.name;
    EXPECT_EQ(c.selected, plan.selected) << c.name;
    EXPECT_TRUE(plan.joins_continuations) << c.name;
    EXPECT_EQ("ALLFILES.TXT", plan.master_list_name) << c.name;
  }
  // Here the last argument is true, but default settings and a default area still give a plan that
  // leaves no entries out.
  EXPECT_FALSE(PlanArea(Settings(), CurrentArea(), false, true)
                   .leaves_out_master_entries);
}

}  // namespace
}  // namespace vantrel
