#include "fileareas/board_report.h"

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "board/file_areas.h"
#include "core/run_context.h"
#include "fileareas/area_plan.h"
#include "fileareas/file_area_pass.h"
#include "fileareas/line_fate.h"
#include "fileareas/listing_lines.h"
#include "support/disk_interface.h"
#include "support/sha256.h"
#include "support/stop_signals.h"
#include "support/terminal.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return upper;
}

// A file of an area's directory, kept for the search for equal contents;
// its directory is that of area `area`.  Kept small: a board has millions.
struct SizedFile {
  int64_t size;
  int area;
  std::string name;
};

// Byte order with a to z taken as A to Z.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A name an area lists, as it writes it, for the search for names listed
// in two areas.
struct ListedName {
  std::string name;
  int area;
  bool operator<(const ListedName& o) const {
    int c = CompareIgnoringCase(name, o.name);
    return c != 0 ? c < 0 : area < o.area;
  }
};

// The listing's lines and the directory's files of one area.
void LookAtArea(DiskInterface& disk, const Settings& settings,
                bool join_continuations, const CurrentArea& area,
                const std::string& files_dir, AreaReport* report,
                std::vector<ListedName>* listed,
                std::vector<SizedFile>* sized) {
  std::set<std::string> named;  // upper-cased
  std::vector<std::string> entries;
  // How each entry is named where its file is missing: a long name whole,
  // so that two that share their first 12 characters stay two.
  std::set<std::string> entry_words;  // upper-cased
  std::vector<std::string> missing_words;
  // The lines go through the run's own decision, so that the lines the
  // report says the cleaning would remove are those the run removes.
  const AreaPlan plan = PlanArea(settings, area, join_continuations);
  // A CD-ROM is never asked about its files, as in a run: its listing is
  // taken at its word.
  const std::vector<std::string> files = area.record.onCdRom
                                             ? std::vector<std::string>()
                                             : disk.FilesIn(files_dir);
  std::map<std::string, std::vector<std::string>> by_name;
  for (const std::string& file : files) by_name[Upper(file)].push_back(file);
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
    if (named.insert(Upper(name)).second) entries.emplace_back(name);
    const std::string_view word = long_name.empty() ? name : long_name;
    if (entry_words.insert(Upper(word)).second) {
      if (by_name.count(Upper(name)) || area.record.onCdRom) return Status();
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
    while (reader->Next(&line, &err)) decider.Next(line);
    if (err == 0) decider.Finish();
    listing->Close();
  }
  for (const std::string& name : entries)
    listed->push_back({name, area.number});

  if (area.record.onCdRom) return;
  const std::string dir_upper = Upper(files_dir);
  const bool master_dir =
      settings.MakeMasterList && area.number == settings.MasterListArea;
  for (const auto& [upper, spellings] : by_name) {
    if (spellings.size() > 1) report->case_clashes.push_back(spellings);
    if (named.count(upper)) continue;
    if (upper == "SFFILES.BBS" || upper == "SFFILES.BAK") continue;
    if (master_dir && (upper == Upper(settings.MasterListName) ||
                       upper == Upper(settings.MasterArchiveName)))
      continue;
    report->orphans.push_back(spellings.front());
  }
  report->missing = std::move(missing_words);

  std::vector<DiskInterface::FileProbe> probes;
  disk.ProbeFilesIn(files_dir, files, &probes);
  for (size_t i = 0; i < files.size(); ++i)
    if (probes[i].exists && probes[i].size >= 0)
      sized->push_back({probes[i].size, area.number, files[i]});
}

// Files of equal size in more than one area are hashed, each once; equal
// digests across areas are reported.
Status FindSameContents(RunContext& ctx, std::vector<SizedFile>* sized,
                        const std::map<int, std::string>& dirs,
                        BoardReport* report) {
  std::sort(sized->begin(), sized->end(),
            [](const SizedFile& a, const SizedFile& b) {
              return a.size != b.size ? a.size < b.size : a.area < b.area;
            });
  // Two areas that share a directory share its files: each is taken once.
  std::set<std::string> seen;
  for (size_t i = 0; i < sized->size();) {
    size_t end = i;
    while (end < sized->size() && (*sized)[end].size == (*sized)[i].size) ++end;
    if (end - i > 1) {
      VANTREL_RETURN_IF_FAILED(StopStatus(ctx.stop_signal()));
      std::map<std::string, BoardReport::SameContent> by_digest;
      for (size_t k = i; k < end; ++k) {
        const SizedFile& f = (*sized)[k];
        const std::string& dir = dirs.at(f.area);
        if (!seen.insert(Upper(dir) + "\n" + f.name).second) continue;
        int err = 0;
        std::string digest = Sha256OfFile(ctx.disk, dir + f.name, &err);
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
  FileAreasFile areas;
  VANTREL_RETURN_IF_FAILED(OpenFileAreas(
      ctx.disk, ctx.settings().SpitfireDir + kFileAreasFile, &areas));
  std::vector<ListedName> listed;
  std::vector<SizedFile> sized;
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
    LookAtArea(ctx.disk, ctx.settings(), ctx.join_continuations, area,
               record.fileDirectory, &area_report, &listed, &sized);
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
      out << "  not listed: " << Cp437TextToUtf8(name) << "\n";
    for (const std::string& name : area.missing) {
      out << "  missing: " << Cp437TextToUtf8(name);
      for (const AreaReport::KeptWithoutFile& kept : area.missing_kept)
        if (kept.name == name)
          out << " (the run keeps its line: " << kept.why << ")";
      out << "\n";
    }
    for (const std::vector<std::string>& clash : area.case_clashes) {
      out << "  names differing in letter case only:";
      for (const std::string& name : clash) out << " " << Cp437TextToUtf8(name);
      out << "\n";
    }
    for (const std::string& line : area.removed_lines)
      out << "  the cleaning would remove: " << Cp437TextToUtf8(line) << "\n";
    for (const std::string& line : area.relaid_out)
      out << "  re-laid out: " << Cp437TextToUtf8(line) << "\n";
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
          << Cp437TextToUtf8(same.files[i].name);
    out << "\n";
  }
  out.flush();
}

void WriteBoardReportJson(const BoardReport& report, std::ostream& out) {
  using nlohmann::json;
  auto texts = [](const std::vector<std::string>& list) {
    json array = json::array();
    for (const std::string& text : list) array.push_back(Cp437TextToUtf8(text));
    return array;
  };
  json areas = json::array();
  for (const AreaReport& area : report.areas) {
    json clashes = json::array();
    for (const auto& clash : area.case_clashes) clashes.push_back(texts(clash));
    json kept = json::array();
    for (const auto& k : area.missing_kept)
      kept.push_back({{"name", Cp437TextToUtf8(k.name)}, {"why", k.why}});
    areas.push_back({{"number", area.number},
                     {"name", Cp437TextToUtf8(area.name)},
                     {"listing", Cp437TextToUtf8(area.listing)},
                     {"orphans", texts(area.orphans)},
                     {"missing", texts(area.missing)},
                     {"caseClashes", clashes},
                     {"missingKept", kept},
                     {"removedLines", texts(area.removed_lines)},
                     {"relaidOut", texts(area.relaid_out)}});
  }
  json names = json::array();
  for (const auto& twice : report.names)
    names.push_back(
        {{"name", Cp437TextToUtf8(twice.name)}, {"areas", twice.areas}});
  json contents = json::array();
  for (const auto& same : report.contents) {
    json files = json::array();
    for (const auto& file : same.files)
      files.push_back(
          {{"area", file.area}, {"name", Cp437TextToUtf8(file.name)}});
    contents.push_back(
        {{"size", same.size}, {"sha256", same.sha256}, {"files", files}});
  }
  json document = {{"board", Cp437TextToUtf8(report.board)},
                   {"areas", areas},
                   {"duplicates", {{"names", names}, {"contents", contents}}}};
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  out.flush();
}

}  // namespace vantrel
