// Files that are bytes in memory: content the run has made but not yet put
// on the disk, read and written through the file layer's own interfaces.
#ifndef VANTREL_FILES_BYTE_FILES_H_
#define VANTREL_FILES_BYTE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/disk_interface.h"

namespace vantrel {

// Reads the bytes it is given, which must outlive it.
class BytesInput : public InputFile {
 public:
  explicit BytesInput(std::string_view bytes) : bytes_(bytes) {}
  int Size(int64_t* size) override;
  int Read(char* buffer, size_t n, size_t* got) override;
  int Seek(int64_t offset) override;
  int Close() override { return 0; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Appends what is written to a string of its caller's.
class BytesOutput : public OutputFile {
 public:
  explicit BytesOutput(std::string* bytes) : bytes_(bytes) {}
  int Write(std::string_view bytes) override {
    bytes_->append(bytes);
    return 0;
  }
  int Close() override { return 0; }

 private:
  std::string* bytes_;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_BYTE_FILES_H_
