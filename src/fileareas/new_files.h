// New files (--add-new): the files of an area's directory that no line of
// its listing names, entered at the listing's end with the description
// their archive carries.  They are found before the scan and go through
// the scan and the rewrite as lines after the listing's own, so that the
// header, the bulletins, the master list and the site count them the same
// night; SFFILES.BAK keeps the listing as it was.
#ifndef VANTREL_FILEAREAS_NEW_FILES_H_
#define VANTREL_FILEAREAS_NEW_FILES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileareas/file_area_types.h"
#include "files/text_file.h"

namespace vantrel {

class ChangeRecord;
struct RunContext;
struct Settings;

// Whether the area's new files are looked for: its listing is rewritten
// and checked against the disk (not on CD-ROM, files verified).
bool LooksForNewFiles(const Settings& settings, const CurrentArea& area);

// Files changed this many seconds before now are left for the next night.
constexpr int64_t kSettleSeconds = 600;

// The new files of the area.  `read_arj` false starts no child (a dry
// run, the report): an ARJ archive's description is then not read.
NewFiles FindNewFiles(RunContext& ctx, const CurrentArea& area, bool read_arj);

// The name the listing writes for a host name, or none when it is no DOS
// 8.3 name in CP437 (nor the UTF-8 spelling of one), or begins with a
// byte a listing's entry cannot begin with.
std::optional<std::string> DosNameOf(std::string_view host_name);

// Whether a name (as written) is one of the run's or the board's own
// files: the listings and their backups, bulletins, the master list and
// its archive, the board's data and pointer files.
bool IsBoardFile(const Settings& settings, std::string_view name);

// The entry line: the name padded to 12, the size right-justified in 9
// (whole when wider), two blanks, the date, and the description's lines
// joined with 02h behind two more blanks.
std::string NewEntryLine(std::string_view name, int64_t size,
                         std::string_view date,
                         const std::vector<std::string>& description);

// Adds the entries to what the scan counted.
void CountNewEntries(const NewFiles& found, ListingCounts* counts);

// What the change record says of the area's new files.
void RecordNewFiles(ChangeRecord& record, const NewFiles& found);

// The rewrite's lines: the source's, then the new entries'.
class ListingThenNewEntries {
 public:
  ListingThenNewEntries(InputFile* file, bool takes_byte_order_mark,
                        const NewFiles& found)
      : reader_(std::make_unique<LineReader>(file, takes_byte_order_mark)),
        found_(found) {}
  bool Next(std::string* line, int* dos_error);

 private:
  std::unique_ptr<LineReader> reader_;
  const NewFiles& found_;
  size_t next_ = 0;
  bool source_ended_ = false;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_NEW_FILES_H_
