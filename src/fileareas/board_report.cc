#include "fileareas/board_report.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "board/file_areas.h"
#include "core/run_context.h"
#include "fileareas/area_plan.h"
#include "fileareas/file_area_pass.h"
#include "fileareas/json_writer.h"
#include "fileareas/line_fate.h"
#include "fileareas/listing_lines.h"
#include "fileareas/new_files.h"
#include "files/disk_interface.h"
#include "files/name_index.h"
#include "files/sha256.h"
#include "files/text_file.h"
#include "host/stop_signals.h"
#include "host/terminal.h"
#include "support/format.h"
#include "support/shown_text.h"

namespace vantrel {

namespace {

// A file of an area's directory, kept for the search for equal contents;
// its directory is that of area `area`.  Kept small: a board has millions.
struct SizedFile {
  int64_t size;
  uint64_t device;
  uint64_t inode;
  int area;
  std::string name;
};

// A name as DOS compares it (files/name_index.h): its bytes with the
// letters upper-cased.
std::string DosKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    c = static_cast<char>(DosUpperCase(static_cast<unsigned char>(c)));
  return key;
}

// The DOS names a host name stands for, as the run looks files up: its own
// bytes, and the CP437 name it spells in UTF-8.  One or two keys.
std::vector<std::string> DosKeysOf(const std::string& host) {
  std::vector<std::string> keys = {DosKey(host)};
  std::string cp437;
  if (Cp437FromUtf8(host, &cp437) && DosKey(cp437) != keys[0])
    keys.push_back(DosKey(cp437));
  return keys;
}

// Byte order of the names as DOS compares them.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = DosUpperCase(static_cast<unsigned char>(a[i]));
    unsigned char y = DosUpperCase(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A name an area lists, as it writes it, for the search for names listed
// in two areas.
struct ListedName {
  std::string name;
  int area;
  // Ordering by name and then by area puts all spellings of a name together with their areas
  // ascending, which the grouping in MakeBoardReport relies on.
  bool operator<(const ListedName& o) const {
    int c = CompareIgnoringCase(name, o.name);
    return c != 0 ? c < 0 : area < o.area;
  }
};

// The listing's lines and the directory's files of one area.
Status LookAtArea(DiskInterface& disk, const Settings& settings,
                  bool join_continuations, const CurrentArea& area,
                  const std::string& files_dir, AreaReport* report,
                  std::vector<ListedName>* listed,
                  std::vector<SizedFile>* sized,
                  std::set<std::pair<uint64_t, uint64_t>>* listings_seen) {
  std::set<std::string> named;  // DosKey of each listed name
  std::vector<std::string> entries;
  // How each entry is named where its file is missing: a long name whole,
  // so that two that share their first 12 characters stay two.
  std::set<std::string> entry_words;  // DosKey of each
  std::vector<std::string> missing_words;
  // The lines go through the run's own decision, so that the lines the
  // report says the cleaning would remove are those the run removes.
  const AreaPlan plan = PlanArea(settings, area, join_continuations);
  // A CD-ROM is never asked about its files, as in a run: its listing is
  // taken at its word.
  const std::vector<DiskInterface::HostFile> files =
      area.record.onCdRom ? std::vector<DiskInterface::HostFile>()
                          : disk.FilesIn(files_dir);
  // Each DOS name the directory's files stand for, and which files do.
  std::map<std::string, std::vector<size_t>> by_key;
  std::vector<std::vector<std::string>> keys_of(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    keys_of[i] = DosKeysOf(files[i].name);
    for (const std::string& key : keys_of[i]) by_key[key].push_back(i);
  }
  const bool master_dir =
      settings.MakeMasterList && area.number == settings.MasterListArea;
  std::set<std::string> master_files;
  if (master_dir)
    master_files = {DosKey(settings.MasterListName),
                    DosKey(settings.MasterArchiveName)};
  auto take = [&](std::string_view line, LineFate& fate) -> Status {
    if (fate.kind == LineFateKind::kRemoved && fate.listed &&
        (fate.why == RemovedBecause::kNotAnEntryLine ||
         fate.why == RemovedBecause::kAfterRemovedLine))
      report->removed_lines.emplace_back(line);
    if (fate.kind == LineFateKind::kRelaidOut)
      report->relaid_out.emplace_back(line);
    if (!IsEntryLine(line)) return Status();
    // The file the run finds for the line: its long name's, when there is
    // such a file, else its 12-character name's.
    const std::string_view long_name = LongListedFileName(line);
    std::string_view name = long_name;
    if (name.empty() || !disk.FileExists(area.listingDir + std::string(name)))
      name = ListedFileName(line);
    if (name.empty()) return Status();
    const std::string key = DosKey(name);
    if (named.insert(key).second) entries.emplace_back(name);
    const std::string_view word = long_name.empty() ? name : long_name;
    if (entry_words.insert(DosKey(word)).second) {
      // The master list and its archive are entered by the run itself,
      // made or not.
      if (by_key.count(key) || master_files.count(key) || area.record.onCdRom)
        return Status();
      missing_words.emplace_back(word);
      if (plan.looks_up_files && plan.rewritten &&
          fate.kind == LineFateKind::kKept) {
        const char* why = HasByteAt(line, 15, 'O')   ? "O in column 15"
                          : HasByteAt(line, 24, 'O') ? "O in column 24"
                                                     : nullptr;
        if (why) report->missing_kept.push_back({std::string(word), why});
      }
    }
    return Status();
  };
  LineDecider decider(
      plan,
      [&](std::string_view line) {
        return LookUpListedFile(disk, area.listingDir, line);
      },
      take);
  int err = 0;
  std::unique_ptr<InputFile> listing =
      OpenForSharedReading(disk, area.listingDir + area.listingName, &err);
  if (listing) {
    auto reader = std::make_unique<LineReader>(listing.get());
    std::string line;
    Status decided;
    while (decided.ok() && reader->Next(&line, &err))
      decided = decider.Next(line);
    if (decided.ok() && err == 0) decided = decider.Finish();
    listing->Close();
    VANTREL_RETURN_IF_FAILED(decided);
  }
  if (area.record.onCdRom) {
    for (const std::string& name : entries)
      listed->push_back({name, area.number});
    return Status();
  }
  // Two areas that reach one listing list its names once.
  bool listing_seen = false;
  auto listing_file = by_key.find(DosKey(area.listingName));
  if (listing_file != by_key.end()) {
    const DiskInterface::HostFile& f = files[listing_file->second.front()];
    listing_seen = !listings_seen->insert({f.device, f.inode}).second;
  }
  if (!listing_seen)
    for (const std::string& name : entries)
      listed->push_back({name, area.number});
  std::set<std::string> own_files = {"SFFILES.BBS", "SFFILES.BAK"};
  std::set<std::vector<std::string>> clashes;
  for (const auto& [key, which] : by_key) {
    if (which.size() < 2) continue;
    std::vector<std::string> spellings;
    for (size_t i : which) spellings.push_back(files[i].name);
    std::sort(spellings.begin(), spellings.end());
    if (clashes.insert(spellings).second)
      report->case_clashes.push_back(std::move(spellings));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    bool listed_or_own = false;
    for (const std::string& key : keys_of[i])
      listed_or_own = listed_or_own || named.count(key) ||
                      own_files.count(key) || master_files.count(key);
    if (!listed_or_own) report->orphans.push_back(files[i].name);
  }
  report->missing = std::move(missing_words);

  // Empty files all have one content, and the listings' own files are no
  // downloads.
  for (size_t i = 0; i < files.size(); ++i) {
    bool own = false;
    for (const std::string& key : keys_of[i]) own = own || own_files.count(key);
    if (files[i].size > 0 && !own)
      sized->push_back({files[i].size, files[i].device, files[i].inode,
                        area.number, files[i].name});
  }
  return Status();
}

// Files of equal size in more than one area are hashed, each once; equal
// digests across areas are reported.  A file is one host file, however
// many areas or names reach it: it is never its own duplicate.
Status FindSameContents(RunContext& ctx, std::vector<SizedFile>* sized,
                        const std::map<int, std::string>& dirs,
                        BoardReport* report) {
  std::sort(sized->begin(), sized->end(),
            [](const SizedFile& a, const SizedFile& b) {
              if (a.device != b.device) return a.device < b.device;
              if (a.inode != b.inode) return a.inode < b.inode;
              return a.area < b.area;
            });
  sized->erase(std::unique(sized->begin(), sized->end(),
                           [](const SizedFile& a, const SizedFile& b) {
                             return a.device == b.device && a.inode == b.inode;
                           }),
               sized->end());
  std::sort(sized->begin(), sized->end(),
            [](const SizedFile& a, const SizedFile& b) {
              return a.size != b.size ? a.size < b.size : a.area < b.area;
            });
  for (size_t i = 0; i < sized->size();) {
    size_t end = i;
    while (end < sized->size() && (*sized)[end].size == (*sized)[i].size) ++end;
    // Sorted by area within the size: the group spans two areas when its
    // ends differ.
    if ((*sized)[i].area != (*sized)[end - 1].area) {
      VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
      std::map<std::string, BoardReport::SameContent> by_digest;
      for (size_t k = i; k < end; ++k) {
        const SizedFile& f = (*sized)[k];
        int err = 0;
        std::string digest =
            Sha256OfFile(ctx.disk, dirs.at(f.area) + f.name, &err);
        if (digest.empty()) continue;
        BoardReport::SameContent& same = by_digest[digest];
        same.size = f.size;
        same.sha256 = digest;
        same.files.push_back({f.area, f.name});
      }
      for (auto& [digest, same] : by_digest) {
        std::set<int> areas;
        for (const auto& file : same.files) areas.insert(file.area);
        if (areas.size() > 1) report->contents.push_back(std::move(same));
      }
    }
    i = end;
  }
  return Status();
}

}  // namespace

Result<BoardReport> MakeBoardReport(RunContext& ctx) {
  BoardReport report;
  report.board = ctx.settings().BoardName;
  report.add_new = ctx.add_new;
  FileAreasFile areas;
  VANTREL_RETURN_IF_FAILED(OpenFileAreas(
      ctx.disk, ctx.settings().SpitfireDir + kFileAreasFile, &areas));
  std::vector<ListedName> listed;
  std::vector<SizedFile> sized;
  std::set<std::pair<uint64_t, uint64_t>> listings_seen;  // device, inode
  std::map<int, std::string> dirs;  // area number -> its directory
  Result<int64_t> count = FileAreaCount(areas);
  if (!count.ok()) return count.status;
  for (int64_t k = 0; k < count.value; ++k) {
    VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
    FileAreaRecord record;
    Result<bool> read = ReadFileArea(areas, k, &record);
    if (!read.ok()) return read.status;
    if (!read.value) break;
    CurrentArea area;
    SetCurrentArea(ctx.node.TextDir, k, record, &area);
    AreaReport area_report;
    area_report.number = area.number;
    area_report.name = record.areaName;
    area_report.listing = area.listingDir + area.listingName;
    VANTREL_RETURN_IF_FAILED(LookAtArea(
        ctx.disk, ctx.settings(), ctx.join_continuations, area,
        record.fileDirectory, &area_report, &listed, &sized, &listings_seen));
    // Only a listing the run rewrites is cleaned.
    if (!AreaIsSelected(ctx.settings(), area))
      area_report.removed_lines.clear();
    // The report starts no child: an ARJ archive's description is not
    // read.
    if (ctx.add_new && LooksForNewFiles(ctx.settings(), area))
      area_report.to_add = FindNewFiles(ctx, area, false).entries;
    dirs[area.number] = record.fileDirectory;
    report.areas.push_back(std::move(area_report));
  }
  VANTREL_RETURN_IF_FAILED(CloseFileAreas(areas));
  // Names listed in more than one area, as the first area writes them.
  std::sort(listed.begin(), listed.end());
  for (size_t i = 0; i < listed.size();) {
    size_t end = i + 1;
    while (end < listed.size() &&
           CompareIgnoringCase(listed[end].name, listed[i].name) == 0)
      ++end;
    if (end - i > 1) {
      BoardReport::ListedTwice twice;
      twice.name = listed[i].name;
      for (size_t k = i; k < end; ++k) twice.areas.push_back(listed[k].area);
      report.names.push_back(std::move(twice));
    }
    i = end;
  }
  std::vector<ListedName>().swap(listed);
  VANTREL_RETURN_IF_FAILED(FindSameContents(ctx, &sized, dirs, &report));
  return report;
}

void WriteBoardReport(const BoardReport& report, std::ostream& out) {
  out << "board: " << Cp437TextToUtf8(report.board) << "\n";
  for (const AreaReport& area : report.areas) {
    out << "area " << area.number << " " << Cp437TextToUtf8(area.name) << ": "
        << Cp437TextToUtf8(area.listing) << "\n";
    for (const std::string& name : area.orphans)
      out << "  not listed: " << HostNameText(name) << "\n";
    for (const std::string& name : area.missing) {
      out << "  missing: " << Cp437TextToUtf8(name);
      for (const AreaReport::KeptWithoutFile& kept : area.missing_kept)
        if (kept.name == name)
          out << " (the run keeps its line: " << kept.why << ")";
      out << "\n";
    }
    for (const std::vector<std::string>& clash : area.case_clashes) {
      out << "  names differing in letter case only:";
      for (const std::string& name : clash) out << " " << HostNameText(name);
      out << "\n";
    }
    for (const std::string& line : area.removed_lines)
      out << "  the cleaning would remove: " << Cp437TextToUtf8(line) << "\n";
    for (const std::string& line : area.relaid_out)
      out << "  re-laid out: " << Cp437TextToUtf8(line) << "\n";
    if (!area.to_add.empty()) out << "  to add:\n";
    for (const NewEntry& entry : area.to_add) {
      out << "    " << Cp437TextToUtf8(entry.name) << " "
          << SizeText(entry.size) << " " << entry.date;
      if (!entry.first_line.empty())
        out << " " << Cp437TextToUtf8(entry.first_line);
      out << "\n";
    }
  }
  for (const BoardReport::ListedTwice& twice : report.names) {
    out << "listed in more than one area: " << Cp437TextToUtf8(twice.name)
        << " (areas";
    for (size_t i = 0; i < twice.areas.size(); ++i)
      out << (i ? ", " : " ") << twice.areas[i];
    out << ")\n";
  }
  for (const BoardReport::SameContent& same : report.contents) {
    out << "same content, " << same.size << " bytes, sha256 " << same.sha256
        << ":";
    for (size_t i = 0; i < same.files.size(); ++i)
      out << (i ? "," : "") << " area " << same.files[i].area << " "
          << HostNameText(same.files[i].name);
    out << "\n";
  }
  out.flush();
}

void WriteBoardReportJson(const BoardReport& report, std::ostream& out) {
  std::string text;
  JsonWriter w(&text, JsonWriter::Layout::kIndented);
  auto texts = [&w](const std::vector<std::string>& list) {
    w.BeginArray();
    for (const std::string& line : list) w.String(Cp437TextToUtf8(line));
    w.EndArray();
  };
  auto host_names = [&w](const std::vector<std::string>& list) {
    w.BeginArray();
    for (const std::string& name : list) w.String(HostNameText(name));
    w.EndArray();
  };
  // Every object's members in byte order of their keys, as the document
  // has always had them.  The text goes out area by area.
  w.BeginObject();
  w.Key("areas");
  w.BeginArray();
  for (const AreaReport& area : report.areas) {
    w.BeginObject();
    w.Key("caseClashes");
    w.BeginArray();
    for (const std::vector<std::string>& clash : area.case_clashes)
      host_names(clash);
    w.EndArray();
    w.Key("listing");
    w.String(Cp437TextToUtf8(area.listing));
    w.Key("missing");
    texts(area.missing);
    w.Key("missingKept");
    w.BeginArray();
    for (const AreaReport::KeptWithoutFile& kept : area.missing_kept) {
      w.BeginObject();
      w.Key("name");
      w.String(Cp437TextToUtf8(kept.name));
      w.Key("why");
      w.String(kept.why);
      w.EndObject();
    }
    w.EndArray();
    w.Key("name");
    w.String(Cp437TextToUtf8(area.name));
    w.Key("number");
    w.Number(area.number);
    w.Key("orphans");
    host_names(area.orphans);
    w.Key("relaidOut");
    texts(area.relaid_out);
    w.Key("removedLines");
    texts(area.removed_lines);
    if (report.add_new) {
      w.Key("toAdd");
      w.BeginArray();
      for (const NewEntry& entry : area.to_add) {
        w.BeginObject();
        w.Key("date");
        w.String(entry.date);
        w.Key("description");
        texts(entry.description);
        w.Key("name");
        w.String(Cp437TextToUtf8(entry.name));
        w.Key("size");
        w.Number(entry.size);
        w.EndObject();
      }
      w.EndArray();
    }
    w.EndObject();
    out << text;
    text.clear();
  }
  w.EndArray();
  w.Key("board");
  w.String(Cp437TextToUtf8(report.board));
  w.Key("duplicates");
  w.BeginObject();
  w.Key("contents");
  w.BeginArray();
  for (const BoardReport::SameContent& same : report.contents) {
    w.BeginObject();
    w.Key("files");
    w.BeginArray();
    for (const BoardReport::SameContent::File& file : same.files) {
      w.BeginObject();
      w.Key("area");
      w.Number(file.area);
      w.Key("name");
      w.String(HostNameText(file.name));
      w.EndObject();
    }
    w.EndArray();
    w.Key("sha256");
    w.String(same.sha256);
    w.Key("size");
    w.Number(same.size);
    w.EndObject();
  }
  w.EndArray();
  w.Key("names");
  w.BeginArray();
  for (const BoardReport::ListedTwice& twice : report.names) {
    w.BeginObject();
    w.Key("areas");
    w.BeginArray();
    for (int number : twice.areas) w.Number(number);
    w.EndArray();
    w.Key("name");
    w.String(Cp437TextToUtf8(twice.name));
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  w.EndObject();
  w.EndDocument();
  out << text;
  out.flush();
}

}  // namespace vantrel
