// The board's own places on the host: its directories and its
// configuration file, where no output named on the command line (the log,
// the site, the JSON document) may lie, since writing one there would
// replace or feed what the board and its callers read.
#ifndef VANTREL_CORE_BOARD_PLACES_H_
#define VANTREL_CORE_BOARD_PLACES_H_

#include <string>
#include <vector>

namespace vantrel {

struct RunContext;

struct BoardPlaces {
  std::string config_file;               // host path
  std::vector<std::string> directories;  // host paths, each once
};

// The configuration file `config_path` (a board path), the Spitfire, text
// and message-pointer directories and every file area's directory, as the
// settings, the node record and SFFArea.DAT give them.
BoardPlaces BoardPlacesOf(RunContext& ctx, const std::string& config_path);

// The places resolved as the kernel resolves them now, each once, for the
// checks of a few outputs.
struct ResolvedPlaces {
  const BoardPlaces* places = nullptr;
  std::string config_file;
  std::vector<std::string> directories;  // in the order of places's
};
ResolvedPlaces ResolvePlaces(const BoardPlaces& places);

// Empty when `output` (a host path) lies outside them, resolved as the
// kernel resolves it; otherwise the words that say where it lies ("x lies
// in the board directory /srv/bbs/files").
std::string WhereInBoard(const ResolvedPlaces& resolved,
                         const std::string& output);
std::string WhereInBoard(const BoardPlaces& places, const std::string& output);

}  // namespace vantrel

#endif  // VANTREL_CORE_BOARD_PLACES_H_
