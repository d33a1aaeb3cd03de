// The bulletin line notation and its renderer.
//
// Every bulletin family (message-area lists, file-area lists, listing
// headers, the master list's blocks) keeps its lines as tables of strings in
// this notation, so that each line can be held against the board's own
// description of it.  A line is a sequence of items with nothing between
// them in the output:
//
//   "text"            printable text, as it stands
//   `C4 C4×77 ESC[1;37m 20×6`
//                     other bytes: two hex digits each, a run of n equal
//                     bytes as HH×n, ESC followed by the rest of its token
//   {Aw: content}     a field of exactly w bytes; A is L (left), R (right)
//                     or C (centred); content is variables and literal items
//   {Aw/f: content}   the same with fill byte f (one character, or two hex
//                     digits such as CD)
//   {name}            a variable's whole text, neither padded nor cut
//   *(text)*          at the very start: the line is written only when the
//                     optional header text is shown
//
// Field widths count bytes, escape sequences included.  A too-long content
// is cut (L and R keep the front, C the middle), except in a number field.
//
// A number field is a field that holds a variable set as a number.  It is
// padded like any other field while the number has room to spare, but it
// is never cut, and a number never runs into the text before it: when the
// content fills the field or is wider, it is written whole, after one
// blank if the last character on screen before the field is text (neither
// a blank nor a shade, box-drawing or block character of the frame), and
// what follows moves right.  So a frame edge may touch a full number
// field, and a number that follows blanks is not moved.
#ifndef VANTREL_SUPPORT_LINE_TEMPLATE_H_
#define VANTREL_SUPPORT_LINE_TEMPLATE_H_

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The variables of one line: name, text and whether it is a number.
class TemplateValues {
 public:
  // Setting a name again reuses its storage (and its kind is the new one).
  TemplateValues& Set(std::string_view name, std::string_view text);
  // A number's text, for the number fields' rule above.
  TemplateValues& SetNumber(std::string_view name, std::string_view text);
  // Returns nullptr for a name that was never set.
  const std::string* Find(std::string_view name, bool* is_number) const;

 private:
  TemplateValues& Put(std::string_view name, std::string_view text,
                      bool is_number);

  struct Value {
    std::string name;
    std::string text;
    bool is_number;
  };
  std::vector<Value> values_;
};

// The lines of one part (header, row or footer) of one style and file.
using TemplateLines = std::vector<std::string_view>;

// Renders one line (without its line end).  A malformed line or an unset
// variable is a fault in the program's own tables: it is reported on
// standard error and the program aborts, so the table tests catch it.
std::string RenderTemplateLine(std::string_view notation,
                               const TemplateValues& values);

// Renders lines, each ended with CR LF; lines marked *(text)* only when
// `show_text` is true.
std::string RenderTemplateLines(const TemplateLines& lines,
                                const TemplateValues& values,
                                bool show_text = false);

// The names of the variables the lines use, sorted, each once.
std::vector<std::string> TemplateVariableNames(const TemplateLines& lines);

// Renders the same lines again and again and keeps the last result: when
// the values the lines use are the ones of the last call, it is given back
// without rendering anew.  A bulletin row, the same in every list that
// takes the area, is thus rendered once and not once per list.
class TemplateMemo {
 public:
  const std::string& Render(const TemplateLines& lines,
                            const TemplateValues& values,
                            bool show_text = false);
  // Whether the lines of the last call use the variable `name`.
  bool Uses(std::string_view name) const;

 private:
  struct Used {
    bool set = false;
    bool is_number = false;
    std::string text;
  };

  TemplateLines lines_;
  std::vector<std::string> names_;  // the variables the lines use
  std::vector<Used> used_;          // their values at the last rendering
  std::string rendered_;
  bool show_text_ = false;
  bool valid_ = false;
};

// Empty when the line is well formed, otherwise what is wrong with it.
std::string CheckTemplateLine(std::string_view notation);

// True for a line marked *(text)*.
bool IsTextOnlyLine(std::string_view notation);

// A rendered line as the screen shows it: the escape sequences (ESC "["
// parameters and one final letter) removed.
std::string ScreenText(std::string_view rendered);

// Screen columns a rendered line takes: its bytes less the escape sequences
// (ESC "[" parameters and one final letter).
int ScreenColumns(std::string_view rendered);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_LINE_TEMPLATE_H_
