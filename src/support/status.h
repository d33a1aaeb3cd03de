// Errors as values.  Every anticipated failure of a pass is either shown at
// once in a non-fatal error box (the pass calls ShowError and goes on), or it
// ends the run: then the pass returns a failed Status that travels up to the
// driver, which hands it to the one reporter.
#ifndef VANTREL_SUPPORT_STATUS_H_
#define VANTREL_SUPPORT_STATUS_H_

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

// The kind of an error report; the number is the board's own numbering.
enum class ErrorKind {
  ConfigError = 1,
  FileError = 2,
  CompressionError = 3,
  GeneralError = 4,
};

// DOS error numbers used for run-time I/O errors.
namespace dos {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kShortRead = 100;
constexpr int kWriteFailure = 101;
}  // namespace dos

// Why a run ends early.
struct Failure {
  enum class Type {
    kErrorBox,    // a fatal error box: exit code 1
    kIoError,     // a run-time I/O error without a message of its own
    kEndedEarly,  // one line and an exit code of its own (a stop signal,
                  // a root run that could not take the board's account)
  };
  Type type = Type::kErrorBox;
  // Error box.
  ErrorKind kind = ErrorKind::GeneralError;
  std::string message;
  // Run-time I/O error: the DOS error number (also the exit code), what was
  // being done ("opening", "reading", ...) and the file's board path.
  int dos_error = 0;
  std::string operation;
  std::string path;
  // Ended early: the exit code; the line is `message`.
  int exit_code = 0;
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  static Status Fatal(ErrorKind kind, std::string message) {
    Failure f;
    f.type = Failure::Type::kErrorBox;
    f.kind = kind;
    f.message = std::move(message);
    return Status(std::move(f));
  }
  static Status IoError(int dos_error, std::string operation,
                        std::string path) {
    Failure f;
    f.type = Failure::Type::kIoError;
    f.dos_error = dos_error;
    f.operation = std::move(operation);
    f.path = std::move(path);
    return Status(std::move(f));
  }

  static Status EndedEarly(int exit_code, std::string message) {
    Failure f;
    f.type = Failure::Type::kEndedEarly;
    f.exit_code = exit_code;
    f.message = std::move(message);
    return Status(std::move(f));
  }

  bool ok() const { return !failure_.has_value(); }
  const Failure& failure() const { return *failure_; }

 private:
  explicit Status(Failure f) : failure_(std::move(f)) {}
  std::optional<Failure> failure_;
};

// A value or the failure that ended the run instead.
template <typename T>
struct [[nodiscard]] Result {
  Result(T v) : value(std::move(v)) {}        // NOLINT: implicit on purpose
  Result(Status s) : status(std::move(s)) {}  // NOLINT
  bool ok() const { return status.ok(); }
  T value{};
  Status status;
};

// The text that the run-time error line uses for a DOS error number.
const char* DosErrorText(int dos_error);

}  // namespace vantrel

#define VANTREL_RETURN_IF_FAILED(expr)  \
  do {                                  \
    ::vantrel::Status status_ = (expr); \
    if (!status_.ok()) return status_;  \
  } while (0)

#endif  // VANTREL_SUPPORT_STATUS_H_
