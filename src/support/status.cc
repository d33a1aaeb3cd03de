/*
 * Turns a DOS error number into a fixed phrase; callers get a string literal, which they must not
 * free.
 */
#include "support/status.h"

namespace vantrel {

const char* DosErrorText(int dos_error) {
  switch (dos_error) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kTooManyOpenFiles: return "too many open files";
    case dos::kAccessDenied: return "access denied";
    case dos::kShortRead: return "short read";
    case dos::kWriteFailure: return "write failure";
    // Other numbers, such as 7, end here, never in null.
    default: return "I/O error";
  }
}

}  // namespace vantrel
