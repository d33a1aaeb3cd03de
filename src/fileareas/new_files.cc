#include "fileareas/new_files.h"

#include <algorithm>
#include <set>

#include "core/change_record.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "fileareas/listing_lines.h"
#include "files/archive_description.h"
#include "files/disk_interface.h"
#include "files/host_tools.h"
#include "files/name_index.h"
#include "host/process.h"
#include "support/clock.h"
#include "support/format.h"

namespace vantrel {

namespace {

std::string LastName(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// A byte DOS takes in a file name: letters, digits, the punctuation it
// allows, and every CP437 byte from 80h up.
bool IsDosNameByte(unsigned char b) {
  if (b >= 0x80) return true;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
      (b >= '0' && b <= '9'))
    return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(b)) !=
         std::string_view::npos;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// "MM-DD-YY" of the local date.
std::string DateText(int64_t seconds) {
  CalendarDate date = LocalDateOf(seconds);
  return RightJustify(NumberText(date.month), 2, '0') + "-" +
         RightJustify(NumberText(date.day), 2, '0') + "-" +
         RightJustify(NumberText(date.year % 100), 2, '0');
}

// A host path as an operand of a host tool: one beginning with "-" must
// not be taken for an option.
std::string AsOperand(std::string host_path) {
  if (!host_path.empty() && host_path[0] == '-') host_path.insert(0, "./");
  return host_path;
}

constexpr int64_t kArjMilliseconds = 10000;
constexpr size_t kArjListingLimit = 1 << 20;

// The description of an ARJ archive, through the host's arj: its members
// listed first, so that only one at the top of the archive is taken, then
// that member printed, with those of the same name in folders excluded.
// The tool runs as the run does (the board owner's account), within a time
// and an output limit.
ArchiveDescription ReadArjDescription(RunContext& ctx,
                                      const std::string& path) {
  ArchiveDescription result;
  result.archive = true;
  const std::string arj = ctx.processes.FindHostProgram("arj");
  if (arj.empty()) {
    result.note = "ARJ archive not read: no arj found";
    return result;
  }
  const std::string host = ctx.host.HostPath(path);
  if (host.empty()) {
    result.note = "ARJ archive not read: no host path";
    return result;
  }
  // "-+" keeps the ARJ_SW variable's options out.
  ProcessRunner::Captured listed = ctx.processes.RunCapturing(
      arj, {"v", "-+", "-i", "-ja1", AsOperand(host)}, kArjListingLimit,
      kArjMilliseconds);
  if (listed.status != 0) {
    result.note = listed.over_limit ? "ARJ archive given up (arj's limits)"
                                    : "damaged ARJ archive";
    return result;
  }
  const std::vector<std::string> names = ArjMemberNames(listed.output);
  int best = 2;
  std::string chosen;
  for (const std::string& name : names) {
    int rank = DescriptionRank(name);
    if (rank >= 0 && rank < best) {
      best = rank;
      chosen = name;
    }
  }
  if (chosen.empty()) return result;
  std::vector<std::string> print = {
      "p", "-+", "-i", "-*", "-ja1", AsOperand(host), chosen};
  for (const std::string& name : names) {
    size_t slash = name.find_last_of("/\\");
    if (name != chosen && slash != std::string::npos &&
        name.substr(slash + 1) == chosen)
      print.push_back("-x" + name);
  }
  ProcessRunner::Captured printed = ctx.processes.RunCapturing(
      arj, print, kDescriptionMemberLimit + 4096, kArjMilliseconds);
  if (printed.status != 0 && !printed.over_limit) {
    result.note = "damaged ARJ archive";
    return result;
  }
  result.found = true;
  result.member = chosen;
  result.bytes = ArjPrintedMember(printed.output);
  if (result.bytes.size() > kDescriptionMemberLimit)
    result.bytes.resize(kDescriptionMemberLimit);
  return result;
}

// The description of the file `path`, or notes on why it has none.
void Describe(RunContext& ctx, const std::string& path, bool read_arj,
              NewEntry* entry, std::vector<std::string>* description) {
  int err = 0;
  std::unique_ptr<InputFile> file = OpenForSharedReading(ctx.disk, path, &err);
  if (!file) {
    entry->notes.push_back(std::string("description not read: ") +
                           DosErrorText(err));
    return;
  }
  char head[2];
  size_t got = 0;
  ArchiveDescription found;
  if (file->Read(head, sizeof(head), &got) == 0 &&
      LooksLikeArj(std::string_view(head, got))) {
    file->Close();
    if (!read_arj) {
      entry->first_line = "not read (dry run)";
      return;
    }
    found = ReadArjDescription(ctx, path);
  } else {
    found = ReadArchiveDescription(*file);
    file->Close();
  }
  if (!found.note.empty()) entry->notes.push_back(found.note);
  if (!found.found) return;
  CleanedDescription cleaned = CleanDescription(found.bytes);
  if (found.bytes.size() >= kDescriptionMemberLimit || cleaned.cut)
    entry->notes.push_back("description cut to " +
                           NumberText(kDescriptionLines) + " lines and " +
                           GroupedNumber(kDescriptionBytes) + " bytes");
  *description = std::move(cleaned.lines);
  if (!description->empty()) entry->first_line = description->front();
}

}  // namespace

bool LooksForNewFiles(const Settings& settings, const CurrentArea& area) {
  return ListingIsRewritten(settings, area) && !area.record.onCdRom &&
         settings.VerifyFiles;
}

std::optional<std::string> DosNameOf(std::string_view host_name) {
  std::string name(host_name);
  std::string cp437;
  if (Cp437FromUtf8(host_name, &cp437)) name = cp437;
  if (name.empty() || !IsEntryStartChar(name[0])) return std::nullopt;
  const size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const std::string_view ext = dot == std::string::npos
                                   ? std::string_view()
                                   : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != std::string::npos && ext.empty()) return std::nullopt;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (!IsDosNameByte(static_cast<unsigned char>(c))) return std::nullopt;
  return AsciiUpperCaseText(name);
}

bool IsBoardFile(const Settings& settings, std::string_view name) {
  const std::string upper = AsciiUpperCaseText(name);
  const std::string_view n = upper;
  if (n.substr(0, 8) == "SFFILES.") return true;
  if (n == AsciiUpperCaseText(settings.MasterListName) ||
      n == AsciiUpperCaseText(settings.MasterArchiveName))
    return true;
  if (n == "SFNODE.DAT" || n == "SFMCONF.DAT" || n == "SFFAREA.DAT")
    return true;
  const size_t dot = n.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view base = n.substr(0, dot), ext = n.substr(dot + 1);
  if ((base.substr(0, 5) == "MGLST" || base.substr(0, 5) == "FILST") &&
      AllDigits(base.substr(5)) && (ext == "BBS" || ext == "CLR"))
    return true;
  return base.substr(0, 5) == "SFMSG" && ext == "PTR";
}

std::string NewEntryLine(std::string_view name, int64_t size,
                         std::string_view date,
                         const std::vector<std::string>& description) {
  std::string line = LeftJustify(name, 12);
  const std::string size_text = SizeText(size);
  line += size_text.size() > 9 ? size_text : RightJustify(size_text, 9);
  line.append("  ").append(date);
  for (size_t i = 0; i < description.size(); ++i)
    line.append(i == 0 ? "  " : "\x02").append(description[i]);
  return line;
}

NewFiles FindNewFiles(RunContext& ctx, const CurrentArea& area, bool read_arj) {
  NewFiles found;
  const std::string& dir = area.listingDir;
  // The host files the listing's names lead to, by the file layer's own
  // matching, so that a file is new exactly when the run finds no line
  // for it.
  // A listing that cannot be read names nothing the run knows of, and
  // the rewrite may rebuild it from an older backup: nothing is entered.
  std::set<std::string> listed;
  int err = 0;
  std::unique_ptr<InputFile> listing =
      OpenForSharedReading(ctx.disk, area.listingDir + area.listingName, &err);
  if (!listing) return found;
  auto reader = std::make_unique<LineReader>(listing.get());
  std::string line;
  while (reader->Next(&line, &err)) {
    if (!IsEntryLine(line)) continue;
    // A long name names its file when there is one, as the run looks it
    // up first; else the first 12 characters name it.
    std::string host;
    const std::string_view long_name = LongListedFileName(line);
    if (!long_name.empty() && ctx.disk.FileExists(dir + std::string(long_name)))
      host = ctx.host.HostPath(dir + std::string(long_name));
    const std::string_view name = ListedFileName(line);
    if (host.empty() && !name.empty())
      host = ctx.host.HostPath(dir + std::string(name));
    if (!host.empty()) listed.insert(LastName(host));
  }
  listing->Close();
  if (err != 0) return found;
  const int64_t now = ctx.clock.Now();
  std::vector<std::pair<std::string, std::string>> fresh;  // name, host
  for (const DiskInterface::HostFile& file : ctx.disk.FilesIn(dir)) {
    const std::string& host_name = file.name;
    // Hidden names are the host's (and the run's temporary files).
    if (host_name.empty() || host_name[0] == '.') continue;
    if (listed.count(host_name)) continue;
    std::optional<std::string> name = DosNameOf(host_name);
    if (name && IsBoardFile(ctx.settings(), *name)) continue;
    if (!name) {
      found.left.push_back({host_name, "not a DOS name"});
      continue;
    }
    const std::string path = dir + *name;
    // One host file per DOS name: the one the run finds for it.
    if (LastName(ctx.host.HostPath(path)) != host_name) continue;
    if (ctx.disk.RefusesLink(path)) continue;
    fresh.emplace_back(*name, host_name);
  }
  std::sort(fresh.begin(), fresh.end());
  for (const auto& [name, host_name] : fresh) {
    const std::string path = dir + name;
    const int64_t changed = ctx.disk.FileModifiedAt(path);
    const int64_t size = ctx.disk.FileSizeOf(path);
    if (changed == DiskInterface::kNoTime || size < 0) continue;
    if (changed > now - kSettleSeconds || changed >= ctx.run_began) {
      found.left.push_back({host_name, "changed during the run"});
      continue;
    }
    NewEntry entry;
    entry.name = name;
    entry.size = size;
    entry.date = DateText(changed);
    Describe(ctx, path, read_arj, &entry, &entry.description);
    entry.line = NewEntryLine(name, size, entry.date, entry.description);
    found.entries.push_back(std::move(entry));
  }
  return found;
}

void CountNewEntries(const NewFiles& found, ListingCounts* counts) {
  for (const NewEntry& entry : found.entries) {
    ++counts->fileCount;
    AddToByteTotal(&counts->byteTotal, entry.size);
  }
}

void RecordNewFiles(ChangeRecord& record, const NewFiles& found) {
  for (const NewEntry& entry : found.entries)
    record.EntryAdded(entry.name, entry.size, entry.date, entry.first_line,
                      entry.notes);
  for (const LeftFile& left : found.left)
    record.FileNotEntered(left.reason, left.host_name);
}

bool ListingThenNewEntries::Next(std::string* line, int* dos_error) {
  if (!source_ended_) {
    if (reader_->Next(line, dos_error)) return true;
    if (*dos_error != 0) return false;
    source_ended_ = true;
  }
  if (next_ >= found_.entries.size()) return false;
  *line = found_.entries[next_++].line;
  return true;
}

}  // namespace vantrel
