#include "fileareas/file_lists.h"

namespace vantrel {

Status CreateFileLists(RunContext&) { return Status(); }
Status AddAreaToFileLists(RunContext&, FileListTotals&, const CurrentArea&,
                          const ListingCounts&) {
  return Status();
}
Status FinishFileLists(RunContext&, const FileListTotals&) { return Status(); }

}  // namespace vantrel
