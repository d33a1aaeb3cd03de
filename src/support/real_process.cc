#include "support/real_process.h"

namespace vantrel {

RealProcessRunner::RealProcessRunner(std::string path) : path_(std::move(path)) {}
std::string RealProcessRunner::FindProgram(const std::string&) { return ""; }
int RealProcessRunner::Run(const std::string&, const std::vector<std::string>&) { return -1; }
bool ExecutableIsReadable() { return true; }

}  // namespace vantrel
