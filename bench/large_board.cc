#include "large_board.h"

#include <cstdio>

#include "support/format.h"

namespace vantrel {

namespace {

// "A0001007" for entry 7 of area 1: eight characters, as DOS wants them.
std::string BaseName(int area, int entry) {
  char name[32];
  std::snprintf(name, sizeof(name), "A%04d%03d", area % 10000, entry % 1000);
  return name;
}

// An entry in the board's own layout: the name in columns 1 to 12, the
// size right-justified in 13 to 21 with its comma in 18, the date from 24
// and the description from 34.
std::string EntryLine(const std::string& name, long long size, int entry) {
  char line[160];
  std::snprintf(line, sizeof(line), "%-12s%5lld,%03lld  %02d-%02d-9%d  %s %d",
                name.c_str(), size / 1000, size % 1000, entry % 12 + 1,
                entry % 28 + 1, entry % 7 + 3,
                "Shareware upload from a caller, checked and rated", entry);
  return line;
}

}  // namespace

BoardDescription MakeLargeBoard(const LargeBoardShape& shape) {
  BoardDescription board;
  board.config_lines = {
      "The Bench Board",
      "Bench Sysop",
      "Y Y",
      "C:\\SF\\",
      "N",
      "Y 1",
      "ALLFILES.TXT",
      "Z",
      "Y 7",
      "Y 1",
      "Y 1",
      "Every file on the bench board",
      shape.list_levels,
      "",
      "",
      "Y Uploads are checked every night",
  };
  board.node.text_dir = "C:\\SF\\TEXT\\";
  board.node.msg_ptr_dir = "C:\\SF\\MSGS\\";

  for (int n = 1; n <= shape.conferences; ++n) {
    ConferenceDescription conference;
    conference.level = 10 + (n % 10) * 10;
    conference.echo_mail = n % 3 == 0;
    conference.exact_level = n % 11 == 0;
    conference.description = "Conference number " + std::to_string(n);
    conference.message_count = n % 97 * 3;
    board.conferences.push_back(conference);
  }

  for (int a = 1; a <= shape.areas; ++a) {
    FileAreaDescription area;
    area.level = 10 + (a % 10) * 10;
    area.all_levels = a % 50 == 0;
    area.name = "File area number " + std::to_string(a);
    area.directory = "C:\\FILES\\A" + std::to_string(a) + "\\";
    area.listing_lines.reserve(static_cast<size_t>(shape.entries_per_area) * 3 /
                               2);
    area.files.reserve(static_cast<size_t>(shape.entries_per_area));
    for (int e = 0; e < shape.entries_per_area; ++e) {
      const std::string base = BaseName(a, e);
      const long long listed =
          1000 + (static_cast<long long>(e) * 7919) % 900000;
      std::string line = EntryLine(base + ".ZIP", listed, e);
      if (e % 4 == 0)
        line += "\x02"
                "Second description line of the entry";
      area.listing_lines.push_back(line);
      if (e % 7 == 0)
        area.listing_lines.push_back(std::string(33, ' ') +
                                     "an indented continuation line");
      if (e % 10 != 9) {
        // Mixed case on the disk; the size differs from the listed one
        // for most files, so the rewrite refreshes it.
        long long size = listed + (e % 3 == 0 ? 0 : 17);
        if (shape.spread_sizes) {
          // Unique per file; one in a hundred takes the size of the file
          // of the same entry in the area before.
          const int from = e % 100 == 50 && a > 1 ? a - 1 : a;
          size =
              1000 +
              (static_cast<long long>(from) * shape.entries_per_area + e) * 11;
        }
        area.files.push_back(
            {AsciiLowerCaseText(base.substr(0, 1)) + base.substr(1) + ".Zip",
             size});
      }
    }
    board.areas.push_back(std::move(area));
  }
  return board;
}

}  // namespace vantrel
