// The run's configuration: the 16 lines of the configuration file, read and
// checked by ReadSettings, plus the update switch from the command line.
#ifndef VANTREL_CORE_SETTINGS_H_
#define VANTREL_CORE_SETTINGS_H_

#include <bitset>
#include <cstdint>
#include <string>

#include "support/status.h"

namespace vantrel {

class DiskInterface;
class Screen;
struct RunContext;

// The highest number an area list can name; 9999 and above name nothing.
constexpr int kHighestListNumber = 9998;

// For each number from 1 to kHighestListNumber: was it named in the list's
// line (ParseAreaList)?  Any other number is never named.
class AreaFlagList {
 public:
  bool IsNamed(int number) const {
    return number >= 1 && number <= kHighestListNumber &&
           flags_[static_cast<size_t>(number)];
  }
  void Name(int number) {
    if (number >= 1 && number <= kHighestListNumber)
      flags_[static_cast<size_t>(number)] = true;
  }
  void Clear() { flags_.reset(); }

 private:
  std::bitset<kHighestListNumber + 1> flags_;
};

enum class ArchiverKind { Zip, Arj };

// The configuration: its fields keep the names the board's documentation
// gives its lines, so the naming check of .clang-tidy leaves them alone.
// NOLINTBEGIN(readability-identifier-naming)
struct Settings {
  std::string BoardName;                      // line 1, at most 40
  std::string SysopName;                      // line 2, at most 40
  bool VerifyFiles = false;                   // line 3
  bool DropMissingFiles = false;              // line 3
  std::string SpitfireDir;                    // line 4, ends with a backslash
  bool ProcessCdRomAreas = false;             // line 5
  bool MakeMasterList = false;                // line 6
  int16_t MasterListArea = 0;                 // line 6
  std::string MasterListName;                 // line 7, at most 12
  std::string MasterArchiveName;              // lines 7 and 8
  ArchiverKind Archiver = ArchiverKind::Zip;  // line 8
  char ArchiverLetter = 'Z';          // line 8's first character as written
  std::string ArchiverOptions;        // line 8, empty or " ... "
  bool WriteHeaders = false;          // line 9
  uint8_t HeaderStyle = 0;            // line 9
  bool MakeMessageLists = false;      // line 10
  uint8_t MessageListStyle = 0;       // line 10
  bool MakeFileLists = false;         // line 11
  uint8_t FileListStyle = 0;          // line 11
  std::string MasterListDescription;  // line 12
  AreaFlagList ListLevels;            // line 13
  AreaFlagList HeaderSkipAreas;       // line 14
  AreaFlagList MasterSkipAreas;       // line 15
  bool ShowHeaderText = false;        // line 16
  std::string HeaderText;             // line 16, at most 70
  bool UpdateFromCdRom = false;       // command line
};
// NOLINTEND(readability-identifier-naming)

// The style a style byte selects in a family of style_count styles: 1 to
// style_count - 1 themselves, style_count to 127 the family's last style, and
// 0 or any byte that reads as negative (128 to 255) no style (0).  Each
// family passes its own count, so a style added to one family leaves what
// the other two select unchanged.
inline int SelectedStyle(uint8_t style_byte, int style_count) {
  int8_t signed_style = static_cast<int8_t>(style_byte);
  if (signed_style <= 0) return 0;
  return signed_style >= style_count ? style_count : signed_style;
}

// Bulletin levels run from 1 to 1000; level 1000 is the list for security
// level 0 and is written "0" in file names and headers.
constexpr int kLevelZeroList = 1000;
// The last list of an ordinary security level, the one before kLevelZeroList.
constexpr int kLastSecurityList = 999;
std::string LevelText(int level);

// Fills an area number list from the trimmed text of line 13, 14 or 15.
// Returns false for a malformed list.
bool ParseAreaList(const std::string& text, AreaFlagList* list);

// Reads and checks the configuration file named on the command line into
// ctx.settings(), drawing the status screen before and after.  Every fault
// ends the run with its own fatal message.
Status ReadSettings(RunContext& ctx, const std::string& config_path);

}  // namespace vantrel

#endif  // VANTREL_CORE_SETTINGS_H_
