/*
 * Compares the streamed JSON report with the same report built in memory by nlohmann::json and
 * dumped in one go. A seeded generator fills a BoardReport with random lists and raw bytes;
 * WriteBoardReportJson and ReportAsOneLibraryValue then both turn it into text, and the two texts
 * must match byte for byte. A field new to the report needs a place in the generator as well,
 * since a value left at its default tests little.
 */
#include "fileareas/board_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/terminal.h"
#include "support/shown_text.h"

namespace vantrel {
namespace {

// The report's document as the JSON library builds it whole: every
// object's members in the library's order, laid out by dump(2).  The
// writer that streams the document must give exactly these bytes.
std::string ReportAsOneLibraryValue(const BoardReport& report) {
  using nlohmann::json;
  // Starts from json::array() because a default json value is null: an empty list has to come out
  // as [], not null. Board text goes through Cp437TextToUtf8 here, names of host files through
  // HostNameText in the next lambda.
  auto texts = [](const std::vector<std::string>& list) {
    json array = json::array();
    for (const std::string& text : list) array.push_back(Cp437TextToUtf8(text));
    return array;
  };
  auto host_names = [](const std::vector<std::string>& list) {
    json array = json::array();
    for (const std::string& name : list) array.push_back(HostNameText(name));
    return array;
  };
  json areas = json::array();
  for (const AreaReport& area : report.areas) {
    json clashes = json::array();
    for (const auto& clash : area.case_clashes)
      clashes.push_back(host_names(clash));
    json to_add = json::array();
    for (const NewEntry& entry : area.to_add)
      to_add.push_back({{"name", Cp437TextToUtf8(entry.name)},
                        {"size", entry.size},
                        {"date", entry.date},
                        {"description", texts(entry.description)}});
    json kept = json::array();
    for (const auto& k : area.missing_kept)
      kept.push_back({{"name", Cp437TextToUtf8(k.name)}, {"why", k.why}});
    areas.push_back({{"number", area.number},
                     {"name", Cp437TextToUtf8(area.name)},
                     {"listing", Cp437TextToUtf8(area.listing)},
                     {"orphans", host_names(area.orphans)},
                     {"missing", texts(area.missing)},
                     {"caseClashes", clashes},
                     {"missingKept", kept},
                     {"removedLines", texts(area.removed_lines)},
                     {"relaidOut", texts(area.relaid_out)}});
    // The key is left out altogether when add_new is off, rather than written with an empty list.
    if (report.add_new) areas.back()["toAdd"] = std::move(to_add);
  }
  json names = json::array();
  for (const auto& twice : report.names)
    names.push_back(
        {{"name", Cp437TextToUtf8(twice.name)}, {"areas", twice.areas}});
  json contents = json::array();
  for (const auto& same : report.contents) {
    json files = json::array();
    for (const auto& file : same.files)
      files.push_back({{"area", file.area}, {"name", HostNameText(file.name)}});
    contents.push_back(
        {{"size", same.size}, {"sha256", same.sha256}, {"files", files}});
  }
  json document = {{"board", Cp437TextToUtf8(report.board)},
                   {"areas", areas},
                   {"duplicates", {{"names", names}, {"contents", contents}}}};
  // Dates and hash texts go in unconverted and here hold random bytes, so they may be invalid
  // UTF-8. With the replace handler dump puts U+FFFD there; the default handler would throw. The
  // newline is added by hand, as dump ends without one.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Gives 0 to 11 bytes of any value, so empty strings come up, and so do zero bytes, quotes and
// control characters, which need escaping in JSON.
std::string RandomBytes(std::mt19937& random) {
  std::string text(random() % 12, ' ');
  for (char& c : text) c = static_cast<char>(random() % 256);
  return text;
}

std::vector<std::string> RandomList(std::mt19937& random) {
  std::vector<std::string> list(random() % 4);
  for (std::string& text : list) text = RandomBytes(random);
  return list;
}

BoardReport RandomReport(std::mt19937& random) {
  BoardReport report;
  report.board = RandomBytes(random);
  report.add_new = random() % 2 == 0;
  report.areas.resize(random() % 4);
  for (AreaReport& area : report.areas) {
    area.number = static_cast<int>(random() % 40000);
    area.name = RandomBytes(random);
    area.listing = RandomBytes(random);
    area.orphans = RandomList(random);
    area.missing = RandomList(random);
    // The bound is drawn once and counted down; a condition such as i < random() % 3 would draw a
    // new bound on each turn.
    for (size_t i = random() % 3; i > 0; --i)
      area.case_clashes.push_back(RandomList(random));
    for (size_t i = random() % 3; i > 0; --i)
      area.missing_kept.push_back({RandomBytes(random), "O in column 15"});
    area.removed_lines = RandomList(random);
    area.relaid_out = RandomList(random);
    if (report.add_new)
      for (size_t i = random() % 3; i > 0; --i) {
        NewEntry entry;
        entry.name = RandomBytes(random);
        // A 32-bit draw shifted by at most 19 stays below 2 to the power of 51, so sizes beyond 32
        // bits occur without overflowing int64_t.
        entry.size = static_cast<int64_t>(random()) << (random() % 20);
        entry.date = RandomBytes(random);
        entry.description = RandomList(random);
        area.to_add.push_back(entry);
      }
  }
  for (size_t i = random() % 3; i > 0; --i) {
    BoardReport::ListedTwice twice{RandomBytes(random), {}};
    for (size_t k = random() % 4; k > 0; --k)
      twice.areas.push_back(static_cast<int>(random() % 100));
    report.names.push_back(twice);
  }
  for (size_t i = random() % 3; i > 0; --i) {
    BoardReport::SameContent same;
    same.size = static_cast<int64_t>(random());
    same.sha256 = RandomBytes(random);
    for (size_t k = random() % 3; k > 0; --k)
      same.files.push_back(
          {static_cast<int>(random() % 100), RandomBytes(random)});
    report.contents.push_back(same);
  }
  return report;
}

TEST(BoardReportJsonTest, StreamsTheBytesOfTheWholeDocument) {
  // The fixed seed gives the same 2000 reports on each run, so the round number printed on a
  // mismatch is enough to find the report again.
  std::mt19937 random(1996);
  for (int round = 0; round < 2000; ++round) {
    const BoardReport report = RandomReport(random);
    std::ostringstream out;
    WriteBoardReportJson(report, out);
    ASSERT_EQ(ReportAsOneLibraryValue(report), out.str()) << "round " << round;
  }
}

}  // namespace
}  // namespace vantrel
