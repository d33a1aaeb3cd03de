/*
 * Collects what happened to one area at a time in area_ and prints it as a block once the area
 * ends, because the counts stand above the lines they sum up. A held area cannot be printed yet,
 * so it and the ended blocks after it queue in waiting_, which keeps the blocks in area order.
 * SettleHeldArea releases the queue as far as the next held block. Finish prints what is left,
 * then the file lines and the archive line, so it comes last.
 */
#include "core/change_record.h"

#include "support/cp437.h"
#include "support/format.h"

namespace vantrel {

namespace {

const char* ReasonText(RemovedBecause why) {
  switch (why) {
    case RemovedBecause::kFileMissing: return "dropped: file missing";
    case RemovedBecause::kContinuationOfDropped:
      return "dropped: continuation of a dropped entry";
    case RemovedBecause::kNotAnEntryLine: return "removed: not an entry line";
    case RemovedBecause::kMasterListEntry:
      return "left out: the master list's own entry";
    case RemovedBecause::kAfterRemovedLine:
      return "removed: 02h line after a removed line";
  }
  return "";
}

// With n = 1 this gives "1 entry kept", with n = 0 "0 entries kept".
std::string Count(int64_t n, const char* one, const char* many) {
  return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void ChangeRecord::BeginArea(int number, const std::string& name,
                             const std::string& listing,
                             bool with_master_entries) {
  EndArea();
  area_ = AreaRecord();
  area_.open = true;
  area_.number = number;
  area_.with_master_entries = with_master_entries;
  area_.title =
      "area " + NumberText(number) + " " + Cp437TextToUtf8(name) + ": " +
      Cp437TextToUtf8(listing) +
      (with_master_entries ? " (with the master list's entries)" : "");
}

void ChangeRecord::LineRemoved(RemovedBecause why, std::string_view line,
                               bool listed) {
  // The count goes up even when the line is not listed, so the totals may exceed the lines shown.
  switch (why) {
    case RemovedBecause::kFileMissing: ++area_.dropped; break;
    case RemovedBecause::kContinuationOfDropped: ++area_.continuations; break;
    case RemovedBecause::kNotAnEntryLine:
    case RemovedBecause::kAfterRemovedLine: ++area_.removed; break;
    case RemovedBecause::kMasterListEntry: ++area_.left_out; break;
  }
  if (listed) Note(ReasonText(why), line);
}

void ChangeRecord::Note(const char* what, std::string_view line) {
  area_.lines.append("  ").append(what).append(": ");
  area_.lines.append(Cp437TextToUtf8(line)).append("\n");
}

void ChangeRecord::SizeRefreshed(std::string_view name,
                                 std::optional<int64_t> old_size,
                                 int64_t new_size) {
  ++area_.refreshed;
  area_.lines.append("  size: ").append(Cp437TextToUtf8(name)).append(" ");
  area_.lines.append(old_size ? GroupedNumber(*old_size) : "none");
  area_.lines.append(" -> ").append(GroupedNumber(new_size)).append("\n");
}

void ChangeRecord::EntryAdded(std::string_view name, int64_t size,
                              std::string_view date,
                              std::string_view first_line,
                              const std::vector<std::string>& notes) {
  area_.lines.append("  added: ").append(Cp437TextToUtf8(name)).append(" ");
  area_.lines.append(SizeText(size)).append(" ").append(date);
  if (!first_line.empty())
    area_.lines.append(" ").append(Cp437TextToUtf8(first_line));
  area_.lines.append("\n");
  for (const std::string& note : notes)
    area_.lines.append("    ").append(Cp437TextToUtf8(note)).append("\n");
}

void ChangeRecord::FileNotEntered(std::string_view reason,
                                  std::string_view host_name) {
  area_.lines.append("  not entered: ").append(reason).append(": ");
  area_.lines.append(host_name).append("\n");
}

void ChangeRecord::EndArea() {
  if (!area_.open) return;
  // An area that is not held still has to queue when others wait, or it would be printed ahead of
  // them.
  if (area_.held || !waiting_.empty()) {
    area_.open = false;
    waiting_.push_back(std::move(area_));
    area_ = AreaRecord();
    return;
  }
  WriteArea();
  if (area_written_) area_written_(area_.number, area_.with_master_entries);
}

void ChangeRecord::SettleHeldArea(bool kept) {
  // Outcomes are settled oldest first: the first held block in the queue takes this one. With
  // areas 3 and 5 held and 4 not, settling 3 prints 3 and 4 and stops at 5.
  for (AreaRecord& waiting : waiting_)
    if (waiting.held) {
      waiting.held = false;
      if (kept) waiting.outcome = ListingOutcome::kKept;
      WriteWaiting();
      // Leaving at once matters, since WriteWaiting has popped elements from the deque this loop
      // walks.
      return;
    }
  // No queued block is held, so the result belongs to the area still being filled; EndArea prints
  // it later.
  if (area_.open && area_.held) {
    area_.held = false;
    if (kept) area_.outcome = ListingOutcome::kKept;
  }
}

void ChangeRecord::WriteWaiting() {
  // WriteArea prints from area_, so the area being filled is set aside here and put back after the
  // queue has drained.
  AreaRecord open = std::move(area_);
  while (!waiting_.empty() && !waiting_.front().held) {
    area_ = std::move(waiting_.front());
    waiting_.pop_front();
    WriteArea();
    if (area_written_) area_written_(area_.number, area_.with_master_entries);
  }
  area_ = std::move(open);
}

void ChangeRecord::WriteArea() {
  area_.open = false;
  out_ << area_.title << "\n";
  switch (area_.outcome) {
    // A listing that was only read gets no counts, and lines collected for it are not printed;
    // this is also the outcome an area starts with.
    case ListingOutcome::kReadOnly:
      out_ << "  listing read, not rewritten\n";
      return;
    case ListingOutcome::kNotOpened:
      out_ << "  listing neither read nor rewritten\n";
      return;
    case ListingOutcome::kRewritten:
    case ListingOutcome::kKept: break;
  }
  out_ << "  " << Count(area_.kept, "entry kept", "entries kept") << ", "
       << GroupedNumber(area_.dropped) << " dropped (file missing)";
  if (area_.continuations > 0)
    out_ << " with "
         << Count(area_.continuations, "continuation line",
                  "continuation lines");
  out_ << ", " << Count(area_.refreshed, "size refreshed", "sizes refreshed")
       << ", "
       << Count(area_.removed, "other line removed", "other lines removed")
       << ", "
       << Count(area_.left_out, "master-list entry left out",
                "master-list entries left out")
       << "; ";
  if (!area_.header_written)
    out_ << "no header";
  else if (area_.old_header_lines > 0)
    out_ << "header replaced ("
         << Count(area_.old_header_lines, "old line", "old lines") << ")";
  else
    out_ << "header written";
  out_ << "\n";
  if (area_.outcome == ListingOutcome::kKept)
    out_ << "  the new listing could not be written; the old one is kept\n";
  out_ << area_.lines;
  out_.flush();
}

void ChangeRecord::FileWritten(const std::string& path, int64_t size,
                               bool changed, bool failed) {
  // A failure outranks `changed` and leaves out the size. The line is stored, to come after the
  // area blocks in Finish.
  std::string text = failed    ? "not written: "
                     : changed ? "written: "
                               : "unchanged: ";
  text += Cp437TextToUtf8(path);
  if (!failed) text += ", " + Count(size, "byte", "bytes");
  files_.push_back(text);
}

void ChangeRecord::Finish() {
  // A second call prints nothing more.
  if (finished_) return;
  finished_ = true;
  EndArea();
  // Clearing the holds lets WriteWaiting empty the whole queue; a block never settled is printed
  // with the outcome last set for it.
  for (AreaRecord& waiting : waiting_) waiting.held = false;
  WriteWaiting();
  for (const std::string& file : files_) out_ << file << "\n";
  if (!archive_.empty())
    out_ << "archive: " << Cp437TextToUtf8(archive_) << ": "
         << (archive_notes_.empty() ? "no archiver run" : archive_notes_)
         << "\n";
  out_.flush();
}

}  // namespace vantrel
