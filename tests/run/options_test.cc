#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(OptionsTest, CommandLinesThatParse) {
  struct Case {
    std::vector<std::string> words;
    bool dry_run, diff, report, report_json;
    std::string log_path;
    std::vector<std::string> rest;
  } cases[] = {
      {{}, false, false, false, false, "", {}},
      {{"CFG"}, false, false, false, false, "", {"CFG"}},
      {{"CFG", "UPDATEFROMCDROM"},
       false,
       false,
       false,
       false,
       "",
       {"CFG", "UPDATEFROMCDROM"}},
      // Words after CONFIG other than options are left as they always were.
      {{"CFG", "extra", "-x"},
       false,
       false,
       false,
       false,
       "",
       {"CFG", "extra", "-x"}},
      {{"--log", "run.log", "CFG"},
       false,
       false,
       false,
       false,
       "run.log",
       {"CFG"}},
      {{"--log=run.log", "CFG", "UPDATEFROMCDROM"},
       false,
       false,
       false,
       false,
       "run.log",
       {"CFG", "UPDATEFROMCDROM"}},
      // The value is the next word, even when CONFIG is then missing.
      {{"--log", "CFG"}, false, false, false, false, "CFG", {}},
      {{"--dry-run", "CFG"}, true, false, false, false, "", {"CFG"}},
      {{"--diff", "--dry-run", "CFG", "UPDATEFROMCDROM"},
       true,
       true,
       false,
       false,
       "",
       {"CFG", "UPDATEFROMCDROM"}},
      {{"--report", "CFG"}, false, false, true, false, "", {"CFG"}},
      {{"--report=json", "CFG"}, false, false, true, true, "", {"CFG"}},
      // Its value only after "=": the next word is CONFIG.
      {{"--report", "json", "CFG"},
       false,
       false,
       true,
       false,
       "",
       {"json", "CFG"}},
      // A missing CONFIG is the run's own error, not a usage error.
      {{"--dry-run"}, true, false, false, false, "", {}},
      // A CONFIG that only looks like an option after the first word.
      {{"-x.cfg"}, false, false, false, false, "", {"-x.cfg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    ParsedOptions parsed = ParseOptions(c.words);
    ASSERT_TRUE(parsed.ok()) << parsed.usage_error;
    EXPECT_EQ(c.dry_run, parsed.options.dry_run);
    EXPECT_EQ(c.diff, parsed.options.diff);
    EXPECT_EQ(c.report, parsed.options.report);
    EXPECT_EQ(c.report_json, parsed.options.report_json);
    EXPECT_EQ(c.log_path, parsed.options.log_path);
    EXPECT_EQ(c.rest, parsed.options.words);
  }
}

TEST(OptionsTest, UsageErrorLineNamesTheFaultAndTheForms) {
  EXPECT_EQ(
      "vantrel: unknown option --x; usage: vantrel [--log FILE | --dry-run "
      "[--diff] | --report[=json]] CONFIG [UPDATEFROMCDROM]\n",
      UsageErrorLine(ParseOptions({"--x", "CFG"}).usage_error));
}

}  // namespace
}  // namespace vantrel
