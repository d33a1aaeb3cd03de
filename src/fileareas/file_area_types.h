// The working records that pass between the steps of the file-area pass.
// The fields of CurrentArea, ListingCounts, MasterList and FileAreaPass
// have the lowerCamelCase names the board's documentation of those steps
// gives them, and a field added to them is named so too (HACKING.md); the
// naming check of .clang-tidy leaves them alone.
#ifndef VANTREL_FILEAREAS_FILE_AREA_TYPES_H_
#define VANTREL_FILEAREAS_FILE_AREA_TYPES_H_

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/file_areas.h"
#include "files/bulletin_rows.h"
#include "files/disk_interface.h"

namespace vantrel {

// The area being processed, as the pass found it.
// NOLINTBEGIN(readability-identifier-naming)
struct CurrentArea {
  int number = 0;          // record position + 1
  std::string numberText;  // number in decimal
  FileAreaRecord record;
  std::string listingDir;   // where the listing is read and rewritten
  std::string listingName;  // SFFILES.BBS, or SFFILES.<n> for a CD-ROM area
  std::string cdSourceDir;  // a CD-ROM area's own directory
};
// NOLINTEND(readability-identifier-naming)

// What the listing scan counted.  Held wider than the board's own 16 and 32
// bits so that very large areas are shown right instead of wrapping.
// NOLINTBEGIN(readability-identifier-naming)
struct ListingCounts {
  int64_t fileCount = 0;
  int64_t byteTotal = 0;
  // Whether the scan could open the listing.  When it could not, no backup
  // of it was made, and SFFILES.BAK (if any) is an older one.
  bool listingOpened = false;
  // The listing is a link the run does not follow: the area gets nothing
  // further, and the link is left as it is.
  bool listingRefused = false;
  // Whether the listing began with a UTF-8 byte-order mark, which the
  // backup then begins with too.
  bool byteOrderMark = false;
  // The bytes the scan wrote to SFFILES.BAK, when it wrote one of at most
  // kHeldBackupBytes: the rewrite reads them here instead of from the disk.
  bool backupHeld = false;
  std::string backupBytes{};
};
// NOLINTEND(readability-identifier-naming)

// The largest backup kept in memory for the rewrite: a listing of a few
// thousand entries.  A larger one is read back from the disk, so memory
// does not grow with the listing.
constexpr size_t kHeldBackupBytes = size_t{1} << 20;

// Adds a size to a byte total.  Listed sizes may be as wide as a 64-bit
// size, so a total that would pass the largest (or smallest) value stays
// there instead of wrapping.
inline void AddToByteTotal(int64_t* total, int64_t size) {
  if (__builtin_add_overflow(*total, size, total))
    *total = size < 0 ? INT64_MIN : INT64_MAX;
}

// What the disk says about the file a line names.
struct ListedFile {
  bool exists = false;
  // -1 when it exists but cannot be measured (a directory of that name,
  // a file that cannot be examined).
  int64_t size = -1;
  // Found under the line's name longer than 12 characters.
  bool long_name = false;
};

// What the scan of an area learnt about its files, for the rewrite that
// follows it.  Each listed file is looked at once for both, which halves
// the lookups of a large board and makes the counts in the area's header
// and bulletin rows agree with the sizes written into its listing even
// while uploads arrive.  Forgotten at the start of every scan; a listing
// of very many names remembers only the first kRemembered and the rewrite
// looks the others up itself, so memory stays bounded.
class ListedFileLookups {
 public:
  static constexpr size_t kRemembered = 65536;

  // Starts afresh for the area whose listing lies in `dir`.
  void Start(const std::string& dir);
  // The scan's lookup: the files of `lines` (the entry lines of a batch, in
  // listing order) looked up together, (*found)[i] the file of lines[i];
  // the disk layer may measure them side by side.  The answers are
  // remembered in listing order.
  void LookUpAll(DiskInterface& disk, const std::string& dir,
                 const std::vector<std::string_view>& lines,
                 std::vector<ListedFile>* found);
  // The rewrite's lookup: the remembered answer for the line's file.  The
  // rewrite meets the entries in the scan's order (passing over some), so
  // the answer is looked for from the last one on; a file not remembered
  // (beyond kRemembered) is looked up on the disk.
  ListedFile LookUp(DiskInterface& disk, const std::string& dir,
                    std::string_view line);

  // The scan's batch of lines, kept from area to area so that their
  // storage is reused.
  std::vector<std::string>& scan_lines() { return scan_lines_; }

 private:
  struct Remembered {
    std::string name;
    ListedFile file;
  };

  std::vector<std::string> scan_lines_;
  std::string dir_;
  std::vector<Remembered> seen_;  // in listing order; storage kept
  size_t used_ = 0;               // entries of seen_ that hold this area's
  size_t next_ = 0;               // where the rewrite's next search starts
  std::vector<std::string> batch_names_;  // scratch for LookUpAll
  std::vector<DiskInterface::FileProbe> batch_probes_;
};

// Per file-area bulletin level 1 to 1000: files and bytes of the areas
// entered in that list.  Index 0 is unused.
struct FileListTotals {
  std::array<int64_t, 1001> files{};
  std::array<int64_t, 1001> bytes{};
};

// The master list while the pass writes it.
// NOLINTBEGIN(readability-identifier-naming)
struct MasterList {
  std::string masterDir;       // the master-list area's fileDirectory
  std::string masterAreaName;  // its areaName
  FileAreaRecord record;       // its record, for the last pass over it
  std::unique_ptr<OutputFile> file;
  std::string path;    // masterDir + MasterListName
  std::string buffer;  // written out in blocks of 4096 bytes
  // The host's archiver failed tonight: the old archive stays, and gets
  // no entry.
  bool archiveNotMade = false;
  // Last night's list and archive are kept until the listing names
  // tonight's (fileareas/kept_master_files.h).
  bool keptLastNight = false;
};
// NOLINTEND(readability-identifier-naming)

// The files an area's listing does not name, which the run enters at its
// end with --add-new (fileareas/new_files.h).
// A file of the area's directory entered tonight.
struct NewEntry {
  std::string name;  // as the listing writes it: CP437, a to z in capitals
  std::string line;  // its entry line
  int64_t size = 0;
  std::string date;                      // MM-DD-YY
  std::vector<std::string> description;  // its lines, cleaned
  // The description's first line, or what stood in for it (an ARJ
  // archive in a dry run: "not read (dry run)").
  std::string first_line;
  // What the record says of its description besides: cut, damaged.
  std::vector<std::string> notes;
};

// A file the run leaves for the sysop or the next night.
struct LeftFile {
  std::string host_name;
  std::string reason;  // "changed during the run", "not a DOS name"
};

struct NewFiles {
  std::vector<NewEntry> entries;  // in byte order of the written name
  std::vector<LeftFile> left;
};

// The master-list area's new listing between its turn in the loop and the
// last pass over it: the replacement made in the loop, not yet closed, and
// the lines written for it, to which the entries are added and which the
// last pass reads.  So the listing is replaced once, entries and all, and
// only after the master list and its archive are on the disk.
struct HeldListing {
  std::unique_ptr<OutputFile> file;
  std::string lines;
};

// An area's new listing handed to the file layer to be put in place while
// the pass goes on, and what waits for its outcome: the area's error line
// and record block, then the later areas' status lines and web pages.
struct PendingCommit {
  std::unique_ptr<OutputFile> listing;
  std::string listing_path;
  std::vector<std::function<void()>> after;
};

// Everything one file-area pass keeps between its steps.
// NOLINTBEGIN(readability-identifier-naming)
struct FileAreaPass {
  FileAreasFile areas;
  CurrentArea area;
  ListingCounts counts;
  FileListTotals totals;
  // The bulletin rows waiting to be written; the pass makes them when it
  // begins, a step run on its own when it adds its first area.
  std::unique_ptr<BulletinRows> bulletinRows;
  MasterList master;
  ListedFileLookups lookups;
  // The area's new files (--add-new), entered at the end of its listing;
  // none in the last pass over the master-list area.
  NewFiles newFiles;
  // False in the last pass over the master-list area, which keeps the
  // master list's own two entries in its listing.
  bool leaveOutMasterEntries = true;
  // Whether the area's row goes into the file-area bulletins, or would
  // were they made: the rewrite reached the listing's first line.
  bool inFileLists = false;
  HeldListing heldMasterListing;
  // In the loop over the areas of a run that writes: a rewritten listing
  // is put in place while the next areas are read and rewritten
  // (SettleCommit in listing_rewrite.h), the oldest first.
  bool commitsLater = false;
  std::deque<PendingCommit> pendingCommits;
};
// NOLINTEND(readability-identifier-naming)

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_AREA_TYPES_H_
