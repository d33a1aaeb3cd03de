#include "support/real_disk_interface.h"

namespace vantrel {

struct RealDiskInterface::Impl {
  DriveMap drives;
};

DriveMap DriveMap::FromEnvironment(char**) { return DriveMap(); }
bool MapBoardPath(const std::string& board_path, const DriveMap&,
                  std::string* host_path) {
  *host_path = board_path;
  return true;
}
int DosErrorFromErrno(int) { return 5; }
RealDiskInterface::RealDiskInterface(DriveMap drives)
    : impl_(new Impl{std::move(drives)}) {}
RealDiskInterface::~RealDiskInterface() = default;
std::unique_ptr<InputFile> RealDiskInterface::OpenForReading(const std::string&, int* e) { *e = 2; return nullptr; }
std::unique_ptr<OutputFile> RealDiskInterface::Create(const std::string&, int* e) { *e = 5; return nullptr; }
std::unique_ptr<OutputFile> RealDiskInterface::OpenForAppend(const std::string&, int* e) { *e = 5; return nullptr; }
std::unique_ptr<OutputFile> RealDiskInterface::CreateReplacement(const std::string&, int* e) { *e = 5; return nullptr; }
bool RealDiskInterface::FileExists(const std::string&) { return false; }
int64_t RealDiskInterface::FileSizeOf(const std::string&) { return -1; }
std::string RealDiskInterface::HostPath(const std::string& p) { return p; }
void RealDiskInterface::NoteCreated(const std::string&, const std::string&) {}

}  // namespace vantrel
