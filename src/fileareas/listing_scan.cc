#include "fileareas/listing_scan.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/area_plan.h"
#include "fileareas/listing_lines.h"
#include "support/byte_files.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// The size an entry line adds to the area's total, or nothing.  Sets
// *dropped for the entry of a missing file that is to be left uncounted.
// `looked_up` is the line's file when the batch was looked up already.
std::optional<int64_t> EntrySize(DiskInterface& disk, const AreaPlan& plan,
                                 const CurrentArea& area, std::string_view line,
                                 const ListedFile* looked_up, bool* dropped) {
  *dropped = false;
  // A CD-ROM is never asked: its listing is taken at its word.
  if (!plan.looks_up_files) return ListedSize(line);
  ListedFile file =
      looked_up ? *looked_up : LookUpListedFile(disk, area.listingDir, line);
  if (file.exists) {
    // A name that exists but cannot be measured (a directory, a file that
    // cannot be examined) keeps the size the listing gives it rather than
    // taking -1 off the total.
    if (file.size < 0) return ListedSize(line);
    return file.size;
  }
  if (plan.drops_missing_files) {
    *dropped = true;
    return std::nullopt;
  }
  if (CommaInSizeColumn(line)) return ListedSize(line);
  return int64_t{0};
}

// The backup as written, kept as well while it is small enough (see
// ListingCounts::backupBytes).  Only what reached the file is kept.
class KeptBackup : public OutputFile {
 public:
  KeptBackup(std::unique_ptr<OutputFile> file, std::string* kept, bool* held)
      : file_(std::move(file)), kept_(kept), held_(held) {
    *held_ = true;
  }
  int Write(std::string_view bytes) override {
    const int err = file_->Write(bytes);
    if (err != 0 || !*held_) return err;
    if (kept_->size() + bytes.size() > kHeldBackupBytes) {
      *held_ = false;
      std::string().swap(*kept_);
    } else {
      kept_->append(bytes);
    }
    return 0;
  }
  int Sync() override { return file_->Sync(); }
  int Close() override { return file_->Close(); }
  bool WritesInPlace() const override { return file_->WritesInPlace(); }

 private:
  std::unique_ptr<OutputFile> file_;
  std::string* kept_;
  bool* held_;
};

}  // namespace

Status ScanListing(RunContext& ctx, const CurrentArea& area,
                   ListingCounts* counts, ListedFileLookups* lookups,
                   const std::string* held) {
  *counts = ListingCounts();
  if (lookups) lookups->Start(area.listingDir);
  std::string path = area.listingDir + area.listingName;
  const AreaPlan plan = PlanArea(ctx.settings(), area, ctx.join_continuations);
  // What a run stopped in the middle of this area's rewrite left behind
  // (held lines are bound for this run's own replacement, which stays).
  const bool backed_up = plan.rewritten && !held;
  if (backed_up) ctx.disk.RemoveLeftovers(area.listingDir, area.listingName);
  int err = 0;
  std::unique_ptr<InputFile> listing =
      held ? std::unique_ptr<InputFile>(std::make_unique<BytesInput>(*held))
           : OpenForSharedReading(ctx.disk, path, &err);
  if (!listing) {
    counts->listingRefused = ctx.disk.RefusesLink(path);
    ShowError(ctx, ErrorKind::FileError, path + " Not Found", false);
    return Status();
  }
  counts->listingOpened = true;

  std::string backup_path = area.listingDir + "SFFILES.BAK";
  std::unique_ptr<OutputFile> backup;
  if (backed_up) {
    backup = ctx.disk.Create(backup_path, &err);
    if (!backup) {
      listing->Close();
      return Status::Fatal(ErrorKind::FileError,
                           backup_path + " Cannot Create");
    }
    backup = std::make_unique<KeptBackup>(
        std::move(backup), &counts->backupBytes, &counts->backupHeld);
  }
  ListingWriter backup_writer(backup.get());

  // The reader's buffer is large; keep it off the stack.
  auto reader = std::make_unique<LineReader>(listing.get());
  // The lines are taken a batch at a time, so that the files of a batch can
  // be looked up side by side before its lines are counted one by one.
  // A batch is bounded, so memory does not grow with the listing.
  constexpr size_t kBatchLines = 256;
  constexpr size_t kBatchBytes = 256 << 10;
  const bool looks_up = lookups && plan.looks_up_files;
  std::vector<std::string> own_batch;
  std::vector<std::string>& batch = lookups ? lookups->scan_lines() : own_batch;
  if (batch.size() < kBatchLines) batch.resize(kBatchLines);
  std::vector<std::string_view> entries;
  std::vector<ListedFile> found;
  bool more = true;
  bool first_batch = true;
  while (more) {
    size_t lines = 0, bytes = 0;
    while (lines < kBatchLines && bytes < kBatchBytes) {
      if (!reader->Next(&batch[lines], &err)) {
        more = false;
        break;
      }
      bytes += batch[lines].size();
      ++lines;
    }
    // A byte-order mark belongs to no line, but the backup keeps the
    // listing as it was: it begins with the mark.
    if (first_batch) {
      counts->byteOrderMark = reader->began_with_byte_order_mark();
      if (backup && counts->byteOrderMark &&
          backup_writer.Write(kByteOrderMark) != 0)
        return Status::IoError(backup_writer.error(), "writing", backup_path);
    }
    first_batch = false;
    if (looks_up) {
      entries.clear();
      for (size_t i = 0; i < lines; ++i)
        if (IsEntryLine(batch[i])) entries.push_back(batch[i]);
      lookups->LookUpAll(ctx.disk, area.listingDir, entries, &found);
    }
    size_t entry = 0;
    for (size_t i = 0; i < lines; ++i) {
      const std::string& line = batch[i];
      if (IsEntryLine(line)) {
        bool dropped = false;
        std::optional<int64_t> size =
            EntrySize(ctx.disk, plan, area, line,
                      looks_up ? &found[entry++] : nullptr, &dropped);
        if (!dropped) {
          ++counts->fileCount;
          if (size) AddToByteTotal(&counts->byteTotal, *size);
        }
      }
      // The backup keeps every line exactly as read, however long.
      if (backup && backup_writer.WriteLine(line) != 0)
        return Status::IoError(backup_writer.error(), "writing", backup_path);
    }
  }
  if (err != 0) {
    // What was read so far still reaches the backup.
    if (backup) backup_writer.Flush();
    return Status::IoError(err, "reading", path);
  }
  if (int close_err = listing->Close())
    return Status::IoError(close_err, "closing", path);
  if (backup) {
    if (backup_writer.Flush() != 0)
      return Status::IoError(backup_writer.error(), "writing", backup_path);
    // The listing is replaced next: the backup must hold the old lines on
    // the disk first, whatever happens to the machine meanwhile.
    if (int sync_err = backup->Sync())
      return Status::IoError(sync_err, "writing", backup_path);
    if (int close_err = backup->Close())
      return Status::IoError(close_err, "closing", backup_path);
  }
  return Status();
}

}  // namespace vantrel
