// Fuzzes the configuration file: the input is the file's bytes, read by
// ReadSettings from an in-memory disk.  Whatever the bytes, the reader
// either fills Settings within the limits every later pass relies on or
// ends the run with one of its error boxes; nothing after the 16th line or
// after 1Ah changes the outcome.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "fixtures/test_context.h"
#include "fuzz_check.h"

namespace vantrel {
namespace {

constexpr const char* kConfigPath = "C:\\VANTREL.CFG";

bool SameList(const AreaFlagList& a, const AreaFlagList& b) {
  for (int n = 1; n <= 9999; ++n)
    if (a.IsNamed(n) != b.IsNamed(n)) return false;
  return true;
}

bool SameSettings(const Settings& a, const Settings& b) {
  return a.BoardName == b.BoardName && a.SysopName == b.SysopName &&
         a.VerifyFiles == b.VerifyFiles &&
         a.DropMissingFiles == b.DropMissingFiles &&
         a.SpitfireDir == b.SpitfireDir &&
         a.ProcessCdRomAreas == b.ProcessCdRomAreas &&
         a.MakeMasterList == b.MakeMasterList &&
         a.MasterListArea == b.MasterListArea &&
         a.MasterListName == b.MasterListName &&
         a.MasterArchiveName == b.MasterArchiveName &&
         a.Archiver == b.Archiver && a.ArchiverLetter == b.ArchiverLetter &&
         a.ArchiverOptions == b.ArchiverOptions &&
         a.WriteHeaders == b.WriteHeaders && a.HeaderStyle == b.HeaderStyle &&
         a.MakeMessageLists == b.MakeMessageLists &&
         a.MessageListStyle == b.MessageListStyle &&
         a.MakeFileLists == b.MakeFileLists &&
         a.FileListStyle == b.FileListStyle &&
         a.MasterListDescription == b.MasterListDescription &&
         SameList(a.ListLevels, b.ListLevels) &&
         SameList(a.HeaderSkipAreas, b.HeaderSkipAreas) &&
         SameList(a.MasterSkipAreas, b.MasterSkipAreas) &&
         a.ShowHeaderText == b.ShowHeaderText && a.HeaderText == b.HeaderText &&
         a.UpdateFromCdRom == b.UpdateFromCdRom;
}

struct Outcome {
  Status status;
  Settings settings;
};

Outcome Read(const std::string& bytes) {
  TestContext t;
  t.disk.AddFile(kConfigPath, bytes);
  Outcome out;
  out.status = ReadSettings(t.ctx, kConfigPath);
  out.settings = t.ctx.settings();
  return out;
}

bool IsUpperCase(const std::string& text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

// The limits of the configuration's fields that the passes build on.
void CheckSettings(const Settings& s) {
  FuzzCheck(s.BoardName.size() <= 40, "board name at most 40");
  FuzzCheck(s.SysopName.size() <= 40, "sysop name at most 40");
  FuzzCheck(!s.DropMissingFiles || s.VerifyFiles,
            "dropping entries only when files are verified");
  FuzzCheck(!s.SpitfireDir.empty() && s.SpitfireDir.back() == '\\',
            "data directory ends with a backslash");
  FuzzCheck(s.SpitfireDir.find(' ') == std::string::npos,
            "data directory without blanks");

  const std::string& name = s.MasterListName;
  FuzzCheck(!name.empty() && name.size() <= 12 && name[0] != '.',
            "master list name of 1 to 12 characters, not starting with '.'");
  FuzzCheck(IsUpperCase(name) && name.find(' ') == std::string::npos,
            "master list name upper case, without blanks");
  size_t point = name.find('.');
  std::string base = name.substr(0, point);
  FuzzCheck(base.size() <= 8, "master list base at most 8");
  FuzzCheck(point == std::string::npos || name.size() - point <= 4,
            "master list extension at most 3");
  const char* extension = s.Archiver == ArchiverKind::Zip ? ".ZIP" : ".ARJ";
  FuzzCheck(s.MasterArchiveName == base + extension,
            "archive name is the list's base and the archiver's extension");

  const std::string& options = s.ArchiverOptions;
  FuzzCheck(options.size() <= 40, "archiver options at most 40");
  FuzzCheck(options.empty() ||
                (options.front() == ' ' && options.back() == ' ') ||
                options.size() == 40,
            "archiver options empty or between blanks (unless cut at 40)");

  FuzzCheck(s.HeaderText.size() <= 70, "header text at most 70");
  FuzzCheck(s.ShowHeaderText || s.HeaderText.empty(),
            "header text only when shown");
  FuzzCheck(!s.UpdateFromCdRom, "the update switch is the command line's");
  // The texts go into listings that are read back line by line (the
  // header, the master list's entries), so none may end a line or the text.
  for (const std::string* text :
       {&s.BoardName, &s.SysopName, &s.SpitfireDir, &s.MasterListName,
        &s.ArchiverOptions, &s.MasterListDescription, &s.HeaderText})
    FuzzCheck(text->find_first_of("\r\n\x1A") == std::string::npos,
              "no text holds a line end or 1Ah");
  for (const AreaFlagList* list :
       {&s.ListLevels, &s.HeaderSkipAreas, &s.MasterSkipAreas})
    FuzzCheck(!list->IsNamed(0) && !list->IsNamed(9999),
              "lists name only 1 to 9998");
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  Outcome first = Read(bytes);
  if (first.status.ok()) {
    CheckSettings(first.settings);
  } else {
    // A configuration on a sound disk fails only with its own error box.
    const Failure& f = first.status.failure();
    FuzzCheck(f.type == Failure::Type::kErrorBox,
              "config faults are error boxes");
    FuzzCheck(f.kind == ErrorKind::ConfigError ||
                  f.kind == ErrorKind::CompressionError,
              "config faults are of the config kinds");
  }

  // Bytes after 1Ah are never read.
  Outcome ended = Read(bytes +
                       "\x1A"
                       "Y 1\r\n" +
                       bytes);
  FuzzCheck(ended.status.ok() == first.status.ok(), "text after 1Ah ignored");
  if (first.status.ok()) {
    FuzzCheck(SameSettings(first.settings, ended.settings),
              "text after 1Ah ignored: same settings");
  } else {
    FuzzCheck(first.status.failure().message == ended.status.failure().message,
              "text after 1Ah ignored: same message");
  }

  // The same bytes as one area list.
  AreaFlagList list;
  if (ParseAreaList(bytes, &list))
    FuzzCheck(!list.IsNamed(0) && !list.IsNamed(9999),
              "a list names 1 to 9998");
  return 0;
}
