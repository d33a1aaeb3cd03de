#include "board/file_areas.h"

#include <algorithm>

#include "board/record_fields.h"

namespace vantrel {

namespace {

constexpr size_t kLevelOffset = 0;
constexpr size_t kAreaNameOffset = 2;
constexpr size_t kAreaNameCapacity = 40;
// The name's length byte at 2 and its 40 bytes of text end at 42, so the directory's length byte
// follows at 43.
constexpr size_t kFileDirectoryOffset = 43;
constexpr size_t kFileDirectoryTaken = 40;
constexpr size_t kAllLevelsOffset = 165;
constexpr size_t kExactLevelOffset = 166;
constexpr size_t kOnCdRomOffset = 167;

constexpr const char* kReadError = "Error Reading SFFArea.DAT";

}  // namespace

FileAreaRecord DecodeFileAreaRecord(const char* bytes) {
  FileAreaRecord record;
  record.securityLevel = Int16At(bytes, kLevelOffset);
  // A name whose length byte claims more than the field's 40 bytes keeps
  // the 40 bytes the field holds, so a damaged record still shows a name.
  record.areaName = CountedTextAt(bytes, kAreaNameOffset, kAreaNameCapacity);
  record.fileDirectory =
      CountedTextAt(bytes, kFileDirectoryOffset, kFileDirectoryTaken);
  record.allLevels = bytes[kAllLevelsOffset] != 0;
  record.exactLevel = bytes[kExactLevelOffset] != 0;
  record.onCdRom = bytes[kOnCdRomOffset] != 0;
  return record;
}

Status OpenFileAreas(DiskInterface& disk, const std::string& path,
                     FileAreasFile* areas) {
  areas->path = path;
  int err = 0;
  areas->file = OpenForSharedReading(disk, areas->path, &err);
  if (!areas->file) return Status::Fatal(ErrorKind::FileError, kReadError);
  return Status();
}

Result<int64_t> FileAreaCount(FileAreasFile& areas) {
  int64_t size = 0;
  if (int err = areas.file->Size(&size))
    return Status::IoError(err, "reading", areas.path);
  return size / kFileAreaRecordSize;
}

Result<bool> ReadFileArea(FileAreasFile& areas, int64_t k,
                          FileAreaRecord* record, bool* past_end) {
  if (past_end) *past_end = false;
  if (!areas.file || k < 0) return false;
  char bytes[kFileAreaRecordSize];
  size_t got = 0;
  if (int err = areas.file->ReadAt(k * kFileAreaRecordSize, bytes,
                                   sizeof(bytes), &got)) {
    // A record that cannot be reached is an error of its own; one that
    // cannot be read ends the records, as a short file does.
    if (got == 0 && areas.file->Seek(k * kFileAreaRecordSize) != 0)
      return Status::IoError(err, "seeking", areas.path);
    return false;
  }
  if (got < sizeof(bytes)) {
    if (past_end) *past_end = true;
    return false;
  }
  *record = DecodeFileAreaRecord(bytes);
  return true;
}

Status CloseFileAreas(FileAreasFile& areas) {
  if (!areas.file) return Status();
  int err = areas.file->Close();
  areas.file.reset();
  if (err != 0) return Status::IoError(err, "closing", areas.path);
  return Status();
}

}  // namespace vantrel
