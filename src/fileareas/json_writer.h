// The one writer of the program's JSON documents: the web outputs' document
// (--json) and the board report's (--report=json).  A document is written
// piece by piece into a string that the caller may hand on and empty
// between any two calls, so that a document of millions of entries is never
// held whole.  Values are serialised by the JSON library (nlohmann-json)
// through its public dump(); the writer adds only the brackets, commas and
// keys around them, and the layout.  Two kinds of value it writes as the
// library would without asking it, since a document may hold millions:
// an integer, and a string of printable ASCII with no quote or backslash,
// which the library writes unchanged between quotes.  The tests hold both
// to the library's bytes.
// The documents themselves are described in docs/vantrel-json.md.
#ifndef VANTREL_FILEAREAS_JSON_WRITER_H_
#define VANTREL_FILEAREAS_JSON_WRITER_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class JsonWriter {
 public:
  enum class Layout {
    // No blank anywhere; a line break only where LineBreak asks for one.
    kCompact,
    // As the library's dump(2) lays a document out: every member and
    // element on a line of its own, two blanks deeper for each level, an
    // empty object or array as {} or [].
    kIndented,
  };

  JsonWriter(std::string* out, Layout layout) : out_(out), layout_(layout) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // An object's next member: its key, then its value.
  void Key(std::string_view key);
  // A whole value: a string, a number, null, or a small object or array
  // made with the library (its members in the library's order, by key).
  // Text is UTF-8; a byte that is not is written as U+FFFD.
  void Value(const nlohmann::json& value);
  void String(std::string_view utf8);
  void Number(int64_t number);
  void Null();
  // A value another writer of the compact layout wrote whole, from its
  // beginning: the same bytes as writing it here.  (The indented layout
  // would need it indented as deep as here.)
  void Raw(std::string_view json);
  // A line break before what comes next, behind the comma that parts it
  // from what came before (or before the closing bracket).  For the
  // compact layout, which has none of its own.
  void LineBreak() { line_break_ = true; }
  // The line end behind the document.
  void EndDocument() { out_->push_back('\n'); }

 private:
  // What stands before a member or an element: the comma, a line break,
  // the indentation.
  void StartElement();
  void Close(char bracket);
  void AppendDumped(const nlohmann::json& value);
  // Appends `text` quoted when it needs no escape; false when it does.
  bool AppendPlainString(std::string_view text);

  struct Level {
    bool empty = true;  // nothing written in it yet
  };

  std::string* out_;
  Layout layout_;
  std::vector<Level> levels_;
  bool after_key_ = false;  // the next value is a member's
  bool line_break_ = false;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_JSON_WRITER_H_
