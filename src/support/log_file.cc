/*
 * Opens an append stream, writing the cause only on failure, and formats the local clock as text.
 */
#include "support/log_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

namespace vantrel {

std::unique_ptr<std::ostream> OpenLogForAppend(const std::string& path,
                                               std::string* cause) {
  // Cleared first, so an older call's error is not reported as this one's cause.
  errno = 0;
  auto log = std::make_unique<std::ofstream>(
      path, std::ios::out | std::ios::app | std::ios::binary);
  if (log->is_open()) return log;
  *cause = errno != 0 ? std::strerror(errno) : "cannot be opened";
  return nullptr;
}

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Nineteen characters and the terminator fit for four-digit years.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace vantrel
