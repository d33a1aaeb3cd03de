/*
 * Keeps the two master files under second names beside the originals, so that an unfinished
 * replacement can be undone. A note holds the listing as it was and vouches for the second names.
 * Recovery compares it with the listing now on disk: if that is unchanged, the old files are put
 * back, otherwise the new ones stay. Dropping and recovering both delete the note before any
 * leftover second names.
 */
#include "fileareas/kept_master_files.h"

#include <string_view>

#include "core/settings.h"
#include "files/disk_interface.h"

namespace vantrel {

namespace {

constexpr std::string_view kKeptMark = ".vantrel-kept";
// First byte of the note. The listing's bytes follow an L, so an empty listing (L alone) differs
// from no listing (N).
constexpr char kListingKept = 'L';
constexpr char kNoListing = 'N';

std::string ListingPath(const std::string& dir) { return dir + "SFFILES.BBS"; }

// The two files the listing names, in the order they take their names.
std::string KeptNames(const Settings& settings, int i) {
  return i == 0 ? settings.MasterListName : settings.MasterArchiveName;
}

// Removes the second names, the note already gone; false when one stays.
bool DropSecondNames(DiskInterface& disk, const Settings& settings,
                     const std::string& dir) {
  bool dropped = true;
  for (int i = 0; i < 2; ++i) {
    const std::string kept = KeptPath(dir, KeptNames(settings, i));
    // A failed delete does not stop the loop; the other name is still tried.
    if (disk.FileExists(kept) && disk.DeleteFile(kept) != 0) dropped = false;
  }
  return dropped;
}

}  // namespace

std::string KeptNotePath(const std::string& dir) {
  return dir + std::string(kKeptMark);
}

std::string KeptPath(const std::string& dir, const std::string& name) {
  // For A.ZIP this gives .vantrel-kept.A.ZIP; the added dot and name set it apart from the note.
  return dir + std::string(kKeptMark) + "." + name;
}

bool KeepLastNightsMasterFiles(DiskInterface& disk, const Settings& settings,
                               const std::string& dir) {
  std::string note(1, kNoListing);
  if (disk.FileExists(ListingPath(dir))) {
    std::string listing;
    if (!ReadWholeFile(disk, ListingPath(dir), &listing)) return false;
    note = std::string(1, kListingKept) + listing;
  }
  bool kept = true;
  for (int i = 0; i < 2 && kept; ++i) {
    const std::string name = KeptNames(settings, i);
    // A missing file gets no second name and is no failure; when putting back, recovery deletes a
    // file of that name instead of restoring one.
    if (disk.FileExists(dir + name))
      kept = disk.KeepAlsoAs(dir + name, KeptPath(dir, name)) == 0;
  }
  // The note comes last: it says that the second names are all there.
  if (kept) kept = disk.WriteNote(KeptNotePath(dir), note) == 0;
  if (!kept) (void)DropSecondNames(disk, settings, dir);
  return kept;
}

void DropKeptMasterFiles(DiskInterface& disk, const Settings& settings,
                         const std::string& dir) {
  const std::string note = KeptNotePath(dir);
  if (!disk.FileExists(note)) return;
  // The note may go only once the listing it speaks of is replaced on the
  // disk; otherwise the next run puts last night's files back.
  if (disk.FileExists(ListingPath(dir)) &&
      disk.SyncToDisk(ListingPath(dir)) != 0)
    return;
  // While the note stays, the second names it vouches for must stay too.
  if (disk.DeleteFile(note) != 0) return;
  (void)DropSecondNames(disk, settings, dir);
}

void RecoverKeptMasterFiles(DiskInterface& disk, const Settings& settings,
                            const std::string& dir) {
  const std::string note_path = KeptNotePath(dir);
  // Without a note the second names may be incomplete, so they are removed and the master files
  // left alone.
  if (!disk.FileExists(note_path)) {
    (void)DropSecondNames(disk, settings, dir);
    return;
  }
  std::string note;
  // A note that cannot be read or is empty decides nothing, so everything is left as it stands.
  if (!ReadWholeFile(disk, note_path, &note) || note.empty()) return;
  bool replaced = true;
  const bool has_listing = disk.FileExists(ListingPath(dir));
  if (note[0] == kNoListing) {
    // There was no listing before, so one found now must be new.
    replaced = has_listing;
  } else if (note[0] == kListingKept && has_listing) {
    std::string listing;
    if (!ReadWholeFile(disk, ListingPath(dir), &listing)) return;
    // The letter is cut off before comparing: note Labc and listing abc match, so the files are
    // put back.
    replaced = std::string_view(note).substr(1) != listing;
  }
  if (!replaced) {
    for (int i = 0; i < 2; ++i) {
      const std::string name = KeptNames(settings, i);
      const std::string kept = KeptPath(dir, name);
      int err = 0;
      if (disk.FileExists(kept))
        err = disk.RenameOver(kept, dir + name);
      else if (disk.FileExists(dir + name))
        err = disk.DeleteFile(dir + name);
      if (err != 0) return;
    }
  }
  // Stopping after this delete leaves only second names without a note, which the next recovery
  // clears away.
  if (disk.DeleteFile(note_path) != 0) return;
  (void)DropSecondNames(disk, settings, dir);
}

}  // namespace vantrel
