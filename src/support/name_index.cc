/*
 * Add and Find take the same route: the name is hashed with its letters lowered, and SlotFor walks
 * from that hash to the name's slot or to an empty one. Slots refer to the name bytes by offset,
 * so they stay right when names_ moves as it grows. Entries are never removed singly, so a walk
 * may stop at the first empty slot.
 */
#include "support/name_index.h"

namespace vantrel {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

uint32_t NameIndex::HashIgnoringCase(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) {
    hash ^= static_cast<unsigned char>(Lower(c));
    hash *= 16777619u;
  }
  return hash;
}

// Needs a power-of-two table with at least one empty slot, or the loop would not end; Add sees to
// both through Grow.
size_t NameIndex::SlotFor(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.offset == 0) return i;
    if (slot.hash == hash && SameNameIgnoringCase(NameAt(slot), name)) return i;
  }
}

uint32_t NameIndex::Store(std::string_view name) {
  // Offsets count from one: after "A.TXT" (offset 1, six bytes with its NUL) the next name gets 7.
  const uint32_t offset = static_cast<uint32_t>(names_.size()) + 1;
  names_.append(name);
  names_.push_back('\0');
  return offset;
}

void NameIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  const size_t mask = slots_.size() - 1;
  // Kept names are all distinct, so the stored hash places them without comparing.
  for (const Slot& slot : old) {
    if (slot.offset == 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].offset != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void NameIndex::Add(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return;
  // At most half full, so that a search ends soon.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const uint32_t hash = HashIgnoringCase(name);
  Slot& slot = slots_[SlotFor(name, hash)];
  if (slot.offset == 0) {
    slot.hash = hash;
    slot.length = static_cast<uint32_t>(name.size());
    slot.offset = Store(name);
    ++used_;
    return;
  }
  const std::string_view kept = NameAt(slot);
  if (kept == name) return;  // the same name again
  slot.ambiguous = true;
  // "README" replaces "ReadMe"; the length is the same, and the old bytes stay unused in names_.
  if (name < kept) slot.offset = Store(name);
}

std::string_view NameIndex::Find(std::string_view name, bool* ambiguous) const {
  *ambiguous = false;
  if (slots_.empty() || name.empty()) return {};
  const Slot& slot = slots_[SlotFor(name, HashIgnoringCase(name))];
  if (slot.offset == 0) return {};
  *ambiguous = slot.ambiguous;
  return NameAt(slot);
}

}  // namespace vantrel
