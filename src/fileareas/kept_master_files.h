// Last night's master list and archive, kept while tonight's take their
// names and until the master-list area's listing that names them is
// replaced: the three files are put in place one after another, and a run
// cut short between them (a crash, a power cut) leaves what the next run
// needs to put the board back as it stood before, or to see that the job
// was done.
//
// In the master list's directory: ".vantrel-kept.<name>", a second name of
// last night's master list and of its archive, each where there was one,
// and then ".vantrel-kept", the note that the keeping is whole, holding the
// listing as it stood ("L" and its bytes, or "N" where there was none).
// Each is on the disk before anything relies on it.
#ifndef VANTREL_FILEAREAS_KEPT_MASTER_FILES_H_
#define VANTREL_FILEAREAS_KEPT_MASTER_FILES_H_

#include <string>

namespace vantrel {

class DiskInterface;
struct Settings;

// The note's name and the kept second name of `name`.
std::string KeptNotePath(const std::string& dir);
std::string KeptPath(const std::string& dir, const std::string& name);

// Before tonight's master list takes its name: keeps last night's master
// list, archive and listing of the directory `dir`.  False when they could
// not be kept (or the file layer keeps nothing, as the dry run's): the run
// then goes on without, as the files are whole either way.
bool KeepLastNightsMasterFiles(DiskInterface& disk, const Settings& settings,
                               const std::string& dir);

// Once the listing with tonight's entries is replaced: syncs it and lets
// what was kept go, the note first.
void DropKeptMasterFiles(DiskInterface& disk, const Settings& settings,
                         const std::string& dir);

// At the start of a run, before the areas are counted: what a run cut short
// kept.  A listing that is still the one kept (or still missing) was never
// replaced: last night's master list and archive are put back (a file that
// was not there is removed), so that this run counts and enters what that
// run did.  Any other listing is the replaced one, and tonight's files stay.
// Either way what was kept then goes.  Without the note the keeping never
// finished and nothing was put in place: the second names go.  A step that
// fails leaves the rest for the next run.
void RecoverKeptMasterFiles(DiskInterface& disk, const Settings& settings,
                            const std::string& dir);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_KEPT_MASTER_FILES_H_
