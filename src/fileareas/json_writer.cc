/*
 * Builds a document by appending to the caller's string, with a stack holding one entry per open
 * bracket to settle commas and indentation. Keys, values and opening brackets first pass through
 * StartElement, which writes whatever parts them from the element before; Close does the same for
 * closing brackets. Nesting is not checked, so the caller must pair each Begin with its End.
 */
#include "fileareas/json_writer.h"

namespace vantrel {

namespace {

constexpr int kIndent = 2;

}  // namespace

void JsonWriter::StartElement() {
  // Behind a key the value follows the colon directly; the comma and indentation were written
  // before the key.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_->push_back(',');
  level.empty = false;
  if (line_break_) {
    out_->push_back('\n');
    line_break_ = false;
  }
  if (layout_ == Layout::kIndented) {
    out_->push_back('\n');
    out_->append(kIndent * levels_.size(), ' ');
  }
}

void JsonWriter::Close(char bracket) {
  const Level level = levels_.back();
  // Popped before indenting, so the bracket lines up with its opener: closing the second level
  // indents by 2, not 4.
  levels_.pop_back();
  if (line_break_) {
    out_->push_back('\n');
    line_break_ = false;
  }
  if (layout_ == Layout::kIndented && !level.empty) {
    out_->push_back('\n');
    out_->append(kIndent * levels_.size(), ' ');
  }
  out_->push_back(bracket);
}

void JsonWriter::BeginObject() {
  StartElement();
  out_->push_back('{');
  // Pushed after StartElement, which must count the object as an element of its parent.
  levels_.emplace_back();
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray() {
  StartElement();
  out_->push_back('[');
  levels_.emplace_back();
}

void JsonWriter::EndArray() { Close(']'); }

bool JsonWriter::AppendPlainString(std::string_view text) {
  // Bytes above 0x7e fail whether char is signed (negative, so below 0x20) or not. Nothing is
  // appended before the whole text passes, so the caller can still fall back to AppendDumped.
  for (char c : text)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  out_->push_back('"');
  out_->append(text);
  out_->push_back('"');
  return true;
}

void JsonWriter::Key(std::string_view key) {
  StartElement();
  if (!AppendPlainString(key)) AppendDumped(nlohmann::json(std::string(key)));
  out_->append(layout_ == Layout::kIndented ? ": " : ":");
  after_key_ = true;
}

void JsonWriter::Value(const nlohmann::json& value) {
  StartElement();
  AppendDumped(value);
}

void JsonWriter::String(std::string_view utf8) {
  StartElement();
  if (!AppendPlainString(utf8)) AppendDumped(nlohmann::json(std::string(utf8)));
}

void JsonWriter::Number(int64_t number) {
  StartElement();
  out_->append(std::to_string(number));
}

void JsonWriter::Null() {
  StartElement();
  out_->append("null");
}

void JsonWriter::Raw(std::string_view json) {
  StartElement();
  out_->append(json);
}

void JsonWriter::AppendDumped(const nlohmann::json& value) {
  const bool indented = layout_ == Layout::kIndented;
  const std::string dumped =
      value.dump(indented ? kIndent : -1, ' ', false,
                 nlohmann::json::error_handler_t::replace);
  if (!indented || !value.is_structured()) {
    out_->append(dumped);
    return;
  }
  // The library lays the value out as a document of its own; here it
  // stands as deep as the writer is.  A line break in it is always the
  // layout's: one in a string is written as \n.
  const size_t depth = kIndent * levels_.size();
  for (char c : dumped) {
    out_->push_back(c);
    if (c == '\n') out_->append(depth, ' ');
  }
}

}  // namespace vantrel
