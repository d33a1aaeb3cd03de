#include "run/options.h"

namespace vantrel {

namespace {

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
  if (!has_value && *i + 1 < words.size() && !IsOptionWord(words[*i + 1])) {
    *value = words[++*i];
    has_value = true;
  }
  return has_value && !value->empty();
}

// A level from 1 to 1000, written in decimal digits only.
int ParseLevel(const std::string& text) {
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
    std::string name = word.substr(0, equals);
    bool has_value = equals != std::string::npos;
    std::string value = has_value ? word.substr(equals + 1) : "";
    if (name == "--help" || name == "--version") {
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
      if (o.level == 0) {
        error = "option --level takes a level from 1 to 1000, not " + value;
        return parsed;
      }
    } else {
      error = "unknown option " + word;
      return parsed;
    }
  }
  o.words.assign(words.begin() + i, words.end());
  for (size_t k = 1; k < o.words.size(); ++k) {
    if (IsOptionWord(o.words[k])) {
      error = "option " + o.words[k] + " after CONFIG";
      return parsed;
    }
  }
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

std::string UsageErrorLine(const std::string& usage_error) {
  return "vantrel: " + usage_error + "; usage: " + std::string(kUsageForms) +
         "\n";
}

}  // namespace vantrel
