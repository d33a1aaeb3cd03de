// The board's file areas once more, outside the board, for browsers and
// scripts: a static site (index.html and area-N.html) and one JSON
// document.  Each area is read from its listing as the run leaves it, when
// the pass is done with it, and written out at once, so neither output is
// ever held whole.
#ifndef VANTREL_FILEAREAS_WEB_LISTS_H_
#define VANTREL_FILEAREAS_WEB_LISTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileareas/file_area_types.h"

namespace vantrel {

class HostReplacement;
class InputFile;
struct RunContext;
struct Settings;

struct WebListOptions {
  std::string html_dir;   // empty: no site
  std::string json_path;  // empty: no JSON document
  int level = 0;          // 1 to 1000; 0: from configuration line 13
};

// The level shown when none is given: the smallest from 1 to 999 named in
// configuration line 13 (the newest caller's), 0 when it names none.
int DefaultWebLevel(const Settings& settings);

// One listing entry as the outputs show it.  Text is still CP437.
struct WebEntry {
  std::string name;
  std::optional<int64_t> size;
  std::string date;                     // as written
  std::optional<std::string> iso_date;  // YYYY-MM-DD from MM-DD-YY
  std::string description;              // continuation lines joined with '\n'
};

// The entry an entry line gives, before its continuation lines.
WebEntry ParseWebEntry(std::string_view line);
// Adds a continuation line (02h and what follows) to the entry.
void AddContinuation(std::string_view line, WebEntry* entry);

// CP437 text in UTF-8, and the same HTML-escaped with '\n' as <br>.
std::string Cp437WebText(std::string_view text);
std::string Cp437Html(std::string_view text);

// What the check before the run finds wrong with the outputs.
struct WebOutputFault {
  enum class Kind { kNone, kUsage, kUnwritable };
  Kind kind = Kind::kNone;
  std::string message;
};

class WebLists {
 public:
  explicit WebLists(WebListOptions options);
  ~WebLists();

  // Before the board is touched: fixes the level, refuses outputs inside
  // the board's directories (the Spitfire and text directories and every
  // file area's) and makes sure both can be written.  Opens the outputs.
  WebOutputFault Prepare(RunContext& ctx);
  // The area as its listing now stands, when the level's list shows it.
  // The pass hands over only the areas the file-area bulletins take (or
  // would take, were they made).
  void AddArea(RunContext& ctx, const CurrentArea& area);
  // The index, the JSON's end, the stale pages removed.
  void Finish(RunContext& ctx);

 private:
  struct Newest;
  struct AreaSummary {
    int number = 0;
    std::string name;
    int64_t files = 0, bytes = 0;
  };

  void WriteAreaPage(RunContext& ctx, const AreaSummary& summary,
                     InputFile* listing,
                     const std::function<bool(const std::string&)>& dropped);
  void JsonFailed(RunContext& ctx, int error);
  void HtmlFailed(RunContext& ctx, const std::string& path, int error);

  WebListOptions options_;
  std::string run_date_;  // YYYY-MM-DD
  int run_day_ = 0;       // days since 1970-01-01
  std::unique_ptr<HostReplacement> json_;
  bool json_areas_started_ = false;
  bool html_ok_ = false;
  std::vector<AreaSummary> areas_;
  std::vector<std::string> pages_written_;
  std::unique_ptr<Newest> newest_;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_WEB_LISTS_H_
