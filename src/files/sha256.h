// SHA-256 of a file read through the file layer.
#ifndef VANTREL_FILES_SHA256_H_
#define VANTREL_FILES_SHA256_H_

#include <string>

namespace vantrel {

class DiskInterface;

// The digest in lower-case hex; empty, with the DOS error in *dos_error,
// when the file cannot be read whole.
std::string Sha256OfFile(DiskInterface& disk, const std::string& path,
                         int* dos_error);

}  // namespace vantrel

#endif  // VANTREL_FILES_SHA256_H_
