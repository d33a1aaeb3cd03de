/*
 * Feeds command lines to the option parser and checks the parsed settings, the words left over for
 * the run, or the exact text of the usage error. Tables cover single cases, and one test tries
 * every combination of options against the accepted forms written out as conditions. The last
 * tests hold the usage line and the help text to the same set of options. An option added to the
 * parser therefore has to be added in several places here as well.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/built_board.h"

namespace vantrel {
namespace {

// Options are read only ahead of CONFIG. The first word that is not an option ends them, and it
// and the words after it are handed on in order as the rest. An unknown word such as -x is passed
// on there, while a known option after CONFIG is a usage error, as the later tables show.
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
    // Stops the whole test at the first line that fails to parse, since the fields below mean
    // nothing without a parse.
    ASSERT_TRUE(parsed.ok()) << parsed.usage_error;
    EXPECT_EQ(c.dry_run, parsed.options.dry_run);
    EXPECT_EQ(c.diff, parsed.options.diff);
    EXPECT_EQ(c.report, parsed.options.report);
    EXPECT_EQ(c.report_json, parsed.options.report_json);
    EXPECT_EQ(c.log_path, parsed.options.log_path);
    EXPECT_EQ(c.rest, parsed.options.words);
  }
}

// --add-new goes with every form of the run and with the report.
TEST(OptionsTest, AddNewGoesWithEveryForm) {
  struct Case {
    std::vector<std::string> words;
    std::string usage_error;  // empty when the line parses
  } cases[] = {
      {{"--add-new", "CFG"}, ""},
      {{"--dry-run", "--diff", "--add-new", "CFG", "UPDATEFROMCDROM"}, ""},
      {{"--add-new", "--report=json", "CFG"}, ""},
      {{"--log", "run.log", "--add-new", "--html", "s", "CFG"}, ""},
      {{"--add-new=yes", "CFG"}, "option --add-new takes no value"},
      {{"--add-new", "--add-new", "CFG"}, "option --add-new given twice"},
      {{"CFG", "--add-new"}, "option --add-new after CONFIG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    ParsedOptions parsed = ParseOptions(c.words);
    // One comparison serves both kinds of case: an empty expected text demands that no error was
    // reported.
    EXPECT_EQ(c.usage_error, parsed.usage_error);
    if (parsed.ok()) {
      EXPECT_TRUE(parsed.options.add_new);
    }
  }
  EXPECT_FALSE(ParseOptions({"CFG"}).options.add_new);
}

// A level is accepted from 1 to 1000, written in plain digits: "+5" is refused although its value
// is in range, and the message quotes the word as typed. An option's name is not taken as a
// missing directory, so "--html --json f" is an error about --html.
TEST(OptionsTest, WebOutputsAndTheirLevel) {
  struct Case {
    std::vector<std::string> words;
    std::string html_dir, json_path;
    // 0 stands for no level given; it cannot be mistaken for a request, because "--level 0" is
    // refused.
    int level;
    std::string usage_error;  // empty when the line parses
  } cases[] = {
      {{"--html", "site", "CFG"}, "site", "", 0, ""},
      {{"--json=files.json", "--level", "1000", "CFG"},
       "",
       "files.json",
       1000,
       ""},
      {{"--html=site", "--json", "f.json", "--level=1", "CFG",
        "UPDATEFROMCDROM"},
       "site",
       "f.json",
       1,
       ""},
      {{"--log", "run.log", "--html", "site", "CFG"}, "site", "", 0, ""},
      {{"--html"}, "", "", 0, "option --html needs a directory"},
      {{"--html", "--json", "f", "CFG"},
       "",
       "",
       0,
       "option --html needs a directory"},
      {{"--json=", "CFG"}, "", "", 0, "option --json needs a file"},
      {{"--html", "a", "--html", "b", "CFG"},
       "",
       "",
       0,
       "option --html given twice"},
      {{"--level", "10", "CFG"},
       "",
       "",
       0,
       "--level goes only with --html or --json"},
      {{"--html", "s", "--level", "0", "CFG"},
       "",
       "",
       0,
       "option --level takes a level from 1 to 1000, not 0"},
      {{"--html", "s", "--level", "1001", "CFG"},
       "",
       "",
       0,
       "option --level takes a level from 1 to 1000, not 1001"},
      {{"--html", "s", "--level", "+5", "CFG"},
       "",
       "",
       0,
       "option --level takes a level from 1 to 1000, not +5"},
      {{"--html", "s", "--level", "CFG"},
       "",
       "",
       0,
       "option --level takes a level from 1 to 1000, not CFG"},
      {{"--dry-run", "--html", "s", "CFG"},
       "",
       "",
       0,
       "--html does not go with --dry-run"},
      {{"--json", "f", "--report", "CFG"},
       "",
       "",
       0,
       "--json does not go with --report"},
      {{"CFG", "--html", "s"}, "", "", 0, "option --html after CONFIG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    ParsedOptions parsed = ParseOptions(c.words);
    EXPECT_EQ(c.usage_error, parsed.usage_error);
    // For a refused line the expected directory, path and level in the table are only fillers and
    // are not compared.
    if (!parsed.ok()) continue;
    EXPECT_EQ(c.html_dir, parsed.options.html_dir);
    EXPECT_EQ(c.json_path, parsed.options.json_path);
    EXPECT_EQ(c.level, parsed.options.level);
  }
}

// The usage line's forms are the command lines that parse: every set of
// the options, with and without UPDATEFROMCDROM, is accepted exactly when
// one of the forms shows it.
TEST(OptionsTest, TheUsageFormsAreTheAcceptedCombinations) {
  // The position of an entry is its bit number in the loop below, and the enum names those
  // positions. Both must keep the same order, and a new option needs an entry in each.
  const std::vector<std::vector<std::string>> options = {
      {"--log", "x.log"}, {"--html", "site"}, {"--json", "-"},
      {"--level", "5"},   {"--dry-run"},      {"--diff"},
      {"--report"},       {"--report=json"},  {"--help"},
      {"--version"},      {"--add-new"},      {"--join-continuations"}};
  enum {
    kLog,
    kHtml,
    kJson,
    kLevel,
    kDry,
    kDiff,
    kReport,
    kReportJson,
    kHelp,
    kVersion,
    kAddNew,
    kJoin
  };
  // Each number is one combination: bits 0 to 11 choose the options and bit 12 adds
  // UPDATEFROMCDROM, which makes 4096 * 2 = 8192 rounds. Another option doubles that.
  for (unsigned set = 0; set < (1u << options.size()) * 2; ++set) {
    auto has = [&](int k) { return (set >> k & 1u) != 0; };
    const bool update = (set >> options.size() & 1u) != 0;
    const bool lone = has(kHelp) || has(kVersion);
    std::vector<std::string> words;
    for (size_t k = 0; k < options.size(); ++k)
      if (has(static_cast<int>(k)))
        words.insert(words.end(), options[k].begin(), options[k].end());
    // At this point the words hold options only. --help or --version by itself stays without a
    // CONFIG; everything else gets one, including --help beside another option, which must then be
    // refused.
    if (!lone || words.size() != 1) {
      words.push_back("CFG");
      if (update) words.push_back("UPDATEFROMCDROM");
    } else if (update) {
      // Without a CONFIG there is no place for UPDATEFROMCDROM, so this round would only repeat
      // the line already tried without it.
      continue;
    }
    // True when no option outside the allowed ones is set. It does not ask for any of them to be
    // present, so the empty set passes and a form that needs an option has to test for it
    // separately.
    auto only = [&](std::initializer_list<int> allowed) {
      for (int k = 0; k < static_cast<int>(options.size()); ++k) {
        bool listed = false;
        for (int a : allowed) listed = listed || a == k;
        if (has(k) && !listed) return false;
      }
      return true;
    };
    // The plain run, which a bare CONFIG also satisfies. --html and --json may come together, but
    // --level needs at least one of them.
    const bool real = only({kLog, kHtml, kJson, kLevel, kAddNew, kJoin}) &&
                      (!has(kLevel) || has(kHtml) || has(kJson));
    // --diff is allowed only here, so without --dry-run it fits no form.
    const bool dry = has(kDry) && only({kDry, kDiff, kAddNew, kJoin});
    // The inequality asks for exactly one of the two spellings; --report with --report=json is
    // refused, and so is a report with UPDATEFROMCDROM.
    const bool report = !update && has(kReport) != has(kReportJson) &&
                        only({kReport, kReportJson, kAddNew, kJoin});
    const bool alone = words.size() == 1 && lone;
    SCOPED_TRACE(Joined(words));
    // Equality checks both directions: a form that is refused fails, and so does a combination
    // that is accepted without a form. The forms are the conditions above, not the usage text, so
    // a change to the parser's rules must be made there too.
    EXPECT_EQ(real || dry || report || alone, ParseOptions(words).ok())
        << ParseOptions(words).usage_error;
  }
}

// --join-continuations goes with every other option, once, without a
// value.
TEST(OptionsTest, JoinContinuationsGoesWithEveryOption) {
  // The words are taken by value because each line is completed inside the loop.
  for (std::vector<std::string> words :
       std::vector<std::vector<std::string>>{{"--dry-run"},
                                             {"--dry-run", "--diff"},
                                             {"--log", "run.log"},
                                             {"--report"},
                                             {"--report=json"},
                                             {"--html", "site", "--level", "1"},
                                             {"--json", "out.json"},
                                             {}}) {
    // The option goes in front and CONFIG at the end, since options are refused after CONFIG. Even
    // the empty entry then has two words, so words[1] exists.
    words.insert(words.begin(), "--join-continuations");
    words.push_back("CFG");
    ParsedOptions parsed = ParseOptions(words);
    EXPECT_TRUE(parsed.ok()) << words[1] << ": " << parsed.usage_error;
    EXPECT_TRUE(parsed.options.join_continuations) << words[1];
  }
  EXPECT_FALSE(ParseOptions({"CFG"}).options.join_continuations);
  EXPECT_EQ(
      "option --join-continuations given twice",
      ParseOptions({"--join-continuations", "--join-continuations", "CFG"})
          .usage_error);
  EXPECT_EQ("option --join-continuations takes no value",
            ParseOptions({"--join-continuations=yes", "CFG"}).usage_error);
}

// Pins the complete text, including the single newline at its end: the fault comes first, then all
// forms on the same line. Any change to the forms has to be repeated here.
TEST(OptionsTest, UsageErrorLineNamesTheFaultAndTheForms) {
  EXPECT_EQ(
      "vantrel: unknown option --x; usage: vantrel [--log FILE] [--add-new] "
      "[--join-continuations] [--html DIR [--json FILE] [--level N] | --json "
      "FILE [--level N]] CONFIG [UPDATEFROMCDROM] | vantrel --dry-run [--diff] "
      "[--add-new] [--join-continuations] CONFIG [UPDATEFROMCDROM] | vantrel "
      "--report[=json] [--add-new] [--join-continuations] CONFIG | vantrel "
      "--help | vantrel --version\n",
      UsageErrorLine(ParseOptions({"--x", "CFG"}).usage_error));
}

// Every option is in the forms a usage error shows and in --help's list,
// so that the two texts beside the parser keep up with each other.
TEST(OptionsTest, TheUsageTextsNameEveryOption) {
  const std::string help = UsageText();
  // Cuts the help down to its option list, so that a mention further up does not count. If the
  // heading were gone, find would give npos and substr would throw, failing the test.
  const std::string options = help.substr(help.find("\nOptions"));
  for (const char* option : {"--log", "--html", "--json", "--level",
                             "--dry-run", "--diff", "--report", "--add-new",
                             "--join-continuations", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(std::string::npos, std::string(kUsageForms).find(option));
    EXPECT_NE(std::string::npos, options.find(option)) << options;
  }
}

}  // namespace
}  // namespace vantrel
