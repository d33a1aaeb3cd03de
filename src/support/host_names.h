// Names the host gives files, shown to a sysop or a script.
#ifndef VANTREL_SUPPORT_HOST_NAMES_H_
#define VANTREL_SUPPORT_HOST_NAMES_H_

#include <string>
#include <string_view>

namespace vantrel {

// A host name as text: as it is when it is valid UTF-8, otherwise with
// every byte from 80h up written \xNN, so that a script can tell which
// file is meant; control bytes are always written \xNN.
std::string HostNameText(std::string_view name);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_HOST_NAMES_H_
