#include "support/withholding_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  WithholdingDisk disk(memory);
  std::vector<std::string> replaced;
  disk.SetReplacedCallback(
      [&](const std::string& path, const std::string& o, const std::string& n) {
        replaced.push_back(path + ": " + o + " -> " + n);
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

}  // namespace
}  // namespace vantrel
