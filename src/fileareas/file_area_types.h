// The working records that pass between the steps of the file-area pass.
#ifndef VANTREL_FILEAREAS_FILE_AREA_TYPES_H_
#define VANTREL_FILEAREAS_FILE_AREA_TYPES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "board/file_areas.h"
#include "support/disk_interface.h"

namespace vantrel {

// The area being processed, as the pass found it.
struct CurrentArea {
  int number = 0;           // record position + 1
  std::string numberText;   // number in decimal
  FileAreaRecord record;
  std::string listingDir;   // where the listing is read and rewritten
  std::string listingName;  // SFFILES.BBS, or SFFILES.<n> for a CD-ROM area
  std::string cdSourceDir;  // a CD-ROM area's own directory
};

// What the listing scan counted.  Held wider than the board's own 16 and 32
// bits so that very large areas are shown right instead of wrapping.
struct ListingCounts {
  int64_t fileCount = 0;
  int64_t byteTotal = 0;
  // Whether the scan could open the listing.  When it could not, no backup
  // of it was made, and SFFILES.BAK (if any) is an older one.
  bool listingOpened = false;
};

// Per file-area bulletin level 1 to 1000: files and bytes of the areas
// entered in that list.  Index 0 is unused.
struct FileListTotals {
  std::array<int64_t, 1001> files{};
  std::array<int64_t, 1001> bytes{};
};

// The master list while the pass writes it.
struct MasterList {
  std::string masterDir;       // the master-list area's fileDirectory
  std::string masterAreaName;  // its areaName
  FileAreaRecord record;       // its record, for the last pass over it
  std::unique_ptr<OutputFile> file;
  std::string path;            // masterDir + MasterListName
  std::string buffer;          // written out in blocks of 4096 bytes
};

// Everything one file-area pass keeps between its steps.
struct FileAreaPass {
  FileAreasFile areas;
  CurrentArea area;
  ListingCounts counts;
  FileListTotals totals;
  MasterList master;
  // False in the last pass over the master-list area, which keeps the
  // master list's own two entries in its listing.
  bool leave_out_master_entries = true;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_AREA_TYPES_H_
