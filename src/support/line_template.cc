/*
 * Turns a line of template notation into output bytes, taking values from a TemplateValues.
 * LineParser walks the notation once, appending literals, byte groups and padded fields; given no
 * values, the same walk serves as a syntax check and gathers variable names. The first error stops
 * the walk: CheckTemplateLine returns it as text, while RenderTemplateLine aborts the program, so
 * notation should be checked and its variables set before rendering. TemplateMemo sits on top and
 * reuses its last rendering until the lines, the values they use or show_text change.
 */
#include "support/line_template.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/format.h"

namespace vantrel {

TemplateValues& TemplateValues::Set(std::string_view name,
                                    std::string_view text) {
  return Put(name, text, /*is_number=*/false);
}

TemplateValues& TemplateValues::SetNumber(std::string_view name,
                                          std::string_view text) {
  return Put(name, text, /*is_number=*/true);
}

TemplateValues& TemplateValues::Put(std::string_view name,
                                    std::string_view text, bool is_number) {
  // A name is held once: setting it again replaces both the text and the number mark, so a later
  // Set turns a number back into plain text.
  for (Value& v : values_) {
    if (v.name == name) {
      v.text.assign(text);
      v.is_number = is_number;
      return *this;
    }
  }
  values_.push_back(Value{std::string(name), std::string(text), is_number});
  return *this;
}

// The pointer goes into values_, so use it before the next Set or SetNumber, which may change or
// move the text. is_number is left untouched when the name is missing.
const std::string* TemplateValues::Find(std::string_view name,
                                        bool* is_number) const {
  for (const Value& v : values_) {
    if (v.name == name) {
      if (is_number) *is_number = v.is_number;
      return &v.text;
    }
  }
  return nullptr;
}

namespace {

constexpr std::string_view kTextMarker = "*(text)*";
constexpr std::string_view kTimes = "\xC3\x97";  // "×" in UTF-8

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Whether a number written right after `line` would run into text: the
// last character on screen is neither a blank nor one of the code page's
// shade, box-drawing and block characters (B0h to DFh) that frames are
// drawn with.  Nothing on screen yet counts as no text.
bool EndsInText(std::string_view line) {
  // Escape sequences are taken out first, so that the final letter of ESC[0m is not mistaken for
  // text.
  const std::string screen = ScreenText(line);
  if (screen.empty()) return false;
  // Without the unsigned cast, the shade bytes would compare as negative where char is signed.
  const unsigned char last = static_cast<unsigned char>(screen.back());
  return last != ' ' && !(last >= 0xB0 && last <= 0xDF);
}

// Walks one line.  With `values` null it only checks the notation (and
// gathers the variables' names into `names` when that is set).
class LineParser {
 public:
  LineParser(std::string_view line, const TemplateValues* values,
             std::vector<std::string>* names = nullptr)
      : s_(line), values_(values), names_(names) {}

  bool Run(std::string* out) {
    if (s_.substr(0, kTextMarker.size()) == kTextMarker)
      pos_ = kTextMarker.size();
    // Blanks between items only space out the notation; blanks meant for the output go inside a
    // literal or come from a field's fill.
    while (SkipBlanks(), pos_ < s_.size()) {
      if (s_[pos_] == '{') {
        if (!Field(out)) return false;
      } else if (!Item(out, /*in_field=*/false)) {
        return false;
      }
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  bool Fail(const std::string& why) {
    error_ = why + " at offset " + std::to_string(pos_);
    return false;
  }

  // A literal, a backtick group, or (inside a field) a variable name.
  bool Item(std::string* out, bool in_field, bool* is_number = nullptr) {
    char c = s_[pos_];
    if (c == '"') {
      size_t end = s_.find('"', pos_ + 1);
      if (end == std::string_view::npos) return Fail("unclosed literal");
      // A literal has no escape for its own delimiter, so a double quote has to be written as the
      // byte token 22 in backticks.
      out->append(s_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return true;
    }
    if (c == '`') {
      size_t end = s_.find('`', pos_ + 1);
      if (end == std::string_view::npos) return Fail("unclosed byte group");
      std::string_view group = s_.substr(pos_ + 1, end - pos_ - 1);
      if (!ByteGroup(group, out)) return false;
      pos_ = end + 1;
      return true;
    }
    if (in_field && IsNameChar(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
      return Variable(s_.substr(start, pos_ - start), out, is_number);
    }
    return Fail(std::string("unexpected character '") + c + "'");
  }

  bool Variable(std::string_view name, std::string* out, bool* is_number) {
    // When checking, the name is noted and nothing is appended, so an unset variable goes
    // unnoticed in this mode.
    if (!values_) {
      if (names_) names_->emplace_back(name);
      return true;
    }
    bool number = false;
    const std::string* text = values_->Find(name, &number);
    if (!text) return Fail("unset variable " + std::string(name));
    out->append(*text);
    // Set here but not cleared: a single number among a field's items makes the whole field count
    // as a number.
    if (number && is_number) *is_number = true;
    return true;
  }

  bool ByteGroup(std::string_view group, std::string* out) {
    size_t i = 0;
    while (i < group.size()) {
      if (group[i] == ' ') {
        ++i;
        continue;
      }
      size_t end = group.find(' ', i);
      if (end == std::string_view::npos) end = group.size();
      if (!ByteToken(group.substr(i, end - i), out)) return false;
      i = end;
    }
    return true;
  }

  bool ByteToken(std::string_view token, std::string* out) {
    // ESC takes the rest of the token as it stands: ESC[0m gives the byte 1Bh and then [0m.
    if (token.substr(0, 3) == "ESC") {
      out->push_back('\x1B');
      out->append(token.substr(3));
      return true;
    }
    if (token.size() < 2 || HexValue(token[0]) < 0 || HexValue(token[1]) < 0)
      return Fail("bad byte token " + std::string(token));
    char byte = static_cast<char>(HexValue(token[0]) * 16 + HexValue(token[1]));
    std::string_view rest = token.substr(2);
    if (rest.empty()) {
      out->push_back(byte);
      return true;
    }
    // C4×3 gives three bytes C4h; the sign is two bytes in UTF-8, so it is compared and removed as
    // a unit.
    if (rest.substr(0, kTimes.size()) != kTimes)
      return Fail("bad byte token " + std::string(token));
    rest.remove_prefix(kTimes.size());
    int count = 0;
    for (char d : rest) {
      if (d < '0' || d > '9') return Fail("bad run " + std::string(token));
      count = count * 10 + (d - '0');
    }
    if (rest.empty() || count <= 0)
      return Fail("bad run " + std::string(token));
    out->append(static_cast<size_t>(count), byte);
    return true;
  }

  bool Field(std::string* out) {
    ++pos_;  // '{'
    size_t start = pos_;
    // {name}: a whole variable.
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    // A capital followed by a digit reads as alignment and width: {L5} is not taken for a variable
    // but goes on below and fails for want of a colon. Such a name still works inside a field.
    if (pos_ < s_.size() && s_[pos_] == '}' && pos_ > start &&
        !(s_[start] >= 'A' && s_[start] <= 'Z' && pos_ - start > 1 &&
          s_[start + 1] >= '0' && s_[start + 1] <= '9')) {
      std::string_view name = s_.substr(start, pos_ - start);
      ++pos_;
      return Variable(name, out, nullptr);
    }
    pos_ = start;
    if (pos_ >= s_.size()) return Fail("unclosed field");
    char align = s_[pos_++];
    if (align != 'L' && align != 'R' && align != 'C')
      return Fail("bad field alignment");
    int width = 0;
    size_t digits = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      width = width * 10 + (s_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0 || width > 255) return Fail("bad field width");
    char fill = ' ';
    if (pos_ < s_.size() && s_[pos_] == '/') {
      ++pos_;
      // Two hex digits and a colon are tried first: /C4: fills with byte C4h, /-: with a hyphen.
      // Both ways leave pos_ on the colon, which is tested next.
      if (pos_ + 2 < s_.size() && HexValue(s_[pos_]) >= 0 &&
          HexValue(s_[pos_ + 1]) >= 0 && s_[pos_ + 2] == ':') {
        fill =
            static_cast<char>(HexValue(s_[pos_]) * 16 + HexValue(s_[pos_ + 1]));
        pos_ += 2;
      } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == ':') {
        fill = s_[pos_++];
      } else {
        return Fail("bad field fill");
      }
    }
    if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("field without ':'");
    ++pos_;
    std::string content;
    bool is_number = false;
    while (SkipBlanks(), pos_ < s_.size() && s_[pos_] != '}') {
      if (!Item(&content, /*in_field=*/true, &is_number)) return false;
    }
    if (pos_ >= s_.size()) return Fail("unclosed field");
    ++pos_;  // '}'
    // Numbers are not cut to the width, as the justifying calls would do. With width 4, 1234 after
    // Size comes out as Size 1234, one column wider than planned; after a blank or a frame
    // character no blank is added.
    if (is_number && content.size() >= static_cast<size_t>(width)) {
      // No fill is left to part the number from what stands before it.
      if (EndsInText(*out)) out->push_back(' ');
      out->append(content);
    } else if (align == 'L') {
      out->append(LeftJustify(content, width, fill));
    } else if (align == 'R') {
      out->append(RightJustify(content, width, fill));
    } else {
      out->append(CentreText(content, width, fill));
    }
    return true;
  }

  std::string_view s_;
  const TemplateValues* values_;
  std::vector<std::string>* names_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::string RenderTemplateLine(std::string_view notation,
                               const TemplateValues& values) {
  std::string out;
  LineParser parser(notation, &values);
  if (!parser.Run(&out)) {
    std::fprintf(stderr,
                 "vantrel: internal error in line template \"%.*s\": %s\n",
                 static_cast<int>(notation.size()), notation.data(),
                 parser.error().c_str());
    std::abort();
  }
  return out;
}

std::string RenderTemplateLines(const TemplateLines& lines,
                                const TemplateValues& values, bool show_text) {
  std::string out;
  for (std::string_view line : lines) {
    // Skipped lines leave no empty line behind and are not parsed here, so variables used only
    // there may stay unset.
    if (IsTextOnlyLine(line) && !show_text) continue;
    out += RenderTemplateLine(line, values);
    out += "\r\n";
  }
  return out;
}

std::string CheckTemplateLine(std::string_view notation) {
  std::string out;
  LineParser parser(notation, nullptr);
  if (parser.Run(&out)) return std::string();
  return parser.error();
}

std::vector<std::string> TemplateVariableNames(const TemplateLines& lines) {
  std::vector<std::string> names;
  for (std::string_view line : lines) {
    std::string out;
    // The output is thrown away; a faulty line adds just the names met before its error.
    LineParser(line, nullptr, &names).Run(&out);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

namespace {

// Lines are mostly the same table entries again: equal addresses answer
// at once, and only other addresses need their bytes compared.
bool SameLines(const TemplateLines& a, const TemplateLines& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].data() == b[i].data() && a[i].size() == b[i].size()) continue;
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Returns a reference to rendered_, which a later call can overwrite; a caller that needs the text
// longer must copy it.
const std::string& TemplateMemo::Render(const TemplateLines& lines,
                                        const TemplateValues& values,
                                        bool show_text) {
  bool same = valid_ && show_text == show_text_ && SameLines(lines, lines_);
  // When only show_text changed, the names stay valid and are kept.
  if (!same && !(valid_ && SameLines(lines, lines_))) {
    lines_ = lines;
    names_ = TemplateVariableNames(lines);
    used_.assign(names_.size(), Used());
  }
  // The values the lines use, compared with those of the last rendering.
  for (size_t i = 0; i < names_.size(); ++i) {
    bool is_number = false;
    const std::string* text = values.Find(names_[i], &is_number);
    Used& last = used_[i];
    const bool set = text != nullptr;
    // After the first difference the loop goes on without comparing and stores each remaining
    // value, so that used_ matches the coming rendering in full. Stopping early would leave old
    // values to be compared next time.
    if (same && last.set == set && last.is_number == is_number &&
        (!set || last.text == *text))
      continue;
    same = false;
    last.set = set;
    last.is_number = is_number;
    if (set) last.text = *text;
  }
  if (!same) {
    rendered_ = RenderTemplateLines(lines, values, show_text);
    show_text_ = show_text;
    valid_ = true;
  }
  return rendered_;
}

bool TemplateMemo::Uses(std::string_view name) const {
  // names_ comes from the lines last given to Render, text-only lines included, even if those were
  // not shown.
  for (const std::string& used : names_)
    if (used == name) return true;
  return false;
}

bool IsTextOnlyLine(std::string_view notation) {
  return notation.substr(0, kTextMarker.size()) == kTextMarker;
}

std::string ScreenText(std::string_view rendered) {
  std::string out;
  for (size_t i = 0; i < rendered.size(); ++i) {
    if (rendered[i] == '\x1B' && i + 1 < rendered.size() &&
        rendered[i + 1] == '[') {
      // ESC[1;31mHi becomes Hi: the scan runs to the first letter, here m. A sequence cut off by
      // the end of the text is swallowed, while an ESC without the bracket stays.
      i += 2;
      while (i < rendered.size() &&
             !((rendered[i] >= 'A' && rendered[i] <= 'Z') ||
               (rendered[i] >= 'a' && rendered[i] <= 'z')))
        ++i;
      continue;  // the final letter is skipped by the loop's ++i
    }
    out.push_back(rendered[i]);
  }
  return out;
}

int ScreenColumns(std::string_view rendered) {
  return static_cast<int>(ScreenText(rendered).size());
}

}  // namespace vantrel
