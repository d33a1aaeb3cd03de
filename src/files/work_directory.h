// The host's WorkDirectory: made with mkdtemp (mode 0700) beside the file
// the tool is to replace, as "." + that file's name + ".vantrel-XXXXXX",
// so that one a killed run left behind is known again by its name.
#ifndef VANTREL_FILES_WORK_DIRECTORY_H_
#define VANTREL_FILES_WORK_DIRECTORY_H_

#include <memory>
#include <string>

#include "files/host_tools.h"

namespace vantrel {

std::unique_ptr<WorkDirectory> MakeHostWorkDirectory(
    const std::string& host_file, int* dos_error);

}  // namespace vantrel

#endif  // VANTREL_FILES_WORK_DIRECTORY_H_
