// What the passes tell the file layer of what they will ask next, so that
// it can work ahead (the real layer's look-ahead) or hold less (the dry
// run's layer).  A hint changes no answer the caller goes on to ask for;
// it is kept apart from DiskInterface because most layers and every test
// double have nothing to do with it, and a layer takes only the hints it
// uses.  Every hint is dropped unless a layer says otherwise, so DiskHints
// itself is the layer that takes none.
//
// ProbeFilesIn is not here although it is there for speed: it answers,
// and a layer that holds writes back must answer it with what it holds
// (disk_interface.h).
#ifndef VANTREL_FILES_DISK_HINTS_H_
#define VANTREL_FILES_DISK_HINTS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

class InputFile;

class DiskHints {
 public:
  virtual ~DiskHints() = default;

  // For a layer that holds what the run writes (the dry run's), so that it
  // holds no more than later reads need.  NotReadBack: the run writes
  // `path` for others (a bulletin, the master list) and never reads it
  // back; its size is all it asks of it.  DoneWithListing: the pass is done
  // with the listing `name` of the board directory `dir` and its backup,
  // and no later area reads them.
  virtual void NotReadBack(const std::string& path) { (void)path; }
  virtual void DoneWithListing(const std::string& dir,
                               const std::string& name) {
    (void)dir;
    (void)name;
  }

  // A hint that files of the board directory `dir` will be looked up soon:
  // a layer may start reading the directory meanwhile.
  virtual void PrepareDirectory(const std::string& dir) { (void)dir; }
  // The names a listing read from `listing` gives to ProbeFilesIn, in the
  // order a scan of it asks for them, the first `most` of them.  Called on
  // any thread, so it is a plain function: it works on the listing it is
  // given and can hold none of its caller's state.
  using ListingNames = void (*)(InputFile& listing, size_t most,
                                std::vector<std::string>* names);
  // A hint that the files named in the listing `listing_name` of the board
  // directory `dir` will soon be looked up, in the order `names_of` gives,
  // by ProbeFilesIn on that directory: a layer may read the directory and
  // the listing and measure those files meanwhile.  An answer may then be
  // as old as the hint, but never older than what the program itself wrote
  // in that directory.  With `replaced` the run will replace the listing
  // as well: a layer that writes may make its replacement's temporary
  // file meanwhile (one not taken is removed).
  virtual void PrepareLookups(const std::string& dir,
                              const std::string& listing_name,
                              ListingNames names_of, bool replaced) {
    (void)dir;
    (void)listing_name;
    (void)names_of;
    (void)replaced;
  }
};

}  // namespace vantrel

#endif  // VANTREL_FILES_DISK_HINTS_H_
