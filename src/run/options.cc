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

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& words) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  std::string& error = parsed.usage_error;
  bool log_given = false;
  bool report_given = false;
  size_t i = 0;
  for (; i < words.size() && IsOptionWord(words[i]); ++i) {
    const std::string& word = words[i];
    size_t equals = word.find('=');
    std::string name = word.substr(0, equals);
    bool has_value = equals != std::string::npos;
    std::string value = has_value ? word.substr(equals + 1) : "";
    if (name == "--dry-run" || name == "--diff") {
      if (has_value) {
        error = "option " + name + " takes no value";
        return parsed;
      }
      if (!SetOnce(name == "--diff" ? &o.diff : &o.dry_run, name, &error))
        return parsed;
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
      o.log_path = value;
    } else if (name == "--report") {
      if (!SetOnce(&report_given, name, &error)) return parsed;
      if (has_value && value != "json") {
        error = "option --report takes only =json";
        return parsed;
      }
      o.report = true;
      o.report_json = has_value;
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
  } else if (o.report && o.words.size() > 1 &&
             o.words[1] == "UPDATEFROMCDROM") {
    error = "UPDATEFROMCDROM does not go with --report";
  }
  return parsed;
}

std::string UsageErrorLine(const std::string& usage_error) {
  return "vantrel: " + usage_error +
         "; usage: vantrel [--log FILE | --dry-run [--diff] | "
         "--report[=json]] CONFIG [UPDATEFROMCDROM]\n";
}

}  // namespace vantrel
