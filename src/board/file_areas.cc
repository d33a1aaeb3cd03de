#include "board/file_areas.h"

namespace vantrel {

FileAreaRecord DecodeFileAreaRecord(const char*) { return FileAreaRecord(); }
Status OpenFileAreas(RunContext&, FileAreasFile*) { return Status(); }
Result<int64_t> FileAreaCount(FileAreasFile&) { return int64_t{0}; }
bool ReadFileArea(FileAreasFile&, int64_t, FileAreaRecord*) { return false; }
Status CloseFileAreas(FileAreasFile&) { return Status(); }

}  // namespace vantrel
