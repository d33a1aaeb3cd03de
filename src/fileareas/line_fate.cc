#include "fileareas/line_fate.h"

#include <algorithm>
#include <array>

#include "core/status_screen.h"
#include "fileareas/listing_header_styles.h"
#include "fileareas/listing_lines.h"
#include "files/name_index.h"
#include "support/format.h"

namespace vantrel {

namespace {

constexpr size_t kNameColumns = 12;

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool BlanksOnly(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

bool NamesMasterEntry(const AreaPlan& plan, std::string_view line) {
  std::string_view name = ListedFileName(line);
  return !name.empty() &&
         (SameNameIgnoringCase(name, plan.master_list_name) ||
          SameNameIgnoringCase(name, plan.master_archive_name));
}

// An indented description line that a multi-line description of another
// board's layout carries: it begins with a blank or a TAB and holds more.
bool IndentedLine(std::string_view line) {
  return !line.empty() && IsBlankOrTab(line[0]) &&
         line.find_first_not_of(" \t") != std::string_view::npos;
}

// The part of an indented line that is joined on: without its leading
// blanks and TABs, and without a leading "|" and the blanks after it.
std::string_view JoinedPart(std::string_view line) {
  line.remove_prefix(line.find_first_not_of(" \t"));
  if (!line.empty() && line[0] == '|') {
    line.remove_prefix(1);
    const size_t text = line.find_first_not_of(" \t");
    line.remove_prefix(text == std::string_view::npos ? line.size() : text);
  }
  return line;
}

LineFate Removed(RemovedBecause why, std::string_view line,
                 bool in_old_header) {
  LineFate fate;
  if (in_old_header && why == RemovedBecause::kNotAnEntryLine) {
    fate.kind = LineFateKind::kOldHeader;
    return fate;
  }
  fate.kind = LineFateKind::kRemoved;
  fate.why = why;
  fate.listed = !(why == RemovedBecause::kNotAnEntryLine && BlanksOnly(line));
  return fate;
}

// The header lines of every style as two bounds each: the bytes every
// rendering of the line begins with and those it ends with, whatever its
// fields hold; a line without fields is matched whole.
struct HeaderLineShape {
  std::string begins;
  std::string ends;
  bool whole = false;
  bool text_only = false;
};

std::string RenderedWith(std::string_view notation, std::string_view value,
                         std::string_view number) {
  TemplateValues values;
  for (const char* name : {"name", "desc", "text", "rule"})
    values.Set(name, value);
  for (const char* name : {"area", "files", "bytes"})
    values.SetNumber(name, number);
  // The version title is the same in every header, never a field that
  // varies.
  values.Set("version", kVersionTitle);
  std::string text = RenderTemplateLines({notation}, values, true);
  if (text.size() >= 2) text.resize(text.size() - 2);  // CR LF
  return text;
}

std::vector<std::vector<HeaderLineShape>> HeaderShapes() {
  std::vector<std::vector<HeaderLineShape>> styles;
  for (int style = 1; style <= kListingHeaderStyleCount; ++style) {
    std::vector<HeaderLineShape> shapes;
    for (std::string_view notation : FindListingHeaderStyle(style)->lines) {
      const std::string wide =
          RenderedWith(notation, std::string(200, 'x'), "9999999999");
      const std::string narrow = RenderedWith(notation, "y", "1");
      HeaderLineShape shape;
      shape.text_only = IsTextOnlyLine(notation);
      shape.whole = wide == narrow;
      size_t front = 0;
      while (front < wide.size() && front < narrow.size() &&
             wide[front] == narrow[front])
        ++front;
      size_t back = 0;
      while (back < wide.size() - front && back < narrow.size() - front &&
             wide[wide.size() - 1 - back] == narrow[narrow.size() - 1 - back])
        ++back;
      shape.begins = wide.substr(0, front);
      shape.ends = wide.substr(wide.size() - back);
      if (shape.whole) shape.begins = wide;
      shapes.push_back(std::move(shape));
    }
    styles.push_back(std::move(shapes));
  }
  return styles;
}

const std::vector<std::vector<HeaderLineShape>>& Shapes() {
  static const std::vector<std::vector<HeaderLineShape>> shapes =
      HeaderShapes();
  return shapes;
}

bool Fits(const HeaderLineShape& shape, std::string_view line) {
  if (shape.whole) return line == shape.begins;
  return line.size() >= shape.begins.size() + shape.ends.size() &&
         line.substr(0, shape.begins.size()) == shape.begins &&
         line.substr(line.size() - shape.ends.size()) == shape.ends;
}

bool FitsStyle(const std::vector<HeaderLineShape>& shapes,
               const std::vector<std::string_view>& lines, bool with_text) {
  size_t i = 0;
  for (const HeaderLineShape& shape : shapes) {
    if (shape.text_only && !with_text) continue;
    if (i == lines.size() || !Fits(shape, lines[i])) return false;
    ++i;
  }
  return i == lines.size();
}

}  // namespace

bool FilteredOut(const AreaPlan& plan, std::string_view line) {
  if (!plan.filters_header) return false;
  return line.empty() ||
         (!IsEntryStartChar(line[0]) && line[0] != kContinuation);
}

bool OwnOldHeader(const std::vector<std::string>& lines) {
  std::vector<std::string_view> shown;
  for (const std::string& line : lines)
    if (!BlanksOnly(line)) shown.push_back(line);
  if (shown.empty()) return false;
  for (const std::vector<HeaderLineShape>& shapes : Shapes())
    if (FitsStyle(shapes, shown, true) || FitsStyle(shapes, shown, false))
      return true;
  return false;
}

size_t LongestOwnHeader() {
  size_t most = 0;
  for (const std::vector<HeaderLineShape>& shapes : Shapes())
    most = std::max(most, shapes.size());
  return most;
}

// An entry line for a file found on the disk, with its size refreshed: the
// name upper-cased in columns 1 to 12, the size right-justified in columns
// 13 to 21 (comma in column 18), two blanks, and the old line from its date
// on, whole.  A short line's name is padded so the size still lands in its
// columns.  A size too wide for its nine columns is written whole and
// pushes the rest of the line right rather than showing a wrong number.
// The old line's date begins in column 24, or after the two blanks behind
// a wide size it lists, so that a rerun carries date and description once
// whatever the width of the old size and the new.  (Into a line whose size
// fits its columns a wide size is put as always: blanks it pushes into
// columns 24 on are taken back first.)
//
// A line in another layout keeps everything after its name, from the first
// byte that is no blank or TAB, behind the size and its two blanks; text
// beginning with "O" starts a column later, so that it never becomes the
// mark in column 24 that keeps a line unchecked.  The next run finds it in
// the board's layout.
std::string RebuiltEntryLine(std::string_view line, int64_t size,
                             bool* relaid_out) {
  const std::string_view name = ListedFileName(line);
  *relaid_out = !InBoardLayout(line, name.size());
  const std::string_view head =
      *relaid_out ? name : line.substr(0, kNameColumns);
  std::string out(head);
  for (char& c : out) c = AsciiUpperCase(c);
  out.append(kNameColumns - head.size(), ' ');
  char size_text[kSizeTextMax];
  const size_t size_length = SizeTextInto(size, size_text);
  if (*relaid_out) {
    if (size_length < 9) out.append(9 - size_length, ' ');
    out.append(size_text, size_length).append("  ");
    std::string_view rest = line.substr(name.size());
    const size_t text = rest.find_first_not_of(" \t");
    rest.remove_prefix(text == std::string_view::npos ? rest.size() : text);
    if (!rest.empty() && rest[0] == 'O') out.push_back(' ');
    out.append(rest);
    return out;
  }
  size_t rest = 23;
  const std::optional<WideSize> old_wide = WideListedSize(line);
  if (old_wide) rest = old_wide->rest;
  if (size_length > 9) {
    out.append(size_text, size_length);
    size_t pushed = old_wide ? 0 : size_length - 9;
    while (pushed > 0 && rest < line.size() && line[rest] == ' ') {
      ++rest;
      --pushed;
    }
  } else {
    out.append(9 - size_length, ' ').append(size_text, size_length);
  }
  out.append("  ");
  if (line.size() > rest) out.append(line.substr(rest));
  return out;
}

namespace {

// Kept without a file check: a CD-ROM's listing or one not verified, a
// continuation line, a line marked "O" in column 15 or 24.
bool KeptUnchecked(const AreaPlan& plan, std::string_view line) {
  return !plan.looks_up_files || (!line.empty() && line[0] == kContinuation) ||
         HasByteAt(line, 15, 'O') || HasByteAt(line, 24, 'O');
}

// An indented line is joined where the run would otherwise remove it: taken
// out by the header filter, or dropped by the file check as naming no file.
// One the run keeps anyway stays a line of its own, so that a listing does
// not change again on the next night when a blank line before it is gone.
bool Joins(const AreaPlan& plan, std::string_view line,
           const LineState& state) {
  if (!plan.rewritten || !plan.joins_continuations ||
      state.join == LineState::JoinTarget::kNone || !IndentedLine(line))
    return false;
  return FilteredOut(plan, line) ||
         (!KeptUnchecked(plan, line) && plan.drops_missing_files);
}

// Whether an entry line kept as it stands takes joined lines.  A joined
// description begins behind the size columns (the rewrite pads a shorter
// line with blanks), so a line whose text ends inside them, in columns 14
// to 20, takes none: the padding would change how its size reads.
bool TakesJoinedLines(std::string_view line) {
  return line.size() <= 13 || line.size() >= 21;
}

}  // namespace

bool NeedsFileCheck(const AreaPlan& plan, std::string_view line,
                    const LineState& state) {
  if (!plan.rewritten || Joins(plan, line, state)) return false;
  if (FilteredOut(plan, line)) return false;  // never found
  if (plan.leaves_out_master_entries && NamesMasterEntry(plan, line))
    return false;
  return !KeptUnchecked(plan, line);
}

LineFate DecideLine(std::string_view line, const AreaPlan& plan,
                    const ListedFile& file, bool in_old_header,
                    LineState* state) {
  using JoinTarget = LineState::JoinTarget;
  using Dropped = LineState::Dropped;
  LineFate fate;
  const bool filtered = FilteredOut(plan, line);
  // The line in its present form: emptied by the filter, or as read.
  const std::string_view present = filtered ? std::string_view() : line;
  if (!plan.rewritten) {
    fate.kind = LineFateKind::kPassedOn;
    return fate;
  }
  if (Joins(plan, line, *state)) {
    if (state->join == JoinTarget::kGone)
      return Removed(RemovedBecause::kContinuationOfDropped, line, false);
    fate.kind = LineFateKind::kJoined;
    fate.text = JoinedPart(line);
    return fate;
  }
  state->join = JoinTarget::kNone;
  const bool entry_line = IsEntryLine(line);
  if (plan.leaves_out_master_entries && NamesMasterEntry(plan, present)) {
    // Its line still reaches the master list; the dropped state stays.
    fate.kind = LineFateKind::kLeftOut;
    if (entry_line) state->join = JoinTarget::kGone;
    return fate;
  }
  const bool continuation = !line.empty() && line[0] == kContinuation;
  if (KeptUnchecked(plan, line)) {
    if (continuation && state->dropped != Dropped::kNo)
      return Removed(state->dropped == Dropped::kEntry
                         ? RemovedBecause::kContinuationOfDropped
                         : RemovedBecause::kAfterRemovedLine,
                     line, false);
    if (present.empty())
      return Removed(RemovedBecause::kNotAnEntryLine, line, in_old_header);
    fate.kind = LineFateKind::kKept;
    fate.entry = entry_line;
    if (entry_line && TakesJoinedLines(line)) state->join = JoinTarget::kKept;
    return fate;
  }
  state->dropped = Dropped::kNo;
  if (file.exists) {
    fate.entry = entry_line;
    // A rebuilt line reaches past the size columns.
    const bool rebuilt = file.size >= 0 && !file.long_name;
    if (entry_line && (rebuilt || TakesJoinedLines(line)))
      state->join = JoinTarget::kKept;
    if (file.long_name) {
      // A rebuild would cut the name.
      fate.kind = LineFateKind::kKeptLongName;
    } else if (file.size >= 0) {
      bool relaid_out = false;
      fate.text = RebuiltEntryLine(present, file.size, &relaid_out);
      fate.kind =
          relaid_out ? LineFateKind::kRelaidOut : LineFateKind::kRebuilt;
      fate.old_size = ListedSize(present);
      fate.new_size = file.size;
    } else {
      // A name that exists but gives no size (a directory, a file that
      // cannot be examined) keeps its line as it stands.
      fate.kind = LineFateKind::kKept;
    }
    return fate;
  }
  if (!present.empty() && !plan.drops_missing_files) {
    fate.kind = LineFateKind::kKept;
    fate.entry = entry_line;
    if (entry_line && TakesJoinedLines(line)) state->join = JoinTarget::kKept;
    return fate;
  }
  if (!present.empty() && entry_line) {
    state->dropped = Dropped::kEntry;
    state->join = JoinTarget::kGone;
    return Removed(RemovedBecause::kFileMissing, line, false);
  }
  state->dropped = Dropped::kOtherLine;
  return Removed(RemovedBecause::kNotAnEntryLine, line,
                 in_old_header && filtered);
}

Status LineDecider::Decide(std::string_view line, bool in_old_header) {
  const ListedFile file =
      NeedsFileCheck(plan_, line, state_) ? look_up_(line) : ListedFile();
  LineFate fate = DecideLine(line, plan_, file, in_old_header, &state_);
  return take_(line, fate);
}

Status LineDecider::ReleaseTop(bool header) {
  at_top_ = false;
  for (const std::string& line : top_)
    VANTREL_RETURN_IF_FAILED(Decide(line, header));
  std::vector<std::string>().swap(top_);
  return Status();
}

Status LineDecider::Next(std::string_view line) {
  if (at_top_) {
    if (FilteredOut(plan_, line)) {
      if (!BlanksOnly(line)) ++top_shown_;
      top_.emplace_back(line);
      // A run grown past any header is none.
      constexpr size_t kMostHeldLines = 4096;
      if (top_shown_ > LongestOwnHeader() || top_.size() > kMostHeldLines)
        return ReleaseTop(false);
      return Status();
    }
    VANTREL_RETURN_IF_FAILED(ReleaseTop(OwnOldHeader(top_)));
  }
  return Decide(line, false);
}

Status LineDecider::Finish() {
  if (at_top_) return ReleaseTop(OwnOldHeader(top_));
  return Status();
}

}  // namespace vantrel
