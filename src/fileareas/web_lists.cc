#include "fileareas/web_lists.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/run_context.h"
#include "core/settings.h"
#include "fileareas/file_lists.h"
#include "fileareas/json_writer.h"
#include "fileareas/listing_lines.h"
#include "files/disk_interface.h"
#include "files/host_output.h"
#include "files/host_output_path.h"
#include "files/text_file.h"
#include "files/worker_pool.h"
#include "host/privileges.h"
#include "host/terminal.h"
#include "support/format.h"

namespace vantrel {

namespace {

// The index lists the entries of the last two weeks, newest first.
constexpr int kNewestDays = 14;
// The most entries the index shows; Newest may hold nearly twice as many between two trims.
constexpr size_t kNewestMost = 100;

// Days since 1970-01-01 of a civil date.
int DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the year before, so that a leap day is the last day
  // of its year and shifts no later month.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The -399 makes the division round down for negative
  // years, so yoe stays within 0 to 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Months run from March as 0, and (153 * month + 2) / 5 gives the days before each: 31 for
  // April, 61 for May.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the zero point to 1970-01-01: that date has era 4 and doe 135080, and 584388 +
  // 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

// Holds for 0 to 99 only; 7 gives "07".
std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) +
         static_cast<char>('0' + n % 10);
}

// The year is not padded, so the fixed positions WriteAreaPage reads need a year of four digits;
// IsoDateOf gives only 1980 to 2079.
std::string IsoDate(int year, int month, int day) {
  return NumberText(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// MM-DD-YY with a real month and day; years 80 to 99 are 19xx, the rest
// 20xx.
std::optional<std::string> IsoDateOf(std::string_view date) {
  // The length is tested first, which makes the fixed indexes below valid.
  if (date.size() != 8 || date[2] != '-' || date[5] != '-') return {};
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (!IsDigit(date[i])) return {};
  // "01-05-97" gives month 1, day 5 and yy 97, hence 1997-01-05; a yy of 05 would give 2005.
  int month = (date[0] - '0') * 10 + (date[1] - '0');
  int day = (date[3] - '0') * 10 + (date[4] - '0');
  int yy = (date[6] - '0') * 10 + (date[7] - '0');
  int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. February has 29 days there, and the leap year is
  // tested separately below.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return {};
  // 02-29-00 passes because 2000 divides by 400, while 02-29-99 is refused.
  if (month == 2 && day == 29 && !(year % 4 == 0 && year % 100 != 0) &&
      year % 400 != 0)
    return {};
  return IsoDate(year, month, day);
}

std::string_view TrimmedLeft(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string_view() : text.substr(i);
}

std::string_view TrimmedRight(std::string_view text) {
  size_t i = text.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string_view()
                                     : text.substr(0, i + 1);
}

// The description parts an 02h byte joins within a line, each trimmed of
// the blanks that align it, as lines of their own.
void AppendDescriptionParts(std::string_view text, std::string* out) {
  size_t sep;
  // "ABC  ", 02h, "  DEF" becomes "ABC", a newline and "DEF". Blanks before the first part are not
  // removed here, so both callers pass text already trimmed on the left.
  while ((sep = text.find(kContinuation)) != std::string_view::npos) {
    out->append(TrimmedRight(text.substr(0, sep)));
    out->push_back('\n');
    text = TrimmedLeft(text.substr(sep + 1));
  }
  out->append(TrimmedRight(text));
}

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:0 .75em;"
    "max-width:60em;line-height:1.4;color:#222;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.15em}"
    ".wide{overflow-x:auto}table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;vertical-align:top;padding:.3em .5em;"
    "border-bottom:1px solid #ddd}"
    // A long word (a web address, a line of dashes) breaks rather than
    // widening the table past the screen.
    "td{overflow-wrap:anywhere;word-break:break-word}"
    "td.n,th.n{text-align:right;white-space:nowrap}"
    "td.f{white-space:nowrap;font-family:monospace}"
    "tfoot td{font-weight:bold}"
    // On a phone each row becomes a small block: name, size and date on
    // one line, the description under them.
    "@media (max-width:40em){.e thead{display:none}"
    ".e,.e tbody,.e tr,.e td{display:block}"
    ".e tr{border-bottom:1px solid #ddd;padding:.4em 0}"
    ".e td{border:0;padding:.1em 0}.e td.n,.e td.f{display:inline-block;"
    "margin-right:.8em}}";

// The title goes in as it is, so the caller must have escaped it; it cannot be escaped here
// because the callers put &ndash; in it. The body is left open for kPageEnd to close.
std::string PageTop(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n<title>" +
         title + "</title>\n<style>" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n";
}

constexpr std::string_view kPageEnd = "</body>\n</html>\n";

// Serves both as file name and as link target. IsAreaPageName has to accept every name made here,
// or Finish would leave old pages behind.
std::string PageName(int number) {
  return "area-" + NumberText(number) + ".html";
}

// An area page's name as PageName writes it: area-, a number without
// leading zeros, .html.
bool IsAreaPageName(const std::string& name) {
  constexpr std::string_view kHead = "area-", kTail = ".html";
  if (name.size() <= kHead.size() + kTail.size()) return false;
  if (name.compare(0, kHead.size(), kHead) != 0) return false;
  if (name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0)
    return false;
  if (name[kHead.size()] == '0') return false;
  for (size_t i = kHead.size(); i < name.size() - kTail.size(); ++i)
    if (!IsDigit(name[i])) return false;
  return true;
}

// A missing size gives an empty cell, whereas a size of 0 is still shown as a number.
std::string SizeText(const std::optional<int64_t>& size) {
  return size ? GroupedNumber(*size) : std::string();
}

// Appends one CP437 byte as UTF-8; printable ASCII (and '\n') as it is.
inline void AppendCp437(unsigned char b, std::string* out) {
  if (b == '\n' || (b >= 0x20 && b < 0x7F))
    out->push_back(static_cast<char>(b));
  else
    out->append(Cp437ToUtf8(b));
}

// Appends CP437 text HTML-escaped, or as UTF-8 only.
void AppendHtml(std::string_view text, std::string* out);
// Both are defined in the second unnamed namespace below, which is the same namespace as this one.
void AppendText(std::string_view text, std::string* out);

// The order of the cells must follow the table heads in WriteAreaPage.
void AppendEntryRow(const WebEntry& e, std::string* out) {
  out->append("<tr><td class=\"f\">");
  AppendHtml(e.name, out);
  out->append("</td><td class=\"n\">").append(SizeText(e.size));
  out->append("</td><td class=\"n\">");
  AppendHtml(e.date, out);
  out->append("</td><td>");
  AppendHtml(e.description, out);
  out->append("</td></tr>\n");
}

}  // namespace

// Each entry's object, kept from entry to entry so that its members'
// storage is reused, and handed to the document's writer whole.
class EntryJson {
 public:
  // Its members in the order the library keeps an object's keys (by key),
  // each text made UTF-8 in a string kept from entry to entry.
  void Write(const WebEntry& e, JsonWriter* writer) {
    writer->BeginObject();
    writer->Key("date");
    WriteText(e.date, writer);
    writer->Key("description");
    WriteText(e.description, writer);
    writer->Key("isoDate");
    if (e.iso_date)
      writer->String(*e.iso_date);
    else
      writer->Null();
    writer->Key("name");
    WriteText(e.name, writer);
    writer->Key("size");
    if (e.size)
      writer->Number(*e.size);
    else
      writer->Null();
    writer->EndObject();
  }

 private:
  void WriteText(std::string_view cp437, JsonWriter* writer) {
    text_.clear();
    AppendText(cp437, &text_);
    writer->String(text_);
  }

  std::string text_;
};

namespace {

// An entry line the run's cleaning would drop: shown nowhere.
using DroppedEntry = std::function<bool(std::string_view line)>;

// The lines of an area's listing as the run left it, gone through twice:
// to count the entries, then to show them.
class ListingLines {
 public:
  virtual ~ListingLines() = default;
  // To the first line; false when the listing cannot be read from there
  // (nothing of it is shown then).
  virtual bool Rewind() = 0;
  // The next line and whether it is an entry left out; false at the end
  // of the text or at a read error.
  virtual bool Next(std::string_view* line, bool* dropped) = 0;
  // A second reading of the same lines with a place of its own, for
  // another thread; null where the lines cannot be read twice at once.
  virtual std::unique_ptr<ListingLines> SecondReading() const {
    return nullptr;
  }
  // The bytes held in memory for the lines.
  virtual size_t HeldBytes() const { return 0; }
};

class HeldLines;

// A reading of held lines with a place of its own; the text is only read,
// so two readings may go through it on two threads.
class HeldLinesReading : public ListingLines {
 public:
  explicit HeldLinesReading(const HeldLines* held) : held_(held) {}
  bool Rewind() override {
    pos_ = 0;
    index_ = 0;
    return true;
  }
  bool Next(std::string_view* line, bool* is_dropped) override;

 private:
  const HeldLines* held_;
  size_t pos_ = 0;
  size_t index_ = 0;
};

// The lines held in memory, read on the pass's thread, so that the helper
// thread needs nothing of the file layer.  Each line ends with '\n', which
// no line holds (the line reader ends a line there).
class HeldLines : public ListingLines {
 public:
  std::string text;
  std::vector<bool> dropped;  // per line; empty when none is left out

  // Its own reading points at it: never copied.
  HeldLines() = default;
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  bool Rewind() override { return reading_.Rewind(); }
  bool Next(std::string_view* line, bool* is_dropped) override {
    return reading_.Next(line, is_dropped);
  }
  std::unique_ptr<ListingLines> SecondReading() const override {
    return std::make_unique<HeldLinesReading>(this);
  }
  size_t HeldBytes() const override { return text.size(); }

 private:
  HeldLinesReading reading_{this};
};

bool HeldLinesReading::Next(std::string_view* line, bool* is_dropped) {
  const std::string& text = held_->text;
  if (pos_ >= text.size()) return false;
  const size_t end = text.find('\n', pos_);
  *line = std::string_view(text).substr(pos_, end - pos_);
  *is_dropped = index_ < held_->dropped.size() && held_->dropped[index_];
  pos_ = end + 1;
  ++index_;
  return true;
}

// A listing too long to hold, read from the file itself, on the pass's
// thread.
class FileLines : public ListingLines {
 public:
  FileLines(std::unique_ptr<InputFile> file, DroppedEntry dropped)
      : file_(std::move(file)), dropped_(std::move(dropped)) {}
  ~FileLines() override {
    // Read only: a failed close loses nothing.
    if (file_) (void)file_->Close();
  }

  bool Rewind() override {
    reader_.reset();
    if (file_->Seek(0) != 0) return false;
    reader_ = std::make_unique<LineReader>(file_.get());
    return true;
  }
  bool Next(std::string_view* line, bool* dropped) override {
    int err = 0;
    if (!reader_ || !reader_->Next(&line_, &err)) return false;
    *line = line_;
    *dropped = dropped_ && IsEntryLine(line_) && dropped_(line_);
    return true;
  }

 private:
  std::unique_ptr<InputFile> file_;
  DroppedEntry dropped_;
  std::unique_ptr<LineReader> reader_;
  std::string line_;
};

struct AreaSummary {
  int number = 0;
  std::string name;
  int64_t files = 0, bytes = 0;
};

// Counts the entry line `line` into the area's files and bytes.
void CountEntry(std::string_view line, AreaSummary* summary) {
  ++summary->files;
  if (std::optional<int64_t> size = ListedSize(line))
    AddToByteTotal(&summary->bytes, *size);
}

// Reads a listing's entries one by one, continuation lines joined; with
// `counts`, counts the entries and their bytes on the way, as CountArea
// does.
class EntryReader {
 public:
  explicit EntryReader(ListingLines* lines, AreaSummary* counts = nullptr)
      : lines_(lines), counts_(counts) {}
  bool Next(WebEntry* entry) {
    while (!done_) {
      std::string_view line;
      bool dropped = false;
      if (!lines_->Next(&line, &dropped)) {
        done_ = true;
        break;
      }
      if (!line.empty() && line[0] == kContinuation) {
        if (pending_) AddContinuation(line, &entry_);
      } else if (IsEntryLine(line)) {
        if (counts_ && !dropped) CountEntry(line, counts_);
        // A dropped entry's continuation lines go with it.
        bool had = pending_;
        WebEntry next;
        if (!dropped) next = ParseWebEntry(line);
        pending_ = !dropped;
        if (had) {
          *entry = std::move(entry_);
          entry_ = std::move(next);
          return true;
        }
        entry_ = std::move(next);
      }
    }
    if (!pending_) return false;
    pending_ = false;
    *entry = std::move(entry_);
    return true;
  }

 private:
  ListingLines* lines_;
  AreaSummary* counts_;
  WebEntry entry_;
  bool pending_ = false;
  bool done_ = false;
};

// The index's newest entries, gathered over the areas.
struct Newest {
  struct Item {
    int day = 0;
    int64_t order = 0;  // board order, for a steady sort
    int area = 0;
    WebEntry entry;
  };
  std::vector<Item> items;
  int64_t next_order = 0;

  void Add(int day, int area, const WebEntry& entry) {
    items.push_back({day, next_order++, area, entry});
    // Trimming at 200 items and not at each addition keeps sorting rare. Nothing needed is lost: a
    // dropped item has 100 ahead of it, and later additions can only push it further down.
    if (items.size() >= 2 * kNewestMost) Trim();
  }
  void Trim() {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) {
                       if (a.day != b.day) return a.day > b.day;
                       // Each item has its own order number, so entries of one day keep the order
                       // in which they were added, even after several trims.
                       return a.order < b.order;
                     });
    if (items.size() > kNewestMost) items.resize(kNewestMost);
  }
};

// What a page's writing hands to its file at a time.
constexpr size_t kWriteChunk = 16 << 10;

}  // namespace

// Prepare takes the 0 returned here to mean that no level could be found, and reports a usage
// fault.
int DefaultWebLevel(const Settings& settings) {
  for (int level = 1; level <= 999; ++level)
    if (settings.ListLevels.IsNamed(level)) return level;
  return 0;
}

// The date is the word after the size (listings from other tools put it in
// other columns); a line without a size has its description after the
// name.
WebEntry ParseWebEntry(std::string_view line) {
  WebEntry e;
  // A name longer than 12 characters is shown whole, its description
  // beginning after it.
  if (std::string_view long_name = LongListedFileName(line);
      !long_name.empty()) {
    e.name = std::string(long_name);
    std::string_view after = line.substr(long_name.size());
    after.remove_prefix(std::min(after.size(), after.find_first_not_of(" \t")));
    AppendDescriptionParts(after, &e.description);
    return e;
  }
  std::string_view head = line.substr(0, 12);
  e.name = std::string(head.substr(0, head.find_first_of(" \t")));
  e.size = ListedSize(line);
  // Without a size the description follows the name, after blanks and
  // TABs.
  size_t rest = e.size ? 21 : e.name.size();
  if (std::optional<WideSize> wide = WideListedSize(line)) rest = wide->rest;
  std::string_view after = line.substr(std::min(rest, line.size()));
  if (!e.size)
    after.remove_prefix(std::min(after.size(), after.find_first_not_of(" \t")));
  after = TrimmedLeft(after);
  if (e.size) {
    std::string_view date = after.substr(0, after.find_first_of(" \x02"));
    e.date = std::string(date);
    e.iso_date = IsoDateOf(date);
    after = TrimmedLeft(after.substr(date.size()));
  }
  AppendDescriptionParts(after, &e.description);
  return e;
}

// The line must not be empty: its first byte is dropped as the 02h mark. The newline is added even
// when the rest is blank.
void AddContinuation(std::string_view line, WebEntry* entry) {
  entry->description.push_back('\n');
  AppendDescriptionParts(TrimmedLeft(line.substr(1)), &entry->description);
}

namespace {

void AppendText(std::string_view text, std::string* out) {
  // The cast matters where char is signed: bytes from 80h up would otherwise be negative.
  for (char c : text) AppendCp437(static_cast<unsigned char>(c), out);
}

void AppendHtml(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      case '&': out->append("&amp;"); break;
      // Quotation marks are escaped too, so the result also fits inside an attribute value.
      case '"': out->append("&quot;"); break;
      case '\'': out->append("&#39;"); break;
      case '\n': out->append("<br>"); break;
      default: AppendCp437(static_cast<unsigned char>(c), out);
    }
  }
}

}  // namespace

std::string Cp437WebText(std::string_view text) {
  std::string out;
  // The extra quarter is only a first guess at the growth; the string grows further if needed.
  out.reserve(text.size() + text.size() / 4);
  AppendText(text, &out);
  return out;
}

std::string Cp437Html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  AppendHtml(text, &out);
  return out;
}

namespace {

// The one place the web outputs read a listing back: as the run left it,
// once the pass is done with its area.
std::unique_ptr<InputFile> OpenListing(RunContext& ctx,
                                       const CurrentArea& area) {
  int err = 0;
  return OpenForSharedReading(ctx.disk, area.listingDir + area.listingName,
                              &err);
}

// Reads the listing open as `file` into `held`, unless it is `most_bytes`
// or longer: false then, with nothing of it held, or with `cut` its lines
// up to there.
bool HoldListing(InputFile* file, const DroppedEntry& dropped,
                 size_t most_bytes, bool cut, HeldLines* held) {
  LineReader reader(file);
  std::string line;
  int read_err = 0;
  while (reader.Next(&line, &read_err)) {
    if (held->text.size() + line.size() >= most_bytes) {
      if (cut) return true;
      std::string().swap(held->text);
      held->dropped.clear();
      return false;
    }
    if (dropped) held->dropped.push_back(IsEntryLine(line) && dropped(line));
    held->text.append(line).push_back('\n');
  }
  return true;
}

// The listing's lines held in memory for the helper threads, unless it is
// `most_bytes` or longer (`*from_file` then: the area is written on this
// thread, from the file).  Null when it cannot be read.
std::unique_ptr<ListingLines> ReadBackListing(std::unique_ptr<InputFile> file,
                                              const DroppedEntry& dropped,
                                              size_t most_bytes,
                                              bool* from_file) {
  *from_file = false;
  if (!file) return nullptr;
  auto held = std::make_unique<HeldLines>();
  if (!HoldListing(file.get(), dropped, most_bytes, /*cut=*/false,
                   held.get())) {
    *from_file = true;
    if (file->Seek(0) != 0) return nullptr;
    return std::make_unique<FileLines>(std::move(file), dropped);
  }
  file->Close();
  return held;
}

}  // namespace

// The outputs as they are written, area after area: on the helper thread
// while an area is handed over to it.
struct WebLists::Outputs {
  std::string board_html;  // the board's name, for the pages
  std::string html_dir;
  int run_day = 0;  // days since 1970-01-01
  bool html_ok = false;
  std::unique_ptr<HostReplacement> json;
  // What the writer wrote and the file has not been given yet.
  std::string json_text;
  JsonWriter json_writer{&json_text, JsonWriter::Layout::kCompact};
  EntryJson entry_json;
  std::vector<AreaSummary> areas;
  std::vector<std::string> pages_written;
  Newest newest;

  // An area's counts, page and part of the index and the document, one
  // after another.  The page and the rest can also be written side by
  // side, each on its own thread and through its own reading of the lines:
  // the page touches only the page's members (html_ok, pages_written), the
  // rest only the others.  The rest is two steps: the area's part is made
  // on its own (SerializeArea, touching only the area's work), which for
  // two areas may be done at once, then added to the outputs in area
  // order (AddToOutputs).
  void WriteArea(AreaWork* work);
  static void CountArea(ListingLines* lines, AreaSummary* summary);
  void WritePage(AreaWork* work, ListingLines* lines,
                 const AreaSummary& summary);
  void WriteIndexPart(AreaWork* work, ListingLines* lines);
  // `json`: the document's part is made too.  `entry_json`: the entries'
  // storage of the thread it runs on.
  static void SerializeArea(AreaWork* work, ListingLines* lines, bool json,
                            int run_day, EntryJson* entry_json);
  void AddToOutputs(AreaWork* work);
  void WriteJsonText() {
    if (json) json->Write(json_text);
    json_text.clear();
  }
};

// One area handed over: its listing's lines, and what could not be
// written, for the pass's thread to tell.
struct WebLists::AreaWork {
  AreaSummary summary;                  // counted when it is written
  std::unique_ptr<ListingLines> lines;  // null: the listing cannot be read
  struct Failure {
    bool json = false;  // the document; otherwise the page at `path`
    std::string path;
    int error = 0;
    bool at_open = false;  // a page that could not be begun
  };
  std::vector<Failure> failures;       // the document's
  std::vector<Failure> page_failures;  // the page's
  // Made by SerializeArea: the area's object of the document (as the
  // document's writer would write it after its comma), and its entries
  // of the last two weeks, by day.
  std::string json_text;
  std::vector<std::pair<int, WebEntry>> newest;
};

void WebLists::Outputs::WriteArea(AreaWork* work) {
  if (!json && !html_ok) return;
  ListingLines* lines = work->lines.get();
  CountArea(lines, &work->summary);
  WritePage(work, lines, work->summary);
  WriteIndexPart(work, lines);
}

void WebLists::Outputs::CountArea(ListingLines* lines, AreaSummary* summary) {
  // The counts come first in both outputs: a first reading counts, a
  // second writes.
  if (!lines || !lines->Rewind()) return;
  std::string_view line;
  bool dropped = false;
  while (lines->Next(&line, &dropped))
    if (IsEntryLine(line) && !dropped) CountEntry(line, summary);
}

void WebLists::Outputs::WritePage(AreaWork* work, ListingLines* lines,
                                  const AreaSummary& summary) {
  if (!html_ok) return;
  if (lines && !lines->Rewind()) lines = nullptr;
  HostReplacement page;
  const std::string page_name = PageName(summary.number);
  const std::string page_path = html_dir + "/" + page_name;
  bool at_open = true;
  auto page_failed = [&](int err) {
    work->page_failures.push_back({false, page_path, err, at_open});
    html_ok = false;
  };
  if (int err = page.Open(page_path, /*keep_unchanged=*/true))
    return page_failed(err);
  at_open = false;
  const std::string name = Cp437Html(summary.name);
  page.Write(PageTop(board_html + " &ndash; " + name) +
             "<p><a href=\"index.html\">" + board_html + "</a></p>\n<h1>Area " +
             NumberText(summary.number) + ": " + name + "</h1>\n<p>" +
             GroupedNumber(summary.files) + " files, " +
             GroupedNumber(summary.bytes) +
             " bytes</p>\n<div class=\"wide\"><table class=\"e\">\n<thead><tr>"
             "<th>Name</th><th class=\"n\">Size</th><th class=\"n\">"
             "Date</th><th>Description</th></tr></thead>\n<tbody>\n");
  if (lines) {
    EntryReader reader(lines);
    WebEntry e;
    std::string rows;
    while (reader.Next(&e)) {
      AppendEntryRow(e, &rows);
      if (rows.size() >= kWriteChunk) {
        page.Write(rows);
        rows.clear();
      }
    }
    page.Write(rows);
  }
  page.Write("</tbody>\n</table></div>\n");
  page.Write(kPageEnd);
  if (int err = page.Commit())
    page_failed(err);
  else
    pages_written.push_back(page_name);
}

void WebLists::Outputs::WriteIndexPart(AreaWork* work, ListingLines* lines) {
  SerializeArea(work, lines, json != nullptr, run_day, &entry_json);
  AddToOutputs(work);
}

void WebLists::Outputs::SerializeArea(AreaWork* work, ListingLines* lines,
                                      bool json, int run_day,
                                      EntryJson* entry_json) {
  AreaSummary& summary = work->summary;
  if (lines && !lines->Rewind()) lines = nullptr;
  // The entries first, counted on the way: the counts come before them.
  std::string entries;
  JsonWriter w(&entries, JsonWriter::Layout::kCompact);
  if (json) w.BeginArray();
  AreaSummary counts;
  if (lines) {
    EntryReader reader(lines, &counts);
    WebEntry e;
    while (reader.Next(&e)) {
      if (json) {
        w.LineBreak();
        entry_json->Write(e, &w);
      }
      if (e.iso_date) {
        // YYYY-MM-DD, digits checked when it was made.
        const std::string& d = *e.iso_date;
        auto number = [&](size_t from, size_t length) {
          int n = 0;
          for (size_t i = from; i < from + length; ++i)
            n = n * 10 + (d[i] - '0');
          return n;
        };
        int day = DaysFromCivil(number(0, 4), number(5, 2), number(8, 2));
        if (day <= run_day && run_day - day <= kNewestDays)
          work->newest.emplace_back(day, std::move(e));
        // Only the area's newest can be among the board's: the rest go as
        // the index's own list lets them go, the later of a day first.
        if (work->newest.size() >= 2 * kNewestMost) {
          std::stable_sort(
              work->newest.begin(), work->newest.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
          work->newest.resize(kNewestMost);
        }
      }
    }
  }
  summary.files = counts.files;
  summary.bytes = counts.bytes;
  if (!json) return;
  w.EndArray();
  JsonWriter area(&work->json_text, JsonWriter::Layout::kCompact);
  area.BeginObject();
  area.Key("number");
  area.Number(summary.number);
  area.Key("name");
  area.String(Cp437WebText(summary.name));
  area.Key("files");
  area.Number(summary.files);
  area.Key("bytes");
  area.Number(summary.bytes);
  area.Key("entries");
  area.Raw(entries);
  area.EndObject();
}

void WebLists::Outputs::AddToOutputs(AreaWork* work) {
  areas.push_back(work->summary);
  for (const auto& [day, entry] : work->newest)
    newest.Add(day, work->summary.number, entry);
  if (!json) return;
  JsonWriter& w = json_writer;
  w.LineBreak();
  w.Raw(work->json_text);
  std::string().swap(work->json_text);
  int err = json->Write(json_text);
  json_text.clear();
  if (err != 0) {
    work->failures.push_back({true, std::string(), err});
    json.reset();
  }
}

WebLists::WebLists(WebListOptions options)
    : options_(std::move(options)), outputs_(std::make_unique<Outputs>()) {}

// Defined here because unique_ptr can delete a Newest only where that type is complete.
WebLists::~WebLists() = default;

WebOutputFault WebLists::Prepare(RunContext& ctx) {
  WebOutputFault fault;
  if (options_.level == 0) options_.level = DefaultWebLevel(ctx.settings());
  if (options_.level == 0) {
    fault.kind = WebOutputFault::Kind::kUsage;
    fault.message =
        "--level is needed: configuration line 13 names no level from 1 to "
        "999";
    return fault;
  }

  // That the site and the document lie outside the board the driver has
  // checked already, with the log (core/board_places.h).

  Outputs& out = *outputs_;
  CalendarDate today = ctx.clock.Today();
  run_date_ = IsoDate(today.year, today.month, today.day);
  out.run_day = DaysFromCivil(today.year, today.month, today.day);
  out.board_html = Cp437Html(ctx.settings().BoardName);

  fault.kind = WebOutputFault::Kind::kUnwritable;
  const std::string account = AsAccountWords(ctx.privileges);
  if (!options_.html_dir.empty()) {
    // The pages are written into the directory the path leads to, as
    // files/host_output_path.h finds it.
    HostOutputPlace site = LocateHostDirectory(options_.html_dir, true);
    int err = site.error;
    if (err == 0) err = ProbeHostDirectory(site.real_path);
    if (err != 0) {
      fault.message = "cannot write the site into " + options_.html_dir +
                      account + ": " + HostErrorText(err);
      return fault;
    }
    options_.html_dir = site.real_path;
    out.html_dir = site.real_path;
    out.html_ok = html_open_ = true;
    // What a run killed while writing the site left (the probe of the
    // directory's rights among it).
    RemoveHostLeftovers(options_.html_dir, [](const std::string& name) {
      return name == "index.html" || IsAreaPageName(name) ||
             name == kHostDirectoryProbe;
    });
  }
  if (!options_.json_path.empty()) {
    const size_t slash = options_.json_path.rfind('/');
    const std::string json_name = slash == std::string::npos
                                      ? options_.json_path
                                      : options_.json_path.substr(slash + 1);
    RemoveHostLeftovers(
        slash == std::string::npos ? std::string(".")
                                   : options_.json_path.substr(0, slash),
        [&](const std::string& name) { return name == json_name; });
    out.json = std::make_unique<HostReplacement>();
    // The document is the largest output of a run with it.
    out.json->StartWriteBackEvery(8 << 20);
    int err = 0;
    if (options_.json_path == "-") {
      err = out.json->OpenStandardOutput();
    } else {
      HostOutputPlace file = LocateHostFile(options_.json_path);
      err = file.error != 0 ? file.error : out.json->Open(file.real_path);
    }
    if (err != 0) {
      fault.message = "cannot write " + options_.json_path + account + ": " +
                      HostErrorText(err);
      return fault;
    }
    json_open_ = true;
    JsonWriter& w = out.json_writer;
    w.BeginObject();
    w.Key("board");
    w.String(Cp437WebText(ctx.settings().BoardName));
    w.Key("date");
    w.String(run_date_);
    w.Key("level");
    w.Number(options_.level);
    w.Key("areas");
    w.BeginArray();
    out.WriteJsonText();
  }
  fault.kind = WebOutputFault::Kind::kNone;
  return fault;
}

namespace {

void TellFailedWrite(RunContext& ctx, const std::string& path, int error) {
  ctx.err << "vantrel: cannot write " << path << AsAccountWords(ctx.privileges)
          << ": " << HostErrorText(error) << "\n";
  ctx.err.flush();
  ctx.write_failed = true;
}

}  // namespace

void WebLists::Report(RunContext& ctx, const AreaWork& work) {
  // As they came when written one after another: a page not begun, the
  // document, a page not finished.
  auto tell = [&](const AreaWork::Failure& failure) {
    TellFailedWrite(ctx, failure.json ? options_.json_path : failure.path,
                    failure.error);
    (failure.json ? json_open_ : html_open_) = false;
  };
  for (const AreaWork::Failure& failure : work.page_failures)
    if (failure.at_open) tell(failure);
  for (const AreaWork::Failure& failure : work.failures) tell(failure);
  for (const AreaWork::Failure& failure : work.page_failures)
    if (!failure.at_open) tell(failure);
}

void WebLists::AddArea(RunContext& ctx, const CurrentArea& area) {
  if (!ListTakesArea(options_.level, area.record)) return;
  if (!json_open_ && !html_open_) return;
  auto work = std::make_unique<AreaWork>();
  work->summary.number = area.number;
  work->summary.name = area.record.areaName;
  // A listing the run reads but does not clean keeps the entries of
  // missing files the bulletins leave out: so are they here.
  const Settings& settings = ctx.settings();
  DroppedEntry dropped;
  if (!ListingIsRewritten(settings, area) && settings.DropMissingFiles &&
      settings.VerifyFiles && !area.record.onCdRom)
    dropped = [&ctx, &area](std::string_view line) {
      if (HasByteAt(line, 15, 'O') || HasByteAt(line, 24, 'O')) return false;
      return !LookUpListedFile(ctx.disk, area.listingDir, line).exists;
    };
  bool from_file = false;
  std::unique_ptr<InputFile> file = OpenListing(ctx, area);
  // Read on the helper where it may be, as long as it is held whole: the
  // pass's thread only opens it.
  int64_t size = -1;
  std::unique_ptr<InputFile> to_read;
  if (ctx.helper_threads && !dropped && file && file->ReadableOnAnyThread() &&
      file->Size(&size) == 0 &&
      size < static_cast<int64_t>(options_.held_listing_bytes))
    to_read = std::move(file);
  else
    work->lines = ReadBackListing(std::move(file), dropped,
                                  options_.held_listing_bytes, &from_file);
  if (from_file || !ctx.helper_threads) {
    // Here and now, after the areas handed over before.
    Settle(ctx);
    outputs_->WriteArea(work.get());
    Report(ctx, *work);
    return;
  }
  if (!helper_) helper_ = std::make_unique<BackgroundThread>();
  Outputs* outputs = outputs_.get();
  AreaWork* handed = work.get();
  InFlight flight;
  flight.held_bytes = work->lines ? work->lines->HeldBytes() : 0;
  if (to_read) {
    work->lines = std::make_unique<HeldLines>();
    flight.held_bytes = static_cast<size_t>(size);
  }
  // Held lines are read twice at once: the page on a thread of its own
  // (the larger part of the work of a large area), the document's part on
  // one of two more, an area each in turn, and what that made is added to
  // the outputs in area order on `helper_`.  An area whose listing cannot
  // be read is written whole on `helper_`, after the pages before it.
  if (work->lines) {
    if (page_with_rest_) helper_->Wait();
    page_with_rest_ = false;
    if (serializers_.empty())
      for (size_t i = 0; i < kSerializers; ++i) {
        serializers_.push_back(std::make_unique<BackgroundThread>());
        entry_jsons_.push_back(std::make_unique<EntryJson>());
      }
    const size_t turn = next_serializer_;
    next_serializer_ = (next_serializer_ + 1) % kSerializers;
    BackgroundThread* serializer = serializers_[turn].get();
    // The lines to be read first, on the same thread: the page's reading
    // waits for them.
    uint64_t read_job = 0;
    if (to_read)
      read_job = serializer->Post(
          [lines = static_cast<HeldLines*>(work->lines.get()),
           most = options_.held_listing_bytes,
           file = std::shared_ptr<InputFile>(std::move(to_read))] {
            // Shorter than `most` when opened: what another program added
            // since past that is not shown.
            (void)HoldListing(file.get(), nullptr, most, /*cut=*/true, lines);
            (void)file->Close();
          });
    if (html_open_) {
      if (!page_helper_) page_helper_ = std::make_unique<BackgroundThread>();
      // Its own summary, counted on its own.
      flight.page_job =
          page_helper_->Post([outputs, handed, summary = work->summary,
                              page_lines = std::shared_ptr<ListingLines>(
                                  work->lines->SecondReading()),
                              serializer, read_job]() mutable {
            if (read_job != 0) serializer->WaitFor(read_job);
            Outputs::CountArea(page_lines.get(), &summary);
            outputs->WritePage(handed, page_lines.get(), summary);
          });
    }
    const uint64_t made =
        serializer->Post([handed, json = json_open_, run_day = outputs->run_day,
                          entry_json = entry_jsons_[turn].get()] {
          Outputs::SerializeArea(handed, handed->lines.get(), json, run_day,
                                 entry_json);
        });
    flight.job = helper_->Post([outputs, handed, serializer, made] {
      serializer->WaitFor(made);
      outputs->AddToOutputs(handed);
    });
  } else {
    // The page is written with the rest: after the pages handed over.
    if (page_helper_) page_helper_->Wait();
    page_with_rest_ = true;
    flight.job =
        helper_->Post([outputs, handed] { outputs->WriteArea(handed); });
  }
  flight.work = std::move(work);
  held_bytes_ += flight.held_bytes;
  in_flight_.push_back(std::move(flight));
  TellWritten(ctx, kMostAreasInFlight);
}

void WebLists::TellWritten(RunContext& ctx, size_t most) {
  while (!in_flight_.empty()) {
    InFlight& oldest = in_flight_.front();
    auto done = [](BackgroundThread* helper, uint64_t job) {
      return job == 0 || helper->Done(job);
    };
    if (in_flight_.size() > most || held_bytes_ > kMostHeldBytes) {
      helper_->WaitFor(oldest.job);
      if (oldest.page_job != 0) page_helper_->WaitFor(oldest.page_job);
    } else if (!done(helper_.get(), oldest.job) ||
               !done(page_helper_.get(), oldest.page_job)) {
      return;
    }
    Report(ctx, *oldest.work);
    held_bytes_ -= oldest.held_bytes;
    in_flight_.pop_front();
  }
}

void WebLists::Settle(RunContext& ctx) {
  if (page_helper_) page_helper_->Wait();
  if (helper_) helper_->Wait();
  TellWritten(ctx, 0);
}

void WebLists::Finish(RunContext& ctx) {
  Settle(ctx);
  Outputs& out = *outputs_;
  // The document's end and its wait for the disk, on the helper while the
  // index is made here; a failure of each is told in that order.
  int json_error = 0;
  auto end_json = [&out, &json_error] {
    JsonWriter& w = out.json_writer;
    w.LineBreak();
    w.EndArray();
    w.EndObject();
    w.EndDocument();
    out.WriteJsonText();
    json_error = out.json->Commit();
    out.json.reset();
  };
  const bool json = out.json != nullptr;
  if (json && helper_)
    helper_->Post(end_json);
  else if (json)
    end_json();
  std::string index_path;
  const int index_error = out.html_ok ? WriteIndex(&index_path) : 0;
  if (helper_) helper_->Wait();
  if (json && json_error != 0)
    TellFailedWrite(ctx, options_.json_path, json_error);
  if (!out.html_ok) return;
  if (index_error != 0) return TellFailedWrite(ctx, index_path, index_error);

  // Pages of areas no longer shown go; nothing else in the directory is
  // touched.
  int err = 0;
  std::vector<std::string> names = HostDirectoryNames(options_.html_dir, &err);
  std::vector<std::string>& written = out.pages_written;
  std::sort(written.begin(), written.end());
  for (const std::string& name : names) {
    if (!IsAreaPageName(name) ||
        std::binary_search(written.begin(), written.end(), name))
      continue;
    // A link is never followed or removed: only a page this program wrote.
    RemoveHostPlainFile(options_.html_dir + "/" + name);
  }
}

int WebLists::WriteIndex(std::string* index_path) {
  Outputs& out = *outputs_;
  const std::string& board = out.board_html;
  *index_path = options_.html_dir + "/index.html";
  HostReplacement index;
  if (int err = index.Open(*index_path)) return err;
  std::string text = PageTop(board + " &ndash; files") + "<h1>" + board +
                     "</h1>\n<p>The file areas on " + run_date_ +
                     ".</p>\n<div class=\"wide\"><table>\n<thead><tr>"
                     "<th class=\"n\">Area</th><th>Name</th><th class=\"n\">"
                     "Files</th><th class=\"n\">Bytes</th></tr></thead>\n"
                     "<tbody>\n";
  // The master-list area came last; the index shows the areas in order.
  std::vector<AreaSummary>& areas = out.areas;
  std::stable_sort(areas.begin(), areas.end(),
                   [](const AreaSummary& a, const AreaSummary& b) {
                     return a.number < b.number;
                   });
  int64_t files = 0, bytes = 0;
  for (const AreaSummary& a : areas) {
    files += a.files;
    AddToByteTotal(&bytes, a.bytes);
    text += "<tr><td class=\"n\">" + NumberText(a.number) +
            "</td><td><a href=\"" + PageName(a.number) + "\">" +
            Cp437Html(a.name) + "</a></td><td class=\"n\">" +
            GroupedNumber(a.files) + "</td><td class=\"n\">" +
            GroupedNumber(a.bytes) + "</td></tr>\n";
    if (text.size() > (64 << 10)) {
      index.Write(text);
      text.clear();
    }
  }
  text += "</tbody>\n<tfoot><tr><td></td><td>Total</td><td class=\"n\">" +
          GroupedNumber(files) + "</td><td class=\"n\">" +
          GroupedNumber(bytes) + "</td></tr></tfoot>\n</table></div>\n";
  Newest& newest = out.newest;
  newest.Trim();
  text += "<h2>New in the last two weeks</h2>\n";
  if (newest.items.empty()) {
    text += "<p>No new files.</p>\n";
  } else {
    text += "<div class=\"wide\"><table class=\"e\">\n<thead><tr><th "
            "class=\"n\">Date</th>"
            "<th class=\"n\">Area</th><th>Name</th><th class=\"n\">Size</th>"
            "<th>Description</th></tr></thead>\n<tbody>\n";
    for (const Newest::Item& item : newest.items)
      text += "<tr><td class=\"n\">" + Cp437Html(item.entry.date) +
              "</td><td class=\"n\"><a href=\"" + PageName(item.area) + "\">" +
              NumberText(item.area) + "</a></td><td class=\"f\">" +
              Cp437Html(item.entry.name) + "</td><td class=\"n\">" +
              SizeText(item.entry.size) + "</td><td>" +
              Cp437Html(item.entry.description) + "</td></tr>\n";
    text += "</tbody>\n</table></div>\n";
  }
  text += kPageEnd;
  index.Write(text);
  return index.Commit();
}

}  // namespace vantrel
