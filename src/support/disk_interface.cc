/*
 * Holds the parts of the file layer that need no particular disk: the open-mode byte of a sharing
 * kind, an open that lets others read and write, and a size query built on FileSizeOf.
 */
#include "support/disk_interface.h"

namespace vantrel {

// The low hex digit is the access (0 read, 1 write, 2 both), the high one what others are denied
// (1 all, 2 writing, 4 nothing).
uint8_t OpenModeFor(SharingKind kind) {
  switch (kind) {
    case SharingKind::ShareReadDenyWrite: return 0x20;
    case SharingKind::ShareWriteDenyAll: return 0x11;
    case SharingKind::ShareReadWrite: return 0x02;
    case SharingKind::ShareReadDenyNone: return 0x40;
    case SharingKind::ShareWriteDenyNone: return 0x41;
  }
  return 0x02;
}

std::unique_ptr<InputFile> OpenForSharedReading(DiskInterface& disk,
                                                const std::string& path,
                                                int* dos_error) {
  disk.SelectSharing(SharingKind::ShareReadDenyNone);
  std::unique_ptr<InputFile> file = disk.OpenForReading(path, dos_error);
  // The sharing kind stays selected on the disk, so it is set to ShareReadWrite even when the open
  // failed; whatever was selected before the call is not restored.
  disk.SelectSharing(SharingKind::ShareReadWrite);
  return file;
}

void DiskInterface::FileSizesOf(const std::vector<std::string>& paths,
                                std::vector<int64_t>* sizes) {
  sizes->resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) (*sizes)[i] = FileSizeOf(paths[i]);
}

}  // namespace vantrel
