// Feeds the description reader (files/archive_description.h) an archive:
// the input is the archive's bytes, read through an in-memory disk as a new
// file's archive is read in a run, and the description it gives is cleaned
// as the run cleans it.  Besides the sanitizers it checks that the reader
// keeps within its limits and that the cleaned lines are what a listing
// may hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/archive_description.h"
#include "fixtures/memory_disk.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  MemoryDisk disk;
  disk.AddFile("C:\\NEW.ZIP",
               std::string(reinterpret_cast<const char*>(data), size));
  int err = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading("C:\\NEW.ZIP", &err);
  FuzzCheck(file != nullptr, "the archive opens");
  ArchiveReadLimits limits;
  limits.milliseconds = 5000;
  ArchiveDescription found = ReadArchiveDescription(*file, limits);
  FuzzCheck(found.bytes.size() <= kDescriptionMemberLimit,
            "at most the member limit is kept");
  FuzzCheck(found.found || found.bytes.empty(), "bytes only with a member");
  FuzzCheck(!found.found || DescriptionRank(found.member) >= 0,
            "the member is a description at the top");
  FuzzCheck(!found.found || found.note.empty(), "a description has no note");

  // The cleaning, of the member and of the raw input alike.
  for (const std::string& bytes :
       {found.bytes, std::string(reinterpret_cast<const char*>(data), size)}) {
    CleanedDescription cleaned = CleanDescription(bytes);
    FuzzCheck(cleaned.lines.size() <= kDescriptionLines, "at most 20 lines");
    size_t joined = cleaned.lines.empty() ? 0 : cleaned.lines.size() - 1;
    for (const std::string& line : cleaned.lines) {
      joined += line.size();
      FuzzCheck(line.empty() || line.back() != ' ', "no trailing blank");
      for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        FuzzCheck(b >= 0x20 ? b != 0x7F : b == 0x02, "no control byte but 02h");
      }
    }
    FuzzCheck(joined <= kDescriptionBytes, "at most 1,000 bytes joined");
    FuzzCheck(cleaned.lines.empty() || (!cleaned.lines.front().empty() &&
                                        !cleaned.lines.back().empty()),
              "no empty line at either end");
  }
  return 0;
}
