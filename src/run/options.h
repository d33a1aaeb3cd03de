// The command line: the options before CONFIG, checked for the ways they
// may be combined, or a usage error.
#ifndef VANTREL_RUN_OPTIONS_H_
#define VANTREL_RUN_OPTIONS_H_

#include <string>
#include <vector>

namespace vantrel {

struct Options {
  // `--help` or `--version`, each only alone on the command line.
  bool help = false;
  bool version = false;
  // Every step of the run, nothing written; the change record on
  // standard output.
  bool dry_run = false;
  // With dry_run: a unified diff of each listing it would rewrite.
  bool diff = false;
  // Indented description lines joined onto their entry line with 02h.
  bool join_continuations = false;
  // The board looked at, nothing written; report_json for one JSON
  // document.
  bool report = false;
  bool report_json = false;
  // New files entered in the listings (a run, a dry run), or listed by
  // the report.
  bool add_new = false;
  // Where the real run appends its change record; empty when none.  Never
  // "-": the log is a file the run locks.
  std::string log_path;
  // The static site's directory and the JSON document's file; empty when
  // not asked for.  json_path "-" is standard output.
  std::string html_dir;
  std::string json_path;
  // The security level whose file areas they show, 1 to 1000; 0 when not
  // given (the run then takes it from configuration line 13).
  int level = 0;
  // CONFIG and the words after it, as given; empty when none.
  std::vector<std::string> words;
};

struct ParsedOptions {
  Options options;
  // Empty when the words make a command line; otherwise what is wrong.
  std::string usage_error;
  bool ok() const { return usage_error.empty(); }
};

// The forms of the command line that are accepted, as one line.
inline constexpr const char* kUsageForms =
    "vantrel [--log FILE] [--add-new] [--join-continuations] [--html DIR "
    "[--json FILE] [--level N] | --json FILE [--level N]] CONFIG "
    "[UPDATEFROMCDROM] | vantrel --dry-run [--diff] [--add-new] "
    "[--join-continuations] CONFIG [UPDATEFROMCDROM] | vantrel "
    "--report[=json] [--add-new] [--join-continuations] CONFIG | vantrel "
    "--help | vantrel --version";

// The exit code of a usage error.
constexpr int kExitUsageError = 64;

// The command-line words after the program name.  A missing CONFIG is no
// usage error: the run reports it as it always has.
ParsedOptions ParseOptions(const std::vector<std::string>& words);

// The text `vantrel --help` prints: the forms above, each option and
// variable, the exit codes.
std::string UsageText();

// The usage line for standard error: the program, what is wrong, and the
// forms of the command line.
std::string UsageErrorLine(const std::string& usage_error);

}  // namespace vantrel

#endif  // VANTREL_RUN_OPTIONS_H_
