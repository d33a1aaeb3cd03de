// The change record: what a run decided, told by the passes as they decide
// it, written as UTF-8 text for a terminal, a log or a mail from cron.
// Per area the area line, its counts, every removed line whole with its
// reason and every refreshed size; after the areas each bulletin and the
// master list, written or unchanged, and the archive's line.
#ifndef VANTREL_CORE_CHANGE_RECORD_H_
#define VANTREL_CORE_CHANGE_RECORD_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Why a line of a listing is not in its new version.
enum class RemovedBecause {
  kFileMissing,            // "dropped: file missing"
  kContinuationOfDropped,  // "dropped: continuation of a dropped entry"
  kNotAnEntryLine,         // "removed: not an entry line"
  kMasterListEntry,        // "left out: the master list's own entry"
  kAfterRemovedLine,       // "removed: 02h line after a removed line"
};

// How an area's listing came out.
enum class ListingOutcome {
  kRewritten,  // the new listing is in place
  kReadOnly,   // read for the master list or the bulletins only
  kNotOpened,  // neither read nor rewritten
  kKept,       // the new one could not be written; the old one stays
};

class ChangeRecord {
 public:
  // The record goes to `out` an area at a time.
  explicit ChangeRecord(std::ostream& out) : out_(out) {}

  // An area's listing is taken up; the one before is written out.
  // `with_master_entries` marks the last pass over the master list's area.
  void BeginArea(int number, const std::string& name,
                 const std::string& listing, bool with_master_entries);
  void EntryKept() { ++area_.kept; }
  // A line of blanks only is counted, not `listed`.
  void LineRemoved(RemovedBecause why, std::string_view line,
                   bool listed = true);
  // Lines kept in another form, each given whole as it was; they follow
  // the counts without a count of their own.
  void LineRelaidOut(std::string_view line) { Note("re-laid out", line); }
  void LongNameKept(std::string_view line) {
    Note("kept unchanged: name longer than 12 characters", line);
  }
  void LineJoined(std::string_view line) { Note("joined", line); }
  // A line taken away with the header the new listing replaces.
  void OldHeaderLine() { ++area_.old_header_lines; }
  void SizeRefreshed(std::string_view name, std::optional<int64_t> old_size,
                     int64_t new_size);
  void HeaderWritten() { area_.header_written = true; }
  // A new file entered at the end of the listing (--add-new), with the
  // first line of its description and what is noted of that; its line is
  // also counted as kept when the rewrite writes it.
  void EntryAdded(std::string_view name, int64_t size, std::string_view date,
                  std::string_view first_line,
                  const std::vector<std::string>& notes);
  // A file of the area's directory no line names that is not entered:
  // `reason` and its host name (shown as the host spells it).
  void FileNotEntered(std::string_view reason, std::string_view host_name);
  void SetOutcome(ListingOutcome outcome) { area_.outcome = outcome; }
  // The area's new listing is still being put in place: its block, and
  // every block after it, waits until SettleHeldArea tells how that came
  // out (`kept`: the old listing stays).
  void HoldArea() { area_.held = true; }
  void SettleHeldArea(bool kept);

  // A bulletin or the master list, as the run leaves it.
  void FileWritten(const std::string& path, int64_t size, bool changed,
                   bool failed);
  // The archive the master list is packed into, and what the archiver
  // did: the archive's line.
  void Archive(const std::string& path) { archive_ = path; }
  void ArchiveNote(const std::string& text) {
    archive_notes_ += (archive_notes_.empty() ? "" : "; ") + text;
  }

  // Writes the last area, the files and the archive line.
  void Finish();

  // Told, right after an area's lines are written out, the area's number
  // and whether it was the last pass over the master list's area.
  void SetAreaWritten(std::function<void(int, bool)> told) {
    area_written_ = std::move(told);
  }

 private:
  struct AreaRecord {
    bool open = false;
    int number = 0;
    bool with_master_entries = false;
    std::string title;
    int64_t kept = 0;
    int64_t dropped = 0;
    int64_t continuations = 0;
    int64_t refreshed = 0;
    int64_t removed = 0;
    int64_t left_out = 0;
    int64_t old_header_lines = 0;
    bool header_written = false;
    ListingOutcome outcome = ListingOutcome::kReadOnly;
    std::string lines;  // the removed lines and refreshed sizes, in order
    bool held = false;  // its listing's outcome is not known yet
  };
  void EndArea();
  void WriteArea();
  // Writes the blocks waiting in front of the first one still held.
  void WriteWaiting();
  void Note(const char* what, std::string_view line);

  std::ostream& out_;
  AreaRecord area_;
  std::deque<AreaRecord> waiting_;  // ended blocks behind a held one
  std::vector<std::string> files_;
  std::string archive_;
  std::string archive_notes_;
  bool finished_ = false;
  std::function<void(int, bool)> area_written_;
};

}  // namespace vantrel

#endif  // VANTREL_CORE_CHANGE_RECORD_H_
