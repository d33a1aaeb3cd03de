// The board report: what the listings and the area directories say of
// each other, looked at without writing anything.  Per area the files no
// listing line names, the entries whose files are missing, the names that
// match several files in letter case only and the lines the cleaning would
// remove; across areas the names listed in more than one, and files of
// equal content in more than one.
#ifndef VANTREL_FILEAREAS_BOARD_REPORT_H_
#define VANTREL_FILEAREAS_BOARD_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

struct AreaReport {
  int number = 0;
  std::string name;
  std::string listing;
  // Host names, as the directory spells them.
  std::vector<std::string> orphans;
  // Listed names (CP437).
  std::vector<std::string> missing;
  // Host names that stand for one DOS name, in byte order.
  std::vector<std::vector<std::string>> case_clashes;
  // The entries of `missing` whose lines the run keeps all the same, and
  // why (an O in column 15 or 24).
  struct KeptWithoutFile {
    std::string name;
    std::string why;
  };
  std::vector<KeptWithoutFile> missing_kept;
  // The lines the run removes ("removed:" in its change record), in order.
  std::vector<std::string> removed_lines;
  // With --add-new: the files a run would enter at the listing's end.
  std::vector<NewEntry> to_add;
  // The entry lines the run re-lays out, as they stand now.
  std::vector<std::string> relaid_out;
};

struct BoardReport {
  std::string board;
  bool add_new = false;  // the areas' to_add were looked for
  std::vector<AreaReport> areas;
  struct ListedTwice {
    std::string name;
    std::vector<int> areas;
  };
  std::vector<ListedTwice> names;
  struct SameContent {
    int64_t size = 0;
    std::string sha256;
    struct File {
      int area = 0;
      std::string name;  // as the host spells it
    };
    std::vector<File> files;
  };
  std::vector<SameContent> contents;
};

// Looks at every file area of the board whose settings and node record
// are in ctx; texts are the board's bytes (CP437), except the names of
// files that are taken from the host's directories.  Names are matched as
// the run matches them (files/name_index.h).
Result<BoardReport> MakeBoardReport(RunContext& ctx);

// The report as lines of UTF-8 text, or as one JSON document.  Host names
// are shown as they are when they are UTF-8, otherwise with the bytes from
// 80h up escaped (HostNameText, support/shown_text.h).
void WriteBoardReport(const BoardReport& report, std::ostream& out);
void WriteBoardReportJson(const BoardReport& report, std::ostream& out);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_BOARD_REPORT_H_
