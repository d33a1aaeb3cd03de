// The names of one directory, found again without regard to letter case,
// the way DOS programs name the board's files.
//
// DOS upper-cases a name before it compares it: a to z, and the eight
// letters of code page 437 that have a capital there (ü é ä å ç æ ö ñ).
// A host name that is the UTF-8 spelling of a CP437 name (a board copied
// with a tool that converts names) stands for that name as well, besides
// standing for its own bytes read as CP437.
//
// Names that stand for the same DOS name are one entry, marked ambiguous,
// and it gives one of them by a fixed rule that neither the directory's
// order nor the letter case asked for changes: the name in capitals first
// (judged on the CP437 name it stands for), else the lowest in byte order.
// The index is compact (the names' own bytes and a small open-addressing
// table), since a board directory may hold hundreds of thousands of files
// and a few such indexes are kept at once.
#ifndef VANTREL_FILES_NAME_INDEX_H_
#define VANTREL_FILES_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A byte of a DOS name as DOS compares it: a to z and the CP437 letters
// with a capital upper-cased, every other byte as it is.
unsigned char DosUpperCase(unsigned char c);

// Whether two DOS names are the same as DOS compares them.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The CP437 name a host name spells in UTF-8: true when `host` holds a
// byte from 80h up, is valid UTF-8, and each of its characters beyond
// ASCII is one of code page 437.
bool Cp437FromUtf8(std::string_view host, std::string* cp437);

class NameIndex {
 public:
  // Adds a name as the directory spells it; "." and ".." are not names.
  void Add(std::string_view name);

  // The name the directory spells the DOS name `name` as, chosen by the
  // rule above, or an empty view when it has none; *ambiguous tells
  // whether several names stand for it.  The view ends in a NUL byte and
  // stays valid until the next Add.
  std::string_view Find(std::string_view name, bool* ambiguous) const;

  // The number of DOS names the directory has.
  size_t size() const { return used_; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t offset = 0;  // of the DOS name in names_, plus one; 0: empty
    uint32_t length = 0;  // of the DOS name
    bool ambiguous = false;
    // The host name is the UTF-8 spelling of the DOS name and is stored
    // right behind it.
    bool spelled = false;
  };

  static uint32_t HashIgnoringCase(std::string_view name);
  // The slot for a name of this hash: its own, or the empty one where it
  // would go.
  size_t SlotFor(std::string_view name, uint32_t hash) const;
  std::string_view NameAt(const Slot& slot) const {
    return std::string_view(names_.data() + slot.offset - 1, slot.length);
  }
  std::string_view HostNameAt(const Slot& slot) const;
  // Enters `host` under the DOS name `dos` (its own bytes, or the CP437
  // name it spells).
  void Enter(std::string_view dos, std::string_view host, bool spelled);
  uint32_t Store(std::string_view dos, std::string_view host, bool spelled);
  void Grow();

  std::string names_;  // every name, each followed by NUL
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_NAME_INDEX_H_
