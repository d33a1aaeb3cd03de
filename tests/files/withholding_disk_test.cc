#include "files/withholding_disk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/faulty_disk.h"
#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

std::string ReadAll(DiskInterface& disk, const std::string& path) {
  int err = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading(path, &err);
  if (!file) return "<missing>";
  std::string bytes;
  char buffer[3];  // small, so that reads are taken in pieces
  size_t got = 0;
  while (file->Read(buffer, sizeof buffer, &got) == 0 && got > 0)
    bytes.append(buffer, got);
  return bytes;
}

void Write(OutputFile* file, const std::string& bytes) {
  ASSERT_TRUE(file);
  ASSERT_EQ(0, file->Write(bytes));
}

// Every kind of write is held back; the run's own reads, sizes and
// probes see what it would have written, under any letter case.
TEST(WithholdingDiskTest, HoldsEveryWriteAndServesItBack) {
  MemoryDisk memory;
  memory.AddFile("C:\\A\\SFFILES.BBS", "old listing");
  memory.AddFile("C:\\A\\LIST.BBS", "head");
  memory.AddFile("C:\\A\\OTHER.ZIP", "12345");
  const std::vector<std::string> files_before = memory.FileNames();
  DiskHints no_hints;
  WithholdingDisk disk(memory, no_hints, memory);
  std::vector<std::string> replaced;
  disk.SetReplacedCallback([&](const std::string& path, std::string o,
                               std::shared_ptr<const std::string> n) {
    replaced.push_back(path + ": " + o + " -> " + *n);
  });
  int err = 0;

  auto backup = disk.Create("C:\\A\\SFFILES.BAK", &err);
  Write(backup.get(), "old listing");
  EXPECT_EQ(0, backup->Close());
  auto append = disk.OpenForAppend("C:\\A\\LIST.BBS", &err);
  Write(append.get(), " and tail");
  append->Close();
  auto replacement = disk.CreateReplacement("C:\\A\\SFFILES.BBS", &err);
  Write(replacement.get(), "new");
  // Until it is closed the old bytes stand.
  EXPECT_EQ("old listing", ReadAll(disk, "c:\\a\\sffiles.bbs"));
  EXPECT_EQ(0, replacement->Close());
  // One given up is never put in place.
  auto given_up = disk.CreateReplacement("C:\\A\\OTHER.ZIP", &err);
  Write(given_up.get(), "x");
  given_up.reset();
  disk.RemoveLeftovers("C:\\A\\", "SFFILES.BBS");
  EXPECT_EQ(0, disk.SyncToDisk("C:\\A\\SFFILES.BBS"));

  EXPECT_EQ(files_before, memory.FileNames());
  EXPECT_EQ("old listing", memory.Contents("C:\\A\\SFFILES.BBS"));
  EXPECT_EQ("head", memory.Contents("C:\\A\\LIST.BBS"));

  EXPECT_EQ("old listing", ReadAll(disk, "C:\\A\\sffiles.bak"));
  EXPECT_EQ("head and tail", ReadAll(disk, "C:\\A\\LIST.BBS"));
  EXPECT_EQ("new", ReadAll(disk, "C:\\A\\SFFILES.BBS"));
  EXPECT_EQ("12345", ReadAll(disk, "C:\\A\\OTHER.ZIP"));
  EXPECT_TRUE(disk.FileExists("C:\\A\\SFFILES.BAK"));
  EXPECT_EQ(3, disk.FileSizeOf("C:\\A\\SFFILES.BBS"));
  EXPECT_EQ(5, disk.FileSizeOf("C:\\A\\OTHER.ZIP"));
  std::vector<DiskInterface::FileProbe> probes;
  disk.ProbeFilesIn("C:\\A\\", {"SFFILES.BAK", "OTHER.ZIP", "NONE.ZIP"},
                    &probes);
  ASSERT_EQ(3u, probes.size());
  EXPECT_TRUE(probes[0].exists);
  EXPECT_EQ(11, probes[0].size);
  EXPECT_EQ(5, probes[1].size);
  EXPECT_FALSE(probes[2].exists);

  EXPECT_EQ(std::vector<std::string>{"C:\\A\\SFFILES.BBS: old listing -> new"},
            replaced);
  // Nothing a host program could be handed, and no lock.
  EXPECT_FALSE(disk.MakeWorkDirectoryBeside("/x", &err));
  EXPECT_EQ(DirectoryLock::State::kHeld, disk.LockDirectory("C:\\A").state);
  EXPECT_FALSE(disk.LockDirectory("C:\\A").hold);
}

// The layer below answers what a write would meet; the dry run gives the
// same answer and holds nothing for it.
class RefusingDisk : public MemoryDisk {
 public:
  std::map<std::string, int> refused;
  std::vector<WriteKind> asked;
  int CheckWrite(const std::string& path, WriteKind kind) override {
    asked.push_back(kind);
    auto it = refused.find(path);
    return it == refused.end() ? 0 : it->second;
  }
};

TEST(WithholdingDiskTest, AnswersAWriteAsTheRealLayerWould) {
  RefusingDisk memory;
  memory.AddFile("C:\\A\\SFFILES.BBS", "protected");
  memory.refused = {{"C:\\A\\SFFILES.BBS", dos::kAccessDenied},
                    {"C:\\TEXT\\FILST1.BBS", dos::kPathNotFound},
                    {"C:\\TEXT\\MGLST1.BBS", dos::kAccessDenied}};
  DiskHints no_hints;
  WithholdingDisk disk(memory, no_hints, memory);
  const struct {
    const char* path;
    DiskInterface::WriteKind kind;
    int error;
  } kCases[] = {
      {"C:\\A\\SFFILES.BBS", DiskInterface::WriteKind::kReplace,
       dos::kAccessDenied},
      {"C:\\TEXT\\FILST1.BBS", DiskInterface::WriteKind::kCreate,
       dos::kPathNotFound},
      {"C:\\TEXT\\MGLST1.BBS", DiskInterface::WriteKind::kAppend,
       dos::kAccessDenied},
      {"C:\\A\\SFFILES.BAK", DiskInterface::WriteKind::kCreate, 0},
  };
  for (const auto& c : kCases) {
    int err = -1;
    std::unique_ptr<OutputFile> file;
    switch (c.kind) {
      case DiskInterface::WriteKind::kCreate:
        file = disk.Create(c.path, &err);
        break;
      case DiskInterface::WriteKind::kAppend:
        file = disk.OpenForAppend(c.path, &err);
        break;
      case DiskInterface::WriteKind::kReplace:
        file = disk.CreateReplacement(c.path, &err);
        break;
    }
    EXPECT_EQ(c.error, err) << c.path;
    EXPECT_EQ(c.error == 0, file != nullptr) << c.path;
    EXPECT_EQ(c.kind, memory.asked.back()) << c.path;
    EXPECT_EQ(c.error == 0, disk.Held(c.path) != nullptr) << c.path;
  }
  EXPECT_EQ("protected", ReadAll(disk, "C:\\A\\SFFILES.BBS"));
}

// A file the run reads no more is held as its size; a listing made anew
// is held whole again.
TEST(WithholdingDiskTest, HoldsOnlyTheSizeOfWhatNoReadNeeds) {
  MemoryDisk memory;
  memory.AddFile("C:\\T\\FILST1.BBS", "old bulletin");
  memory.AddFile("C:\\A\\SFFILES.BBS", "old listing");
  DiskHints no_hints;
  WithholdingDisk disk(memory, no_hints, memory);
  int err = 0;
  disk.NotReadBack("C:\\T\\FILST1.BBS");
  Write(disk.OpenForAppend("C:\\T\\FILST1.BBS", &err).get(), " row");
  EXPECT_EQ(16, disk.FileSizeOf("C:\\T\\FILST1.BBS"));
  EXPECT_EQ(nullptr, disk.Held("C:\\T\\FILST1.BBS"));

  auto backup = disk.Create("C:\\A\\SFFILES.BAK", &err);
  Write(backup.get(), "old listing");
  backup->Close();
  auto listing = disk.CreateReplacement("C:\\A\\SFFILES.BBS", &err);
  Write(listing.get(), "new listing!");
  listing->Close();
  disk.DoneWithListing("C:\\A\\", "SFFILES.BBS");
  EXPECT_EQ(nullptr, disk.Held("C:\\A\\SFFILES.BBS"));
  EXPECT_EQ(nullptr, disk.Held("C:\\A\\SFFILES.BAK"));
  EXPECT_EQ(12, disk.FileSizeOf("C:\\A\\SFFILES.BBS"));
  std::vector<DiskInterface::FileProbe> probes;
  disk.ProbeFilesIn("C:\\A\\", {"SFFILES.BAK"}, &probes);
  EXPECT_EQ(11, probes[0].size);
  // Never the disk's old bytes in place of what the run would have left.
  EXPECT_EQ(nullptr, disk.OpenForReading("C:\\A\\SFFILES.BBS", &err));

  backup = disk.Create("C:\\A\\SFFILES.BAK", &err);
  Write(backup.get(), "again");
  backup->Close();
  EXPECT_EQ("again", ReadAll(disk, "C:\\A\\SFFILES.BAK"));
}

// What the layer below is told and asked past the dry run's layer: the
// look-ahead's hints and the host's paths, drives and changes go down; the
// hints on what the layer holds stay with it, and no lock or work
// directory is asked for, however the layer below would grant them.
class WatchedHints : public DiskHints {
 public:
  std::vector<std::string> told;
  void NotReadBack(const std::string& path) override {
    told.push_back("not read back " + path);
  }
  void DoneWithListing(const std::string& dir,
                       const std::string& name) override {
    told.push_back("done with " + dir + name);
  }
  void PrepareDirectory(const std::string& dir) override {
    told.push_back("directory " + dir);
  }
  void PrepareLookups(const std::string& dir, const std::string& listing_name,
                      ListingNames, bool replaced) override {
    told.push_back("lookups " + dir + listing_name +
                   (replaced ? " replaced" : ""));
  }
};

class GrantingHost : public HostTools {
 public:
  std::vector<std::string> asked;
  std::string HostPath(const std::string& path) override {
    return "/srv/" + path;
  }
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override {
    asked.push_back("work directory " + host_file);
    *dos_error = 0;
    return nullptr;
  }
  std::string TakeUnmappedDrives() override {
    asked.push_back("drives");
    return "D";
  }
  DirectoryLock LockDirectory(const std::string& dir) override {
    asked.push_back("lock " + dir);
    DirectoryLock busy;
    busy.state = DirectoryLock::State::kBusy;
    return busy;
  }
  void FilesChangedByOthers() override { asked.push_back("changed"); }
};

TEST(WithholdingDiskTest, HandsOnOnlyWhatTakesNoPartInWriting) {
  MemoryDisk memory;
  WatchedHints hints;
  GrantingHost host;
  WithholdingDisk disk(memory, hints, host);
  disk.NotReadBack("C:\\T\\FILST1.BBS");
  disk.DoneWithListing("C:\\A\\", "SFFILES.BBS");
  disk.PrepareDirectory("C:\\A\\");
  // The reading ahead goes down, but a replacement's file is made by a
  // run that writes only.
  disk.PrepareLookups("C:\\B\\", "SFFILES.BBS", nullptr, true);
  EXPECT_EQ((std::vector<std::string>{"directory C:\\A\\",
                                      "lookups C:\\B\\SFFILES.BBS"}),
            hints.told);

  EXPECT_EQ("/srv/C:\\A\\X.ZIP", disk.HostPath("C:\\A\\X.ZIP"));
  EXPECT_EQ("D", disk.TakeUnmappedDrives());
  disk.FilesChangedByOthers();
  int err = 0;
  EXPECT_EQ(nullptr, disk.MakeWorkDirectoryBeside("/srv/x", &err));
  EXPECT_EQ(dos::kAccessDenied, err);
  const DirectoryLock lock = disk.LockDirectory("C:\\A");
  EXPECT_EQ(DirectoryLock::State::kHeld, lock.state);
  EXPECT_FALSE(lock.hold);
  EXPECT_EQ((std::vector<std::string>{"drives", "changed"}), host.asked);
}

// A failed read of the disk's bytes is an error, not their end.
TEST(WithholdingDiskTest, AFailedReadOfTheOldBytesIsAnError) {
  FaultyDisk faulty;
  faulty.AddFile("C:\\T\\LIST.BBS", "head");
  faulty.AddFile("C:\\A\\SFFILES.BBS", "old");
  faulty.FailReads("C:\\T\\LIST.BBS", dos::kAccessDenied);
  faulty.FailReads("C:\\A\\SFFILES.BBS", dos::kAccessDenied);
  DiskHints no_hints;
  WithholdingDisk disk(faulty, no_hints, faulty);
  disk.SetReplacedCallback([](const std::string&, std::string,
                              std::shared_ptr<const std::string>) {});
  int err = 0;
  EXPECT_EQ(nullptr, disk.OpenForAppend("C:\\T\\LIST.BBS", &err));
  EXPECT_EQ(dos::kAccessDenied, err);
  auto listing = disk.CreateReplacement("C:\\A\\SFFILES.BBS", &err);
  ASSERT_TRUE(listing);
  EXPECT_EQ(dos::kAccessDenied, listing->Close());
}

}  // namespace
}  // namespace vantrel
