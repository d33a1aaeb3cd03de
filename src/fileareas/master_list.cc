#include "fileareas/master_list.h"

namespace vantrel {

Status StartMasterList(RunContext&, FileAreaPass&) { return Status(); }
Status BeginMasterListArea(RunContext&, MasterList&, const CurrentArea&,
                           const ListingCounts&) {
  return Status();
}
Status CopyToMasterList(RunContext&, MasterList&, std::string_view) {
  return Status();
}
Status ArchiveMasterList(RunContext&, FileAreaPass&) { return Status(); }
Status EnterMasterList(RunContext&, FileAreaPass&, bool* go_on) {
  *go_on = true;
  return Status();
}

}  // namespace vantrel
