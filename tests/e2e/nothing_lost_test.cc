// Over every real listing of other boards: whatever a run does to a
// listing, with or without --join-continuations, every byte of every old
// line that is not a blank is still in the new listing or in the change
// record, and --report names the very lines the run removes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"
#include "support/cp437.h"
#include "support/format.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The listings of tests/fixtures/listings, and those of the directory
// VANTREL_SAMPLE_LISTINGS names.
std::vector<fs::path> SampleListings() {
  std::vector<fs::path> dirs = {fs::path(VANTREL_SOURCE_DIR) / "tests" /
                                "fixtures" / "listings"};
  if (const char* dir = std::getenv("VANTREL_SAMPLE_LISTINGS"))
    dirs.emplace_back(dir);
  std::vector<fs::path> listings;
  for (const fs::path& dir : dirs) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".bbs") listings.push_back(entry.path());
  }
  std::sort(listings.begin(), listings.end());
  return listings;
}

bool IsEntryStart(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b == 0x21 || (b >= 0x23 && b <= 0x29) || b == 0x2D ||
         (b >= 0x30 && b <= 0x39) || (b >= 0x40 && b <= 0x5A) ||
         (b >= 0x5E && b <= 0x7B) || b == 0x7D || b == 0x7E;
}

// The files of an area: of every entry line the file its first word
// names, for two entries in three, the whole word or, on every other one
// of them, its first 12 bytes; the third entry's file is missing.
std::vector<AreaFile> FilesFor(const std::vector<std::string>& lines) {
  std::vector<AreaFile> files;
  std::set<std::string> seen;
  size_t entry = 0;
  for (const std::string& line : lines) {
    if (line.empty() || !IsEntryStart(line[0])) continue;
    ++entry;
    if (entry % 3 == 0) continue;
    std::string word = line.substr(0, line.find_first_of(" \t"));
    if (word.find_first_of("\\/:*?\x1A") != std::string::npos) continue;
    if (word.size() > 12 && entry % 2 == 0) word.resize(12);
    if (!seen.insert(AsciiUpperCaseText(word)).second) continue;
    files.push_back({word, static_cast<int64_t>(entry * 37)});
  }
  return files;
}

// An entry line with its size columns taken out and its name in
// capitals: what a rebuild in the board's layout leaves of it.
std::string WithoutSize(const std::string& line) {
  std::string head = AsciiUpperCaseText(line.substr(0, 12));
  std::string rest = line.size() > 21 ? line.substr(21) : "";
  std::string text = head + rest;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The area blocks of a change record or report, by area number.
std::map<int, std::vector<std::string>> AreaBlocks(const std::string& text) {
  std::map<int, std::vector<std::string>> blocks;
  int area = 0;
  for (const std::string& line : LfLines(text)) {
    if (line.rfind("area ", 0) == 0) {
      area = std::atoi(line.c_str() + 5);
      // The master-list area's second pass is not looked at.
      if (blocks.count(area)) area = -1;
      continue;
    }
    if (line.rfind("  ", 0) != 0) {
      area = 0;
      continue;
    }
    if (area > 0) blocks[area].push_back(line);
  }
  return blocks;
}

std::vector<std::string> Suffixes(const std::vector<std::string>& block,
                                  const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  for (const std::string& line : block)
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0)
        found.push_back(line.substr(prefix.size()));
  return found;
}

size_t Count(const std::vector<std::string>& block, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      block.begin(), block.end(),
      [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

ProgramOutput RunWith(const BuiltBoard& board, std::vector<std::string> words) {
  for (const std::string& word : board.Arguments()) words.push_back(word);
  return RunProgram(VANTREL_BINARY, words, board.Environment(), board.root());
}

TEST(NothingLostTest, EveryOldByteInTheNewListingOrTheRecord) {
  const std::vector<fs::path> sources = SampleListings();
  ASSERT_GE(sources.size(), 8u);
  BoardDescription description = BoardWithConfig(
      {"Imported Board", "Sysop", "Y Y", "C:\\SF\\", "N", "N 0", "ALLFILES.TXT",
       "Z", "Y 1", "N 1", "N 1", "", "", "", "", "N"});
  std::vector<std::vector<std::string>> old_lines;
  for (size_t i = 0; i < sources.size(); ++i) {
    FileAreaDescription area =
        Area("Imported " + std::to_string(i + 1),
             "C:\\FILES\\IMP" + std::to_string(i + 1) + "\\");
    area.listing_source = sources[i].string();
    old_lines.push_back(TextLines(ReadWholeFile(sources[i].string())));
    area.files = FilesFor(old_lines.back());
    description.areas.push_back(area);
  }

  for (bool join : {false, true}) {
    SCOPED_TRACE(join ? "with --join-continuations" : "without");
    BuiltBoard board(description);
    ASSERT_TRUE(board.built()) << board.error();
    std::vector<std::string> options;
    if (join) options.push_back("--join-continuations");
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), options.begin(), options.end());
      return more;
    };
    ProgramOutput report = RunWith(board, with({"--report"}));
    ASSERT_EQ(0, report.exit_code) << report.err;
    ProgramOutput dry = RunWith(board, with({"--dry-run"}));
    ASSERT_EQ(0, dry.exit_code) << dry.err;
    ScratchDirectory logs;
    const std::string log = logs.path() + "/run.log";
    ASSERT_EQ(0, RunWith(board, with({"--log", log})).exit_code);

    const auto reported = AreaBlocks(report.out);
    const auto dry_record = AreaBlocks(dry.out);
    const auto record = AreaBlocks(ReadWholeFile(log));
    for (size_t i = 0; i < sources.size(); ++i) {
      SCOPED_TRACE(sources[i].filename().string());
      const int number = static_cast<int>(i + 1);
      ASSERT_TRUE(record.count(number));
      const std::vector<std::string>& block = record.at(number);

      // The report's removed and re-laid-out lines are the dry run's.
      const std::vector<std::string> removed =
          Suffixes(dry_record.at(number),
                   {"  removed: not an entry line: ",
                    "  removed: 02h line after a removed line: "});
      EXPECT_EQ(removed, Suffixes(reported.at(number),
                                  {"  the cleaning would remove: "}));
      EXPECT_EQ(Suffixes(dry_record.at(number), {"  re-laid out: "}),
                Suffixes(reported.at(number), {"  re-laid out: "}));

      // Every line given whole in the record, after its reason.
      std::set<std::string> recorded;
      for (const std::string& line : block)
        for (size_t at = line.find(": "); at != std::string::npos;
             at = line.find(": ", at + 1))
          recorded.insert(line.substr(at + 2));
      // Every new line, and its part before each 02h (a joined line), as
      // it stands and without its size.
      std::set<std::string> listed;
      const std::string dir = description.areas[i].directory;
      for (const std::string& line :
           TextLines(board.Read(dir + "SFFILES.BBS"))) {
        for (size_t end = line.find('\x02');;
             end = line.find('\x02', end + 1)) {
          const std::string part = line.substr(0, end);
          listed.insert(part);
          listed.insert(WithoutSize(part));
          if (end == std::string::npos) break;
        }
      }
      size_t in_listing = 0, in_record = 0, blank = 0;
      std::vector<std::string> lost;
      for (const std::string& line : old_lines[i]) {
        if (line.find_first_not_of(' ') == std::string::npos) {
          ++blank;
        } else if (recorded.count(Cp437TextToUtf8(line))) {
          ++in_record;
        } else if (listed.count(line) ||
                   (IsEntryStart(line[0]) && listed.count(WithoutSize(line)))) {
          ++in_listing;
        } else {
          lost.push_back(line);
        }
      }
      EXPECT_EQ(std::vector<std::string>{}, lost);
      std::cout << "[ figures  ] " << (join ? "joined  " : "plain   ")
                << sources[i].filename().string() << ": " << old_lines[i].size()
                << " lines, " << in_listing << " in the new listing, "
                << in_record << " in the record (" << removed.size()
                << " removed, " << Count(block, "  dropped: ") << " dropped, "
                << Count(block, "  re-laid out: ") << " re-laid out, "
                << Count(block, "  joined: ") << " joined, "
                << Count(block, "  kept unchanged: ") << " long names kept), "
                << blank << " blank, " << lost.size() << " lost\n";
    }
  }
}

}  // namespace
}  // namespace vantrel
