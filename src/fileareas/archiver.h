// Packing the master list: the DOS archiver (PKZIP.EXE or ARJ.EXE) with the
// board's own command tail, or, when neither is installed, the host's zip or
// arj.
#ifndef VANTREL_FILEAREAS_ARCHIVER_H_
#define VANTREL_FILEAREAS_ARCHIVER_H_

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct RunContext;
struct Settings;

// DOS hands a child at most 126 characters of command tail; a longer one
// is cut.
constexpr size_t kMaxCommandTail = 126;

// The command tail for the archive of the master list in `master_dir`:
// archive, one blank, the options of configuration line 8 (empty or with a
// blank at each end), list, and the comment redirection the DOS archivers
// are given.  Joined with nothing between, byte for byte.
std::string ArchiverCommandTail(const Settings& settings,
                                const std::string& master_dir);

// What the archiver letter asks for: the DOS program's name, the tail it is
// given (ARJ.EXE gets its "a" command in front), and the host's own
// archiver that stands in when the DOS program is not installed.  Empty
// names for a letter that is neither Z nor A.
struct ArchiverChoice {
  std::string dos_program;
  std::string dos_tail;
  std::string host_program;
};
ArchiverChoice ChooseArchiver(char letter, const std::string& tail);

// A command tail split at blanks into arguments; runs of blanks give no
// empty arguments.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// What became of the archive.
enum class ArchiveOutcome {
  kNotExamined,  // the DOS archiver ran (its outcome is its own), or none
                 // was found
  kMade,         // the host's archiver made it anew
  kNotMade,      // the host's archiver failed: the old archive stays
  kNotRun,       // the process runner starts nothing: the archive on the
                 // disk, if any, stands for tonight's
};

// Finds and runs the archiver and waits for it (a runner that starts
// nothing is reported as not run, on the record only).  The pass goes on
// whatever happens; when no terminal shows the screen one line on the error
// stream says what ran and how it ended.  The DOS archiver's outcome is not
// examined; the host's is (see archiver.cc).  `archive_path` and
// `list_path` are the board paths of the archive and the master list, for
// the host's archiver, which is handed host paths.
ArchiveOutcome RunArchiver(RunContext& ctx, char letter,
                           const std::string& tail,
                           const std::string& archive_path,
                           const std::string& list_path);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_ARCHIVER_H_
