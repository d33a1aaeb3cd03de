// What becomes of each line of a listing: one decision per line, made from
// the line as read, the area's plan, the answer of the file lookup and what
// the lines before it left, with no side effects.  The rewrite writes by
// it, the change record records it and the board report reports it; none
// of them decides again.
#ifndef VANTREL_FILEAREAS_LINE_FATE_H_
#define VANTREL_FILEAREAS_LINE_FATE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/change_record.h"
#include "fileareas/area_plan.h"
#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

enum class LineFateKind {
  kPassedOn,      // a listing only read: the line goes on to the master list
  kKept,          // written as read
  kRebuilt,       // an entry line rebuilt with its size, in the board's layout
  kRelaidOut,     // an entry line of another layout, rebuilt keeping its text
  kKeptLongName,  // an entry named longer than 12 characters, kept as it is
  kJoined,        // joined onto the entry line before it with 02h
  kRemoved,       // not in the new listing, for `why`
  kOldHeader,     // a line of the header the new one replaces
  kLeftOut,       // the master list's own entry, entered afresh later
};

struct LineFate {
  LineFateKind kind = LineFateKind::kKept;
  RemovedBecause why = RemovedBecause::kNotAnEntryLine;  // for kRemoved
  // A removed line of blanks only is counted, not listed.
  bool listed = true;
  // An entry line that stays in the listing (it is counted as kept).
  bool entry = false;
  // kRebuilt, kRelaidOut: the new line; kJoined: the text joined on.
  std::string text;
  // kRebuilt, kRelaidOut: the size the old line listed and the new one.
  std::optional<int64_t> old_size;
  int64_t new_size = 0;
};

// What one line leaves for the next ones in the same listing.
struct LineState {
  // The last line that went through the file check was dropped: an
  // entry's file missing, or a line that is no entry.  The 02h lines that
  // follow go with it.
  enum class Dropped { kNo, kEntry, kOtherLine };
  Dropped dropped = Dropped::kNo;
  // The entry line that indented lines are joined onto: none, one kept,
  // or one dropped or left out, whose joined lines go with it.
  enum class JoinTarget { kNone, kKept, kGone };
  JoinTarget join = JoinTarget::kNone;
};

// The header filter: with headers on, a line that cannot be an entry or a
// continuation (empty, or beginning with a blank, a box-drawing byte, any
// byte that starts no file name) is taken out.
bool FilteredOut(const AreaPlan& plan, std::string_view line);

// Whether the line's file is to be looked up before it is decided; the
// answer goes into DecideLine as `file`.
bool NeedsFileCheck(const AreaPlan& plan, std::string_view line,
                    const LineState& state);

// The fate of `line`.  `in_old_header`: the line lies in the run of
// filtered lines at the top that is one whole header of the program's own
// (OwnOldHeader).
LineFate DecideLine(std::string_view line, const AreaPlan& plan,
                    const ListedFile& file, bool in_old_header,
                    LineState* state);

// Whether `lines` (a listing's leading filtered lines, in order) are, empty
// lines and lines of blanks aside, line for line one whole listing header
// of one of the program's styles, with or without the header text line,
// whatever values its fields hold.
bool OwnOldHeader(const std::vector<std::string>& lines);
// The most lines, blank ones aside, such a header has.
size_t LongestOwnHeader();

// The loop around the decision, for everyone who reads a listing by it:
// takes the lines in order, asks `look_up` for the file of a line that
// goes through the file check, and hands each line with its fate to
// `take` in listing order.  The filtered lines at the top are held until
// the first line that is not filtered, since only a run that is one whole
// header of the program's own is the old header.
class LineDecider {
 public:
  using LookUp = std::function<ListedFile(std::string_view line)>;
  using Take = std::function<Status(std::string_view line, LineFate& fate)>;

  LineDecider(const AreaPlan& plan, LookUp look_up, Take take)
      : plan_(plan), look_up_(std::move(look_up)), take_(std::move(take)) {
    at_top_ = plan.filters_header && plan.rewritten;
  }
  Status Next(std::string_view line);
  // After the last line.
  Status Finish();

 private:
  Status Decide(std::string_view line, bool in_old_header);
  Status ReleaseTop(bool header);

  const AreaPlan& plan_;
  LookUp look_up_;
  Take take_;
  LineState state_;
  bool at_top_ = false;
  std::vector<std::string> top_;
  size_t top_shown_ = 0;
};

// The rebuilt entry line of a file found with `size` bytes: in the board's
// layout as always, or re-laid out when the line is in another.
std::string RebuiltEntryLine(std::string_view line, int64_t size,
                             bool* relaid_out);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LINE_FATE_H_
