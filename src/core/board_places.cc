/*
 * Gathers the host paths that a run's board data occupies and tests whether an output path lies
 * within one of them. BoardPlacesOf builds the list from the settings, the node record and the
 * file-area records, so ctx must hold the first two before the call. ResolvePlaces turns the list
 * into kernel-resolved paths once, and WhereInBoard compares a resolved output with those while
 * wording its answer with the unresolved ones.
 */
#include "core/board_places.h"

#include <algorithm>

#include "board/file_areas.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "files/disk_interface.h"
#include "files/host_output.h"
#include "files/host_output_path.h"
#include "files/host_tools.h"

namespace vantrel {

BoardPlaces BoardPlacesOf(RunContext& ctx, const std::string& config_path) {
  BoardPlaces places;
  places.config_file = ctx.host.HostPath(config_path);
  std::vector<std::string>& dirs = places.directories;
  dirs = {ctx.host.HostPath(ctx.settings().SpitfireDir),
          ctx.host.HostPath(ctx.node.TextDir),
          ctx.host.HostPath(ctx.node.MsgPtrDir)};
  FileAreasFile areas;
  if (OpenFileAreas(ctx.disk, ctx.settings().SpitfireDir + kFileAreasFile,
                    &areas)
          .ok()) {
    Result<int64_t> count = FileAreaCount(areas);
    for (int64_t k = 0; count.ok() && k < count.value; ++k) {
      FileAreaRecord record;
      Result<bool> read = ReadFileArea(areas, k, &record);
      // The first unreadable record ends the loop, and the directories gathered up to then stay in
      // the list.
      if (!read.ok() || !read.value) break;
      dirs.push_back(ctx.host.HostPath(record.fileDirectory));
    }
    // Read only, and its directories are already taken: a failed close
    // loses nothing, and the run's own reading of the file reports it.
    (void)CloseFileAreas(areas);
  }
  dirs.erase(std::remove(dirs.begin(), dirs.end(), std::string()), dirs.end());
  // std::unique drops only neighbouring duplicates, so equal paths must be sorted together first.
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  return places;
}

ResolvedPlaces ResolvePlaces(const BoardPlaces& places) {
  ResolvedPlaces resolved;
  // Only a pointer is kept, so `places` must outlive the result and keep its order of directories.
  resolved.places = &places;
  if (!places.config_file.empty())
    resolved.config_file = KernelResolvedPath(places.config_file);
  resolved.directories.reserve(places.directories.size());
  for (const std::string& dir : places.directories)
    resolved.directories.push_back(KernelResolvedPath(dir));
  return resolved;
}

std::string WhereInBoard(const ResolvedPlaces& resolved,
                         const std::string& output) {
  const BoardPlaces& places = *resolved.places;
  const std::string path = KernelResolvedPath(output);
  if (!places.config_file.empty() &&
      ResolvedPathIsWithin(path, resolved.config_file))
    return output + " is the configuration file " + places.config_file;
  // Index i names the same directory in both lists.
  for (size_t i = 0; i < places.directories.size(); ++i)
    if (ResolvedPathIsWithin(path, resolved.directories[i]))
      return output + " lies in the board directory " + places.directories[i];
  return "";
}

std::string WhereInBoard(const BoardPlaces& places, const std::string& output) {
  return WhereInBoard(ResolvePlaces(places), output);
}

}  // namespace vantrel
