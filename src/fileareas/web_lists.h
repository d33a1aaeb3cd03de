// The board's file areas once more, outside the board, for browsers and
// scripts: a static site (index.html and area-N.html) and one JSON
// document (docs/vantrel-json.md).  Each area's listing is read back as the
// run leaves it, when the pass is done with it; a helper thread then makes
// its page and its part of the document while the pass goes on with the
// next areas, one area after another in the order they were handed over.
// Neither output is ever held whole.
#ifndef VANTREL_FILEAREAS_WEB_LISTS_H_
#define VANTREL_FILEAREAS_WEB_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileareas/file_area_types.h"

namespace vantrel {

class BackgroundThread;
class EntryJson;
struct RunContext;
struct Settings;

struct WebListOptions {
  std::string html_dir;   // empty: no site
  std::string json_path;  // empty: no JSON document
  int level = 0;          // 1 to 1000; 0: from configuration line 13
  // A listing longer than this is not held in memory for the helper
  // thread: its area is written on the pass's thread, from the file.
  size_t held_listing_bytes = 8 << 20;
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
  // would take, were they made).  The listing is read here; the page and
  // the document's part are written on the helper thread (without
  // ctx.helper_threads, here and now).
  void AddArea(RunContext& ctx, const CurrentArea& area);
  // Waits until every area handed over is written, and tells what could
  // not be.  Finish does it first; a pass cut short calls it alone.
  void Settle(RunContext& ctx);
  // The index, the JSON's end, the stale pages removed.
  void Finish(RunContext& ctx);

 private:
  struct Outputs;
  struct AreaWork;

  void Report(RunContext& ctx, const AreaWork& work);
  // Writes the index; 0 or the error of the file at *index_path.
  int WriteIndex(std::string* index_path);
  // Tells, in area order, what came of the areas whose writing is done,
  // first waiting for the oldest while more than `most` areas (or more
  // than kMostHeldBytes of their lines) are on their way.
  void TellWritten(RunContext& ctx, size_t most);

  WebListOptions options_;
  std::string run_date_;  // YYYY-MM-DD
  // Whether each output is still written, as far as this thread was told.
  bool json_open_ = false;
  bool html_open_ = false;
  // The outputs themselves: the helper's while an area is handed over,
  // this thread's before the first and once Settle has waited.
  std::unique_ptr<Outputs> outputs_;
  // The areas handed over, oldest first, until this thread knows they are
  // written: a few at a time, so that the pass waits for the helpers only
  // when they fall behind.  Each with its jobs' numbers on the helpers
  // (0: none there).
  struct InFlight {
    std::unique_ptr<AreaWork> work;
    uint64_t job = 0;
    uint64_t page_job = 0;
    size_t held_bytes = 0;
  };
  static constexpr size_t kMostAreasInFlight = 8;
  static constexpr size_t kMostHeldBytes = 16 << 20;
  std::deque<InFlight> in_flight_;
  size_t held_bytes_ = 0;  // of the lines of the areas in flight
  // Whether that area's page is written by `helper_` with the rest (its
  // lines could not be read twice at once), not by `page_helper_`.
  bool page_with_rest_ = false;
  // Last, so that they end first: their jobs use the members above.  The
  // page helper writes the areas' pages, the serializers make the areas'
  // parts of the document, an area each in turn (each with an entry's
  // storage of its own), and `helper_` adds those to the outputs, in
  // area order.  The page helper and `helper_` wait for the serializers,
  // which wait for nobody, so they end after them.
  static constexpr size_t kSerializers = 2;
  std::vector<std::unique_ptr<EntryJson>> entry_jsons_;
  std::vector<std::unique_ptr<BackgroundThread>> serializers_;
  size_t next_serializer_ = 0;
  std::unique_ptr<BackgroundThread> helper_;
  std::unique_ptr<BackgroundThread> page_helper_;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_WEB_LISTS_H_
