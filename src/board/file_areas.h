// SFFArea.DAT: one 256-byte record per file area.
#ifndef VANTREL_BOARD_FILE_AREAS_H_
#define VANTREL_BOARD_FILE_AREAS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "files/disk_interface.h"
#include "support/status.h"

namespace vantrel {

constexpr int kFileAreaRecordSize = 256;

struct FileAreaRecord {
  int16_t securityLevel = 0;
  std::string areaName;       // at most 40 characters
  std::string fileDirectory;  // at most 40 characters, ends with "\"
  bool allLevels = false;
  bool exactLevel = false;
  bool onCdRom = false;
};

// Decodes one record (at least kFileAreaRecordSize bytes).
FileAreaRecord DecodeFileAreaRecord(const char* bytes);

// SFFArea.DAT held open for the whole file-area pass.
struct FileAreasFile {
  std::unique_ptr<InputFile> file;
  std::string path;
};

// The file areas' file name in SpitfireDir.
constexpr char kFileAreasFile[] = "SFFArea.DAT";

// Opens the file areas' file at `path` for shared reading.  Failure: the
// fatal "Error Reading SFFArea.DAT".
Status OpenFileAreas(DiskInterface& disk, const std::string& path,
                     FileAreasFile* areas);
// The number of whole records in the file now.
Result<int64_t> FileAreaCount(FileAreasFile& areas);
// Reads record k.  The value is false when the record cannot be read in
// full (the caller chooses the message); a positioning that fails has no
// message of its own and is a run-time I/O error.  With `past_end`, it is
// set when the record is not read in full because the file ends before
// its end, not for a failed read.
Result<bool> ReadFileArea(FileAreasFile& areas, int64_t k,
                          FileAreaRecord* record, bool* past_end = nullptr);
Status CloseFileAreas(FileAreasFile& areas);

}  // namespace vantrel

#endif  // VANTREL_BOARD_FILE_AREAS_H_
