#include "files/name_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/cp437.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

// a to z, and the CP437 letters whose capital the code page has:
// ü 81h/9Ah, é 82h/90h, ä 84h/8Eh, å 86h/8Fh, ç 87h/80h, æ 91h/92h,
// ö 94h/99h, ñ A4h/A5h.  Letters such as â have no capital and stay.
constexpr std::array<unsigned char, 256> kUpper = [] {
  std::array<unsigned char, 256> upper{};
  for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c)
    upper[c] = static_cast<unsigned char>(c - 0x20);
  constexpr unsigned char kPairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& pair : kPairs) upper[pair[0]] = pair[1];
  return upper;
}();

unsigned char Upper(char c) { return kUpper[static_cast<unsigned char>(c)]; }

bool InCapitals(std::string_view name) {
  for (char c : name)
    if (Upper(c) != static_cast<unsigned char>(c)) return false;
  return true;
}

// Of two host names that stand for the same DOS name (`dos_a` and `dos_b`
// the CP437 names they stand for), whether `a` is the one to give.
bool Preferred(std::string_view dos_a, std::string_view host_a,
               std::string_view dos_b, std::string_view host_b) {
  const bool capitals_a = InCapitals(dos_a);
  if (capitals_a != InCapitals(dos_b)) return capitals_a;
  return host_a < host_b;  // byte order: char_traits compare unsigned
}

// The characters of CP437 from 80h up, by their Unicode code point.
struct Cp437Char {
  uint32_t code_point;
  unsigned char byte;
};

// Decodes one UTF-8 character of two or three bytes at s[*at]; 0 for any
// other (ASCII is not asked for, and four-byte forms hold no CP437
// character).
uint32_t DecodeUtf8(std::string_view s, size_t* at) {
  uint32_t code = 0;
  const size_t n = Utf8SequenceAt(s, *at, &code);
  if (n < 2 || n > 3) return 0;
  *at += n;
  return code;
}

const std::array<Cp437Char, 128>& Cp437ByCodePoint() {
  static const std::array<Cp437Char, 128> table = [] {
    std::array<Cp437Char, 128> chars{};
    for (int b = 0x80; b <= 0xFF; ++b) {
      const std::string_view utf8 = Cp437ToUtf8(static_cast<unsigned char>(b));
      size_t at = 0;
      chars[b - 0x80] = {DecodeUtf8(utf8, &at), static_cast<unsigned char>(b)};
    }
    std::sort(chars.begin(), chars.end(),
              [](const Cp437Char& x, const Cp437Char& y) {
                return x.code_point < y.code_point;
              });
    return chars;
  }();
  return table;
}

}  // namespace

unsigned char DosUpperCase(unsigned char c) { return kUpper[c]; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Cp437FromUtf8(std::string_view host, std::string* cp437) {
  size_t at = 0;
  while (at < host.size() && static_cast<unsigned char>(host[at]) < 0x80) ++at;
  if (at == host.size()) return false;
  cp437->assign(host.substr(0, at));
  const auto& table = Cp437ByCodePoint();
  while (at < host.size()) {
    if (static_cast<unsigned char>(host[at]) < 0x80) {
      cp437->push_back(host[at++]);
      continue;
    }
    const uint32_t code = DecodeUtf8(host, &at);
    if (code == 0) return false;
    auto it = std::lower_bound(
        table.begin(), table.end(), code,
        [](const Cp437Char& c, uint32_t v) { return c.code_point < v; });
    if (it == table.end() || it->code_point != code) return false;
    cp437->push_back(static_cast<char>(it->byte));
  }
  return true;
}

uint32_t NameIndex::HashIgnoringCase(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) {
    hash ^= Upper(c);
    hash *= 16777619u;
  }
  return hash;
}

size_t NameIndex::SlotFor(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.offset == 0) return i;
    if (slot.hash == hash && SameNameIgnoringCase(NameAt(slot), name)) return i;
  }
}

std::string_view NameIndex::HostNameAt(const Slot& slot) const {
  if (!slot.spelled) return NameAt(slot);
  const char* host = names_.data() + slot.offset - 1 + slot.length + 1;
  return std::string_view(host, std::strlen(host));
}

uint32_t NameIndex::Store(std::string_view dos, std::string_view host,
                          bool spelled) {
  const uint32_t offset = static_cast<uint32_t>(names_.size()) + 1;
  names_.append(dos);
  names_.push_back('\0');
  if (spelled) {
    names_.append(host);
    names_.push_back('\0');
  }
  return offset;
}

void NameIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.offset == 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].offset != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void NameIndex::Enter(std::string_view dos, std::string_view host,
                      bool spelled) {
  // At most half full, so that a search ends soon.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const uint32_t hash = HashIgnoringCase(dos);
  Slot& slot = slots_[SlotFor(dos, hash)];
  if (slot.offset == 0) {
    slot.hash = hash;
    slot.length = static_cast<uint32_t>(dos.size());
    slot.offset = Store(dos, host, spelled);
    slot.spelled = spelled;
    ++used_;
    return;
  }
  const std::string_view kept = HostNameAt(slot);
  if (kept == host) return;  // the same name again
  slot.ambiguous = true;
  if (!Preferred(dos, host, NameAt(slot), kept)) return;
  slot.length = static_cast<uint32_t>(dos.size());
  slot.offset = Store(dos, host, spelled);
  slot.spelled = spelled;
}

void NameIndex::Add(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return;
  Enter(name, name, /*spelled=*/false);
  std::string cp437;
  if (Cp437FromUtf8(name, &cp437)) Enter(cp437, name, /*spelled=*/true);
}

std::string_view NameIndex::Find(std::string_view name, bool* ambiguous) const {
  *ambiguous = false;
  if (slots_.empty() || name.empty()) return {};
  const Slot& slot = slots_[SlotFor(name, HashIgnoringCase(name))];
  if (slot.offset == 0) return {};
  *ambiguous = slot.ambiguous;
  return HostNameAt(slot);
}

}  // namespace vantrel
