#include "core/settings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/run_context.h"
#include "core/status_screen.h"
#include "files/disk_interface.h"
#include "files/name_index.h"
#include "support/format.h"

namespace vantrel {

std::string LevelText(int level) {
  return level == kLevelZeroList ? std::string("0") : std::to_string(level);
}

namespace {

constexpr int kConfigLineCount = 16;
// Of each line only this many characters are read; the rest of the physical
// line is skipped.
constexpr size_t kLineLimit = 255;

using ConfigLines = std::array<std::string, kConfigLineCount>;

// Splits the configuration's bytes into its first 16 lines.  A line ends at
// CR LF, and also at a CR or an LF on its own (files edited on other
// systems); 1Ah ends the text.  Each line keeps its first 255 characters.
// Lines that never come stay empty.
class ConfigLineSplitter {
 public:
  explicit ConfigLineSplitter(ConfigLines* lines) : lines_(lines) {}

  // Takes the next bytes of the file; false once nothing more is wanted
  // (16 lines complete, or 1Ah seen).
  bool Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (done_) return false;
      if (after_cr_) {
        after_cr_ = false;
        if (c == '\n') continue;  // the LF of a CR LF
      }
      if (c == '\x1A') {
        done_ = true;
      } else if (c == '\r' || c == '\n') {
        after_cr_ = c == '\r';
        if (++line_ == kConfigLineCount) done_ = true;
      } else {
        std::string& line = (*lines_)[static_cast<size_t>(line_)];
        if (line.size() < kLineLimit) line.push_back(c);
      }
    }
    return !done_;
  }

 private:
  ConfigLines* lines_;
  int line_ = 0;
  bool after_cr_ = false;
  bool done_ = false;
};

Status ReadConfigLines(DiskInterface& disk, const std::string& path,
                       ConfigLines* lines) {
  int open_error = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading(path, &open_error);
  if (!file)
    return Status::Fatal(ErrorKind::ConfigError, "Config File Not Found...");
  ConfigLineSplitter splitter(lines);
  char buffer[4096];
  for (;;) {
    size_t got = 0;
    if (int err = file->Read(buffer, sizeof(buffer), &got))
      return Status::IoError(err, "reading", path);
    if (got == 0 || !splitter.Feed(std::string_view(buffer, got))) break;
  }
  if (file->Close() != 0)
    return Status::Fatal(ErrorKind::ConfigError, "Error Closing Config File");
  return Status();
}

// The value of a line: its text before the first ';'.  A line that was cut
// at 255 characters without a ';' has lost its end, so its value is empty.
std::string LineValue(const std::string& line) {
  size_t semicolon = line.find(';');
  if (semicolon != std::string::npos) return line.substr(0, semicolon);
  return line.size() >= kLineLimit ? std::string() : line;
}

std::string Trimmed(const std::string& line) {
  return StripChar('B', ' ', LineValue(line));
}

std::string WithoutBlanks(const std::string& line) {
  return StripChar('A', ' ', LineValue(line));
}

// The letter test: the first character is the letter, in either case.
bool StartsWithLetter(std::string_view value, char letter) {
  return !value.empty() && AsciiUpperCase(value[0]) == letter;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiUpperCase(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number rule: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after them.  Every number in the
// file ends up in a 16-bit (or narrower) setting, so a number outside the
// signed 16-bit range is refused here rather than silently wrapped: the
// line it stands on then reports its own error.
bool ReadNumber(std::string_view text, int* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  long magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    // Stop growing once clearly out of range; the digits are still checked.
    if (magnitude <= 32768) magnitude = magnitude * base + digit;
  }
  long signed_value = negative ? -magnitude : magnitude;
  if (signed_value < -32768 || signed_value > 32767) return false;
  *value = static_cast<int>(signed_value);
  return true;
}

// The number that follows the first blank of a trimmed value, as lines 6,
// 9, 10 and 11 carry it.
bool NumberAfterBlank(const std::string& value, int* number) {
  size_t blank = value.find(' ');
  if (blank == std::string::npos) return false;
  return ReadNumber(std::string_view(value).substr(blank + 1), number);
}

uint8_t LowByte(int number) { return static_cast<uint8_t>(number & 0xFF); }

// An area list number: the number rule, and not negative, since the lists
// have no entries below 1 and a minus sign there is a typing error.
bool ReadListNumber(std::string_view text, int* value) {
  return ReadNumber(text, value) && *value >= 0;
}

bool ParseListToken(std::string_view token, AreaFlagList* list) {
  if (token.empty()) return false;  // two blanks in a row
  size_t dots = token.find("..");
  if (dots == std::string_view::npos) {
    int n = 0;
    if (!ReadListNumber(token, &n)) return false;
    if (n >= 1 && n <= kHighestListNumber) list->Name(n);
    return true;
  }
  int first = 0;
  int last = 0;
  if (!ReadListNumber(token.substr(0, dots), &first) ||
      !ReadListNumber(token.substr(dots + 2), &last))
    return false;
  if (first > last || last > kHighestListNumber) return false;
  for (int n = std::max(first, 1); n <= last; ++n) list->Name(n);
  return true;
}

Status LineError(const char* message) {
  return Status::Fatal(ErrorKind::ConfigError, message);
}

// Lines 6, 10 and 11: a letter, a blank and a number, the number required
// whatever the letter.
bool ReadSwitchAndNumber(const std::string& line, bool* on, int* number) {
  std::string value = Trimmed(line);
  *on = StartsWithLetter(value, 'Y');
  return NumberAfterBlank(value, number);
}

}  // namespace

bool ParseAreaList(const std::string& text, AreaFlagList* list) {
  list->Clear();
  if (text.empty()) return true;
  std::string_view rest(text);
  for (;;) {
    size_t blank = rest.find(' ');
    if (!ParseListToken(rest.substr(0, blank), list)) return false;
    if (blank == std::string_view::npos) return true;
    rest.remove_prefix(blank + 1);
  }
}

Status ReadSettings(RunContext& ctx, const std::string& config_path) {
  // The update switch comes from the command line and survives; everything
  // else starts empty, so the first status screen shows no names.
  Settings s;
  s.UpdateFromCdRom = ctx.settings().UpdateFromCdRom;
  ctx.mutable_settings() = s;
  ShowStatusScreen(ctx);

  // The file is read and closed before any value is checked.
  ConfigLines lines;
  VANTREL_RETURN_IF_FAILED(ReadConfigLines(ctx.disk, config_path, &lines));
  auto line = [&lines](int number) -> const std::string& {
    return lines[static_cast<size_t>(number - 1)];
  };

  // The checks run in this fixed order; the first one that fails is the
  // one reported.
  if (!ParseAreaList(Trimmed(line(13)), &s.ListLevels) ||
      !ParseAreaList(Trimmed(line(14)), &s.HeaderSkipAreas) ||
      !ParseAreaList(Trimmed(line(15)), &s.MasterSkipAreas))
    return LineError("Error in lines 13, 14, or 15");

  s.BoardName = Trimmed(line(1)).substr(0, 40);
  s.SysopName = Trimmed(line(2)).substr(0, 40);

  std::string verify = Trimmed(line(3));
  s.VerifyFiles = StartsWithLetter(verify, 'Y');
  size_t verify_blank = verify.find(' ');
  s.DropMissingFiles =
      s.VerifyFiles && verify_blank != std::string::npos &&
      StartsWithLetter(std::string_view(verify).substr(verify_blank + 1), 'Y');

  s.SpitfireDir = WithoutBlanks(line(4));
  if (s.SpitfireDir.empty() || s.SpitfireDir.back() != '\\')
    s.SpitfireDir.push_back('\\');

  s.MasterListDescription = Trimmed(line(12));

  // Line 5 is looked at only through its very first character as read, so
  // a leading blank means no.
  s.ProcessCdRomAreas = StartsWithLetter(line(5), 'Y');

  int number = 0;
  if (!ReadSwitchAndNumber(line(6), &s.MakeMasterList, &number))
    return LineError("Error in line 6");
  s.MasterListArea = static_cast<int16_t>(number);
  if (!ReadSwitchAndNumber(line(10), &s.MakeMessageLists, &number))
    return LineError("Error in line 10");
  s.MessageListStyle = LowByte(number);
  if (!ReadSwitchAndNumber(line(11), &s.MakeFileLists, &number))
    return LineError("Error in line 11");
  s.FileListStyle = LowByte(number);

  std::string header_text = Trimmed(line(16));
  if (header_text.empty()) return LineError("Error in Line 16");
  s.ShowHeaderText = StartsWithLetter(header_text, 'Y');
  if (s.ShowHeaderText) {
    size_t blank = header_text.find(' ');
    if (blank == std::string::npos) return LineError("Error in Line 16");
    // Further blanks after the first one belong to the text.
    s.HeaderText = header_text.substr(blank + 1, 70);
  }

  std::string list_name = AsciiUpperCaseText(WithoutBlanks(line(7)));

  std::string archiver = Trimmed(line(8));
  size_t archiver_blank = archiver.find(' ');
  if (archiver_blank != std::string::npos)
    s.ArchiverOptions = (archiver.substr(archiver_blank) + " ").substr(0, 40);

  size_t point = list_name.find('.');
  std::string base;
  if (point != std::string::npos && point > 0) {
    base = list_name.substr(0, std::min<size_t>(point, 8));
    s.MasterListName = base + list_name.substr(point, 4);
  } else if (point == std::string::npos && !list_name.empty()) {
    base = list_name.substr(0, 8);
    s.MasterListName = base;
  } else {
    return LineError("Error in Line 7");
  }

  if (StartsWithLetter(archiver, 'Z')) {
    s.Archiver = ArchiverKind::Zip;
    s.MasterArchiveName = base + ".ZIP";
  } else if (StartsWithLetter(archiver, 'A')) {
    s.Archiver = ArchiverKind::Arj;
    s.MasterArchiveName = base + ".ARJ";
  } else {
    return Status::Fatal(ErrorKind::CompressionError,
                         "Error in Config Line 8" + archiver);
  }
  s.ArchiverLetter = archiver[0];

  // A master list named like its own archive, or like the listing of the
  // area it is entered in or that listing's backup, would be written over
  // that file every night.
  if (SameNameIgnoringCase(s.MasterListName, s.MasterArchiveName) ||
      SameNameIgnoringCase(s.MasterListName, "SFFILES.BBS") ||
      SameNameIgnoringCase(s.MasterListName, "SFFILES.BAK"))
    return LineError("Error in Line 7");

  std::string headers = Trimmed(line(9));
  if (StartsWithLetter(headers, 'Y')) {
    if (!NumberAfterBlank(headers, &number))
      return LineError("Error in Line 9");
    s.WriteHeaders = true;
    s.HeaderStyle = LowByte(number);
  } else if (!StartsWithLetter(headers, 'N')) {
    return LineError("Error in Line 9");  // empty, or neither Y nor N
  }

  ctx.mutable_settings() = s;
  ShowStatusScreen(ctx);
  return Status();
}

}  // namespace vantrel
