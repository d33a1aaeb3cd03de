/*
 * Turns the command-line words into an Options record or one usage error, and holds the help text
 * and the wording of usage errors. A single loop reads option words from the front and stops at
 * the first word that is no option; that word and those after it become the plain words, CONFIG
 * first. The first error found ends the parse. Rules between options are checked only after the
 * loop, so the order in which options were typed does not matter. The texts are returned as
 * strings, and printing them and choosing the exit code is left to the callers.
 */
#include "run/options.h"

namespace vantrel {

namespace {

// A single dash is not enough: "-" can therefore be the value of --json, and "-x" in first place
// is taken as CONFIG. A bare "--" does count and ends as an unknown option.
bool IsOptionWord(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && word[1] == '-';
}

// Sets a flag once; a second time is a usage error.
bool SetOnce(bool* flag, const std::string& name, std::string* error) {
  if (*flag) {
    *error = "option " + name + " given twice";
    return false;
  }
  *flag = true;
  return true;
}

// The value of an option: after "=", or else the next word when it is not
// an option itself.  False when there is none.
bool TakeValue(const std::vector<std::string>& words, size_t* i, bool has_value,
               std::string* value) {
  // Moving *i steps the caller's loop past the value, which would otherwise be read as CONFIG.
  // With "--html=" has_value is already true, so the next word is left alone and the empty value
  // fails below.
  if (!has_value && *i + 1 < words.size() && !IsOptionWord(words[*i + 1])) {
    *value = words[++*i];
    has_value = true;
  }
  return has_value && !value->empty();
}

// A level from 1 to 1000, written in decimal digits only.
int ParseLevel(const std::string& text) {
  // 0 stands for every refusal, which works because 0 is no valid level. Four characters at most
  // keep the sum below 10000, so it cannot overflow; "0007" gives 7, while "1001" and "01000" give
  // 0.
  if (text.empty() || text.size() > 4) return 0;
  int level = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    level = level * 10 + (c - '0');
  }
  return level <= 1000 ? level : 0;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& words) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  std::string& error = parsed.usage_error;
  bool log_given = false;
  bool report_given = false;
  bool html_given = false, json_given = false, level_given = false;
  size_t i = 0;
  for (; i < words.size() && IsOptionWord(words[i]); ++i) {
    const std::string& word = words[i];
    size_t equals = word.find('=');
    // Without "=" the position is npos and the name is the whole word. Only the first "=" splits,
    // so "--log=a=b" has the value "a=b".
    std::string name = word.substr(0, equals);
    bool has_value = equals != std::string::npos;
    std::string value = has_value ? word.substr(equals + 1) : "";
    if (name == "--help" || name == "--version") {
      // All words are counted, not just those read so far, so "--help CONFIG" and "--dry-run
      // --help" both fail.
      if (words.size() != 1) {
        error = name + " goes alone";
        return parsed;
      }
      if (has_value) {
        error = "option " + name + " takes no value";
        return parsed;
      }
      (name == "--help" ? o.help : o.version) = true;
    } else if (name == "--dry-run" || name == "--diff" || name == "--add-new" ||
               name == "--join-continuations") {
      if (has_value) {
        error = "option " + name + " takes no value";
        return parsed;
      }
      // These four need no separate "given" variable: the option's own field is the flag SetOnce
      // tests and sets.
      bool* flag = name == "--diff"      ? &o.diff
                   : name == "--add-new" ? &o.add_new
                   : name == "--dry-run" ? &o.dry_run
                                         : &o.join_continuations;
      if (!SetOnce(flag, name, &error)) return parsed;
    } else if (name == "--log") {
      if (!SetOnce(&log_given, name, &error)) return parsed;
      if (!has_value && i + 1 < words.size() && !IsOptionWord(words[i + 1])) {
        value = words[++i];
        has_value = true;
      }
      if (!has_value || value.empty()) {
        error = "option --log needs a file";
        return parsed;
      }
      if (value == "-") {
        error = "option --log needs a file, not standard output";
        return parsed;
      }
      o.log_path = value;
    } else if (name == "--report") {
      if (!SetOnce(&report_given, name, &error)) return parsed;
      // The value is taken only after "=". In "--report json" the word json ends the loop and
      // becomes CONFIG. An empty "--report=" is refused here, so below has_value alone means JSON.
      if (has_value && value != "json") {
        error = "option --report takes only =json";
        return parsed;
      }
      o.report = true;
      o.report_json = has_value;
    } else if (name == "--html" || name == "--json") {
      bool html = name == "--html";
      if (!SetOnce(html ? &html_given : &json_given, name, &error))
        return parsed;
      if (!TakeValue(words, &i, has_value, &value)) {
        error =
            "option " + name + (html ? " needs a directory" : " needs a file");
        return parsed;
      }
      (html ? o.html_dir : o.json_path) = value;
    } else if (name == "--level") {
      if (!SetOnce(&level_given, name, &error)) return parsed;
      if (!TakeValue(words, &i, has_value, &value)) {
        error = "option --level needs a number";
        return parsed;
      }
      o.level = ParseLevel(value);
      // A typed "0" and unreadable text such as "12a" both arrive here as 0 and get the same
      // message.
      if (o.level == 0) {
        error = "option --level takes a level from 1 to 1000, not " + value;
        return parsed;
      }
    } else {
      error = "unknown option " + word;
      return parsed;
    }
  }
  // A missing CONFIG is no usage error here; the driver reports it as a fatal configuration error.
  o.words.assign(words.begin() + i, words.end());
  // Starts at 1 because the loop above stopped at word 0. Without this check "CONFIG --dry-run"
  // would start a real run, as the driver looks at later words only for UPDATEFROMCDROM.
  for (size_t k = 1; k < o.words.size(); ++k) {
    if (IsOptionWord(o.words[k])) {
      error = "option " + o.words[k] + " after CONFIG";
      return parsed;
    }
  }
  // Only the first rule broken is reported: --diff with --report but no --dry-run gets the --diff
  // message.
  if (o.diff && !o.dry_run) {
    error = "--diff goes only with --dry-run";
  } else if (log_given && (o.dry_run || o.report)) {
    error = std::string("--log does not go with ") +
            (o.dry_run ? "--dry-run" : "--report");
  } else if (o.dry_run && o.report) {
    error = "--dry-run does not go with --report";
  } else if ((html_given || json_given) && (o.dry_run || o.report)) {
    error = std::string(html_given ? "--html" : "--json") +
            " does not go with " + (o.dry_run ? "--dry-run" : "--report");
  } else if (level_given && !html_given && !json_given) {
    error = "--level goes only with --html or --json";
  } else if (o.report && o.words.size() > 1 &&
             o.words[1] == "UPDATEFROMCDROM") {
    error = "UPDATEFROMCDROM does not go with --report";
  }
  return parsed;
}

// The raw string is printed exactly as laid out here, line breaks and indents included. Nothing
// ties it to ParseOptions, so a changed option must be changed in both.
std::string UsageText() {
  return R"(Usage: vantrel [--log FILE] [--add-new] [--join-continuations] [WEB]
                      CONFIG [UPDATEFROMCDROM]
       vantrel --dry-run [--diff] [--add-new] [--join-continuations] CONFIG
                      [UPDATEFROMCDROM]
       vantrel --report[=json] [--add-new] [--join-continuations] CONFIG
       vantrel --help | --version
WEB is --html DIR, --json FILE or both, each time with an optional --level N.

Writes a Spitfire board's bulletins, listing headers and master list as the
16-line configuration file CONFIG asks; UPDATEFROMCDROM also refreshes the
local listings of CD-ROM areas from the CD-ROM.

Options (before CONFIG):
  --log FILE       append the run's change record to FILE (a file, not "-")
  --html DIR       write the file areas as a static site into DIR
  --json FILE      write the file areas as one JSON document ("-": standard
                   output, and no screen is drawn)
  --level N        the level whose areas they show, 1 to 1000 (default: the
                   smallest level from 1 to 999 in configuration line 13)
  --dry-run        do the whole run, write nothing; the change record on
                   standard output, the real run's exit status
  --diff           with --dry-run: a unified diff of each listing rewritten
  --report[=json]  look at the board, write nothing: orphans, missing
                   entries, case clashes, names listed twice, equal files
  --add-new        enter the files no listing line names, described from
                   the FILE_ID.DIZ or DESC.SDI in their archive
  --join-continuations  join the indented description lines of other
                   boards' listings onto their entry line with 02h
  --help, --version  this text; the program's version

Environment:
  VANTREL_DRIVE_X  the host directory of DOS drive X: (VANTREL_DRIVE_C=/srv/c)
  VANTREL_HELPER_THREADS=0  no helper thread (the same output)
  TERM, NO_COLOR   the status screen (a terminal of 80x25 or more), its colour
  LC_ALL, LC_CTYPE, LANG  its characters, and those of board names in
                   error lines: UTF-8, CP437 or ASCII
  PATH             where the host's zip and arj are found

Exit status: 0 done; 1 fatal error; 64 usage error; 75 the board or the log
is busy with another run; 77 root could not take the board owner's account;
101 a complete run that kept a file for a failed write; 2, 3, 4, 5, 100 a
failed file operation (its DOS error); 129, 130, 143 stopped by a signal.

See vantrel(1) for the listing rules, root runs and signals, and
vantrel-json.md (share/doc/vantrel) for the JSON documents' keys.
)";
}

// UsageStatus in the driver cuts the first 9 characters ("vantrel: ") and the final line end off
// this line by count, so a change to either must be matched there.
std::string UsageErrorLine(const std::string& usage_error) {
  return "vantrel: " + usage_error + "; usage: " + std::string(kUsageForms) +
         "\n";
}

}  // namespace vantrel
