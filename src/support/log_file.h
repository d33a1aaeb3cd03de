// The host file a run appends its change record to.
#ifndef VANTREL_SUPPORT_LOG_FILE_H_
#define VANTREL_SUPPORT_LOG_FILE_H_

#include <memory>
#include <ostream>
#include <string>

namespace vantrel {

// Opens the host file `path` for appending, creating it when missing;
// nothing, with the system's words for the cause in *cause, when it
// cannot.
std::unique_ptr<std::ostream> OpenLogForAppend(const std::string& path,
                                               std::string* cause);

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimestamp();

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_LOG_FILE_H_
