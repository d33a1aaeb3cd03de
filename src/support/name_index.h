// The names of one directory, found again without regard to ASCII letter
// case, the way DOS programs name the board's files.
//
// Names that differ only in case are one entry, marked ambiguous; it
// gives the smallest of them, so the choice does not depend on the order
// the directory lists them in.  The index is compact (the names' own bytes
// and a small open-addressing table), since a board directory may hold
// hundreds of thousands of files and a few such indexes are kept at once.
#ifndef VANTREL_SUPPORT_NAME_INDEX_H_
#define VANTREL_SUPPORT_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Whether two names are the same but for ASCII letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

class NameIndex {
 public:
  // Adds a name as the directory spells it; "." and ".." are not names.
  void Add(std::string_view name);

  // The name the directory spells `name` as (ignoring case), or an empty
  // view when it has none; *ambiguous tells whether several names stand
  // for it.  The view ends in a NUL byte and stays valid until the next
  // Add.
  std::string_view Find(std::string_view name, bool* ambiguous) const;

  size_t size() const { return used_; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t offset = 0;  // of the name in names_, plus one; 0: empty
    uint32_t length = 0;
    bool ambiguous = false;
  };

  static uint32_t HashIgnoringCase(std::string_view name);
  // The slot for a name of this hash: its own, or the empty one where it
  // would go.
  size_t SlotFor(std::string_view name, uint32_t hash) const;
  std::string_view NameAt(const Slot& slot) const {
    return std::string_view(names_.data() + slot.offset - 1, slot.length);
  }
  uint32_t Store(std::string_view name);
  void Grow();

  std::string names_;  // every name, each followed by NUL
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_NAME_INDEX_H_
