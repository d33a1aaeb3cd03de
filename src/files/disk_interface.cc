/*
 * Builds shared helpers on the virtual operations of DiskInterface, so they work over any layer.
 * Reading a whole file by path selects deny-none sharing, opens, restores the default mode, then
 * reads in chunks until a short read. ProbeEachFile answers a batch of names through the single
 * queries.
 */
#include "files/disk_interface.h"

namespace vantrel {

uint8_t OpenModeFor(SharingKind kind) {
  switch (kind) {
    case SharingKind::ShareReadDenyWrite: return 0x20;
    case SharingKind::ShareWriteDenyAll: return 0x11;
    case SharingKind::ShareReadWrite: return 0x02;
    case SharingKind::ShareReadDenyNone: return 0x40;
    case SharingKind::ShareWriteDenyNone: return 0x41;
  }
  // Reached only by a value outside the enumeration.
  return 0x02;
}

std::unique_ptr<InputFile> OpenForSharedReading(DiskInterface& disk,
                                                const std::string& path,
                                                int* dos_error) {
  disk.SelectSharing(SharingKind::ShareReadDenyNone);
  std::unique_ptr<InputFile> file = disk.OpenForReading(path, dos_error);
  // Runs after a failed open too, so deny-none never carries over to the next open.
  disk.SelectSharing(SharingKind::ShareReadWrite);
  return file;
}

int ReadWholeFile(InputFile& file, std::string* content) {
  content->clear();
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    // On an error, `content` keeps what the earlier reads appended.
    if (const int err = file.Read(chunk, sizeof(chunk), &got)) return err;
    content->append(chunk, got);
    // A short read is the end (InputFile::Read), so no read is spent on
    // asking again.
    if (got < sizeof(chunk)) return 0;
  }
}

bool ReadWholeFile(DiskInterface& disk, const std::string& path,
                   std::string* content) {
  int err = 0;
  std::unique_ptr<InputFile> file = OpenForSharedReading(disk, path, &err);
  if (!file) return false;
  if (ReadWholeFile(*file, content) != 0) {
    file->Close();
    return false;
  }
  // A failed close gives false although `content` is already filled.
  return file->Close() == 0;
}

void DiskInterface::ProbeEachFile(const std::string& dir,
                                  const std::vector<std::string>& names,
                                  std::vector<FileProbe>* probes) {
  probes->assign(names.size(), FileProbe());
  std::string path;
  for (size_t i = 0; i < names.size(); ++i) {
    // No separator is added, so `dir` must end in one.
    path.assign(dir).append(names[i]);
    FileProbe& probe = (*probes)[i];
    // A directory gives size -1 but exists, so its probe ends as exists = true, size = -1.
    probe.size = FileSizeOf(path);
    // Only a name that gives no size needs the existence query.
    probe.exists = probe.size >= 0 || FileExists(path);
  }
}

}  // namespace vantrel
