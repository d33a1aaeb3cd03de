/*
 * Sends error text into held_ or straight to out_, as holding_ tells. Buffer passes what stream_
 * receives to Add; the first Release empties held_ and ends the holding for good.
 */
#include "host/held_lines.h"

namespace vantrel {

HeldLines::HeldLines(std::ostream& out) : out_(out) {}

HeldLines::Buffer::int_type HeldLines::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  owner_.Add(&ch, 1);
  return c;
}

std::streamsize HeldLines::Buffer::xsputn(const char* s, std::streamsize n) {
  owner_.Add(s, static_cast<size_t>(n));
  return n;
}

int HeldLines::Buffer::sync() {
  if (!owner_.holding_) owner_.out_.flush();
  return 0;
}

void HeldLines::Add(const char* s, size_t n) {
  if (!holding_) {
    out_.write(s, static_cast<std::streamsize>(n));
    return;
  }
  // Text joins the last entry unless that is a shown line, which stays an entry of its own so that
  // Release can leave it out.
  if (held_.empty() || held_.back().shown) held_.push_back({"", false});
  held_.back().text.append(s, n);
}

void HeldLines::KeepShownLine(const std::string& line) {
  if (!holding_) return;
  held_.push_back({line, true});
}

void HeldLines::ReleaseWithShownLines() { Release(true); }

void HeldLines::ReleaseAtEnd() { Release(false); }

void HeldLines::Release(bool with_shown) {
  if (!holding_) return;
  holding_ = false;
  for (const Held& h : held_)
    if (!h.shown || with_shown) out_ << h.text;
  held_.clear();
  out_.flush();
}

}  // namespace vantrel
