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
#include "files/byte_files.h"
#include "files/text_file.h"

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

// The backup, held in memory while it is small enough (see
// ListingCounts::backupBytes) and made on the disk at the end of the scan:
// where its bytes are then the listing's own, the listing itself is kept
// as the backup (DiskInterface::KeepListingAsBackup) and nothing is
// copied.  A backup that grows past the limit is made at once, and what
// follows is written on as it comes.
class HeldBackup : public OutputFile {
 public:
  HeldBackup(DiskInterface& disk, std::string path, std::string* held_bytes,
             bool* held)
      : disk_(disk), path_(std::move(path)), kept_(held_bytes), held_(held) {
    *held_ = true;
  }
  int Write(std::string_view bytes) override {
    if (!file_ && kept_->size() + bytes.size() <= kHeldBackupBytes) {
      kept_->append(bytes);
      return 0;
    }
    if (!file_) {
      if (int err = Make()) return err;
      // What was held reaches the file before these bytes; the rewrite
      // reads the backup back from the disk.
      *held_ = false;
      std::string().swap(*kept_);
    }
    return file_->Write(bytes);
  }
  // The backup as a file, the bytes held written into it.  0 or the DOS
  // error of the create (create_failed() then) or of the write.
  int Make() {
    if (file_) return 0;
    int err = 0;
    file_ = disk_.Create(path_, &err);
    if (!file_) {
      create_failed_ = true;
      return err == 0 ? dos::kAccessDenied : err;
    }
    return kept_->empty() ? 0 : file_->Write(*kept_);
  }
  // Ends the backup: a second name of the listing at `listing_path` when
  // the bytes held are the listing's exactly (`as_written`), otherwise
  // the file made.
  int Finish(const std::string& listing_path, bool as_written) {
    if (!file_ && as_written &&
        disk_.KeepListingAsBackup(listing_path, path_) == 0)
      return 0;
    if (int err = Make()) return err;
    // The listing is replaced next: the backup must hold the old lines on
    // the disk first, whatever happens to the machine meanwhile.
    return file_->Sync();
  }
  int Close() override { return file_ ? file_->Close() : 0; }
  bool create_failed() const { return create_failed_; }

 private:
  DiskInterface& disk_;
  std::string path_;
  std::unique_ptr<OutputFile> file_;
  std::string* kept_;
  bool* held_;
  bool create_failed_ = false;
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
  std::unique_ptr<HeldBackup> backup;
  if (backed_up)
    backup = std::make_unique<HeldBackup>(
        ctx.disk, backup_path, &counts->backupBytes, &counts->backupHeld);
  ListingWriter backup_writer(backup.get());
  const Status cannot_create =
      Status::Fatal(ErrorKind::FileError, backup_path + " Cannot Create");
  auto writing_failed = [&]() {
    if (backup->create_failed()) {
      listing->Close();
      return cannot_create;
    }
    return Status::IoError(backup_writer.error(), "writing", backup_path);
  };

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
        return writing_failed();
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
      if (backup && backup_writer.WriteLine(line) != 0) return writing_failed();
    }
  }
  if (err != 0) {
    // What was read so far still reaches the backup.
    if (backup) {
      backup_writer.Flush();
      if (backup->Make() != 0 && backup->create_failed()) {
        listing->Close();
        return cannot_create;
      }
    }
    return Status::IoError(err, "reading", path);
  }
  if (int close_err = listing->Close())
    return Status::IoError(close_err, "closing", path);
  if (backup) {
    if (backup_writer.Flush() != 0) return writing_failed();
    if (int end_err = backup->Finish(path, reader->read_as_written())) {
      if (backup->create_failed()) return cannot_create;
      return Status::IoError(end_err, "writing", backup_path);
    }
    if (int close_err = backup->Close())
      return Status::IoError(close_err, "closing", backup_path);
  }
  return Status();
}

}  // namespace vantrel
