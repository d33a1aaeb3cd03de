#include "fileareas/kept_master_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

const std::string kDir = "C:\\MASTER\\";
const std::vector<std::string> kNames = {"ALLFILES.TXT", "ALLFILES.ZIP",
                                         "SFFILES.BBS"};

Settings MasterSettings() {
  Settings s;
  s.MasterListName = "ALLFILES.TXT";
  s.MasterArchiveName = "ALLFILES.ZIP";
  return s;
}

// The three files as they stand: content, or absent.
std::map<std::string, std::string> Snapshot(MemoryDisk& disk) {
  std::map<std::string, std::string> files;
  for (const std::string& name : kNames)
    if (disk.HasFile(kDir + name)) files[name] = disk.Contents(kDir + name);
  return files;
}

bool AnythingKept(MemoryDisk& disk) {
  for (const std::string& name : disk.FileNames())
    if (name.find(".vantrel-kept") != std::string::npos) return true;
  return false;
}

// A file put in place as the run puts it: written beside, renamed in.
void PutInPlace(MemoryDisk& disk, const std::string& name,
                const std::string& content) {
  ASSERT_EQ(0, disk.WriteNote(kDir + ".new", content));
  ASSERT_EQ(0, disk.RenameOver(kDir + ".new", kDir + name));
}

// The run's steps for the master files, in order.
std::vector<std::function<void(MemoryDisk&)>> RunSteps(const Settings& s) {
  return {
      [&s](MemoryDisk& d) { KeepLastNightsMasterFiles(d, s, kDir); },
      [](MemoryDisk& d) { PutInPlace(d, "ALLFILES.TXT", "tonight's list"); },
      [](MemoryDisk& d) { PutInPlace(d, "ALLFILES.ZIP", "tonight's zip"); },
      [](MemoryDisk& d) {
        PutInPlace(d, "SFFILES.BBS", "old lines\r\ntonight's entries\r\n");
      },
      [&s](MemoryDisk& d) { DropKeptMasterFiles(d, s, kDir); },
  };
}

// Cut short after any number of steps, from boards that had each of the
// three files or not: the next run's recovery leaves last night's files
// while the listing is last night's, tonight's once it names them, and
// nothing kept.
TEST(KeptMasterFilesTest, RecoveryGivesLastNightsOrTonightsFilesAtEveryCut) {
  const Settings settings = MasterSettings();
  const auto steps = RunSteps(settings);
  for (int had = 0; had < 8; ++had) {
    for (size_t done = 0; done <= steps.size(); ++done) {
      SCOPED_TRACE("files before the run " + std::to_string(had) +
                   ", steps done " + std::to_string(done));
      MemoryDisk disk;
      disk.AddDirectory(kDir);
      if (had & 1) disk.AddFile(kDir + "ALLFILES.TXT", "last night's list");
      if (had & 2) disk.AddFile(kDir + "ALLFILES.ZIP", "last night's zip");
      if (had & 4) disk.AddFile(kDir + "SFFILES.BBS", "old lines\r\n");
      const auto before = Snapshot(disk);
      for (size_t i = 0; i < done; ++i) steps[i](disk);
      const bool listing_replaced = done >= 4;
      const auto after = [&] {
        MemoryDisk whole;
        whole.AddDirectory(kDir);
        for (const auto& [name, content] : before)
          whole.AddFile(kDir + name, content);
        for (const auto& step : steps) step(whole);
        return Snapshot(whole);
      }();
      RecoverKeptMasterFiles(disk, settings, kDir);
      EXPECT_EQ(listing_replaced ? after : before, Snapshot(disk));
      EXPECT_FALSE(AnythingKept(disk));
    }
  }
}

// A layer that cannot keep a name (the dry run's, a failing disk) keeps
// nothing, leaves nothing behind, and the recovery then has nothing to do.
TEST(KeptMasterFilesTest, NothingIsKeptWhereTheLayerRefuses) {
  struct RefusingDisk : MemoryDisk {
    int KeepAlsoAs(const std::string&, const std::string&) override {
      return 5;
    }
  } disk;
  disk.AddFile(kDir + "ALLFILES.TXT", "last night's list");
  disk.AddFile(kDir + "SFFILES.BBS", "old lines\r\n");
  const Settings settings = MasterSettings();
  EXPECT_FALSE(KeepLastNightsMasterFiles(disk, settings, kDir));
  EXPECT_FALSE(AnythingKept(disk));
  PutInPlace(disk, "ALLFILES.TXT", "tonight's list");
  RecoverKeptMasterFiles(disk, settings, kDir);
  EXPECT_EQ("tonight's list", disk.Contents(kDir + "ALLFILES.TXT"));
}

// Second names a run left without its note (cut short while keeping) go,
// and the files in place stay.
TEST(KeptMasterFilesTest, SecondNamesWithoutTheNoteGo) {
  MemoryDisk disk;
  disk.AddFile(kDir + "ALLFILES.TXT", "list");
  disk.AddFile(KeptPath(kDir, "ALLFILES.TXT"), "list");
  RecoverKeptMasterFiles(disk, MasterSettings(), kDir);
  EXPECT_EQ("list", disk.Contents(kDir + "ALLFILES.TXT"));
  EXPECT_FALSE(AnythingKept(disk));
}

}  // namespace
}  // namespace vantrel
