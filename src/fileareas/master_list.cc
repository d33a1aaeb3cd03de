#include "fileareas/master_list.h"

#include <algorithm>
#include <string_view>

#include "board/file_areas.h"
#include "core/change_record.h"
#include "core/run_context.h"
#include "core/status_screen.h"
#include "fileareas/archiver.h"
#include "fileareas/kept_master_files.h"
#include "files/disk_hints.h"
#include "files/host_tools.h"
#include "host/screen.h"
#include "support/clock.h"
#include "support/format.h"
#include "support/line_template.h"

namespace vantrel {

namespace {

// The master list is the largest output of a run; it goes out in blocks.
constexpr size_t kBufferSize = 4096;
// The shared append starts from the first 1Ah of the last block this size.
constexpr size_t kAppendBlock = 128;
// Continued description lines start in column 34, the listing's description
// column.
constexpr std::string_view kIndent = "                                 ";
static_assert(kIndent.size() == 33);
constexpr std::string_view kLineEnd = "\r\n";

// The top of the master list; its credit line says where problems are
// reported (`reports`).
const TemplateLines kTopLines = {
    R"~()~",
    R"~({C77/-: name})~",
    R"~({C77/-: "Sysop: " sysop})~",
    R"~({C77/-: version " - report problems to " reports})~",
    R"~()~",
};

// The block that opens each area; its numbers are never cut.
const TemplateLines kAreaBlock = {
    R"~()~",
    R"~(`D5 CD×76 B8`)~",
    R"~(`B3` " " {L57: desc} "File Area: " {R4: area} "   " `B3`)~",
    R"~(`B3` " Total Bytes: " {L42: bytes} "Total Files: " {R4: files} "   " `B3`)~",
    R"~(`C6 CD×76 B5`)~",
    R"~(`B3` " Filename" `20×7` "Size   Date     File Description" `20×9` "(" {version} ")" `B3`)~",
    R"~(`D4 CD×76 BE`)~",
};

// An entry in the master-list area's listing, in the listing's own layout.
const TemplateLines kListingEntry = {
    R"~({L13: file} {R8: size} "  " {R2/0: month} "-" {R2/0: day} "-" {yy} "  " {description})~",
};

// The old content the shared append keeps: up to the first 1Ah of the
// block of 128 bytes that holds the last byte, or all of it when that block
// has none.  A 1Ah with text behind it (lines appended after an editor's
// end mark) does not end the listing, so that text is kept: the content
// then goes up to the first 1Ah of the block behind which only end marks,
// line ends and padding stand, or to the end, and gets a line end if its
// last line has none, so that the entries start lines of their own.
void KeepUpToAppendPosition(std::string* content) {
  if (content->empty()) return;
  const size_t block = (content->size() - 1) / kAppendBlock * kAppendBlock;
  const size_t first_eof = content->find('\x1A', block);
  if (first_eof == std::string::npos) return;
  const size_t text_end =
      content->find_last_not_of(std::string_view("\x1A\r\n\0", 4));
  if (text_end == std::string::npos || text_end < first_eof) {
    content->resize(first_eof);
    return;
  }
  content->resize(std::min(content->size(), content->find('\x1A', text_end)));
  const char last = content->back();
  if (last != '\r' && last != '\n') content->append(kLineEnd);
}

}  // namespace

Status StartMasterList(RunContext& ctx, FileAreaPass& pass) {
  const int number = ctx.settings().MasterListArea;
  FileAreaRecord record;
  bool found = false;
  if (number >= 1) {
    Result<bool> read = ReadFileArea(pass.areas, number - 1, &record);
    if (!read.ok()) return read.status;
    found = read.value;
  }
  if (!found) {
    // The run ends with the missing area; a failure to close the record
    // file would add nothing to that.
    (void)CloseFileAreas(pass.areas);
    return Status::Fatal(
        ErrorKind::ConfigError,
        "File Area " + NumberText(number) + " Not Found to put Masterlist");
  }
  // What a run cut short before its listing named tonight's files is put
  // right before any area is counted.
  RecoverKeptMasterFiles(ctx.disk, ctx.settings(), record.fileDirectory);
  return CreateMasterList(ctx.disk, ctx.hints, ctx.settings(), pass.master,
                          record);
}

Status CreateMasterList(DiskInterface& disk, DiskHints& hints,
                        const Settings& settings, MasterList& master,
                        const FileAreaRecord& record) {
  master.masterDir = record.fileDirectory;
  master.masterAreaName = record.areaName;
  master.record = record;
  master.path = master.masterDir + settings.MasterListName;
  master.buffer.clear();
  // The list is written beside the old one and takes its name only when
  // complete and on the disk, so that the entry in the listing always
  // names a whole list, last night's or tonight's.
  disk.RemoveLeftovers(master.masterDir, settings.MasterListName);
  int err = 0;
  // The archiver reads it, the run only asks its size.
  hints.NotReadBack(master.path);
  master.file = disk.CreateBeside(master.path, &err);
  if (!master.file) return Status::IoError(err, "creating", master.path);
  TemplateValues values;
  values.Set("name", settings.BoardName)
      .Set("sysop", settings.SysopName)
      .Set("reports", std::string(kProblemReports))
      .Set("version", kVersionTitle);
  return WriteToMasterList(master, RenderTemplateLines(kTopLines, values));
}

namespace {

// Writes the buffer's full blocks of kBufferSize bytes and keeps the rest.
Status WriteFullBlocks(MasterList& master) {
  size_t written = 0;
  while (master.buffer.size() - written >= kBufferSize) {
    std::string_view block(master.buffer.data() + written, kBufferSize);
    if (int err = master.file->Write(block))
      return Status::IoError(err, "writing", master.path);
    written += kBufferSize;
  }
  master.buffer.erase(0, written);
  return Status();
}

}  // namespace

Status WriteToMasterList(MasterList& master, std::string_view bytes) {
  if (!master.file) return Status();
  master.buffer.append(bytes);
  return WriteFullBlocks(master);
}

Status CloseMasterList(MasterList& master) {
  if (!master.file) return Status();
  std::unique_ptr<OutputFile> file = std::move(master.file);
  std::string rest;
  rest.swap(master.buffer);
  if (!rest.empty()) {
    if (int err = file->Write(rest))
      return Status::IoError(err, "writing", master.path);
  }
  if (int err = file->Close())
    return Status::IoError(err, "closing", master.path);
  return Status();
}

Status BeginMasterListArea(MasterList& master, const CurrentArea& area,
                           const ListingCounts& counts) {
  TemplateValues values;
  values.Set("desc", area.record.areaName)
      .Set("version", kVersionTitle)
      .SetNumber("area", NumberText(area.number))
      .SetNumber("bytes", GroupedNumber(counts.byteTotal))
      .SetNumber("files", NumberText(counts.fileCount));
  return WriteToMasterList(master, RenderTemplateLines(kAreaBlock, values));
}

Status CopyToMasterList(MasterList& master, std::string_view line) {
  if (!master.file) return Status();
  // The lines go straight into the list's buffer.
  std::string& out = master.buffer;
  size_t sep = line.find('\x02');
  if (sep == std::string_view::npos) {
    if (line.empty()) return Status();
    out.append(line).append(kLineEnd);
    return WriteFullBlocks(master);
  }
  // The text before the first 02h is the line itself (or nothing); every
  // part after an 02h is a continued description line, written under the
  // indent even when it is empty.  Nothing is cut, however long the line.
  if (sep > 0) out.append(line.substr(0, sep)).append(kLineEnd);
  while (sep != std::string_view::npos) {
    size_t next = line.find('\x02', sep + 1);
    size_t length = next == std::string_view::npos ? std::string_view::npos
                                                   : next - sep - 1;
    out.append(kIndent).append(line.substr(sep + 1, length)).append(kLineEnd);
    sep = next;
  }
  return WriteFullBlocks(master);
}

Status ArchiveMasterList(RunContext& ctx, FileAreaPass& pass) {
  // Tonight's list and archive take their names before the listing that
  // names them is replaced: last night's are kept until then.
  if (pass.master.file)
    pass.master.keptLastNight = KeepLastNightsMasterFiles(
        ctx.disk, ctx.settings(), pass.master.masterDir);
  VANTREL_RETURN_IF_FAILED(CloseMasterList(pass.master));
  ctx.screen.ClearScreen();
  const std::string& dir = pass.master.masterDir;
  const std::string archive_path = dir + ctx.settings().MasterArchiveName;
  if (ctx.record) ctx.record->Archive(archive_path);
  ArchiveOutcome outcome =
      RunArchiver(ctx, ctx.settings().ArchiverLetter,
                  ArchiverCommandTail(ctx.settings(), dir), archive_path,
                  dir + ctx.settings().MasterListName);
  if (outcome == ArchiveOutcome::kNotRun) {
    // No child process: the archive counts as made, with the size of the
    // one on the disk, or as an empty one.
    int err = 0;
    if (ctx.disk.FileSizeOf(archive_path) < 0)
      if (std::unique_ptr<OutputFile> empty =
              ctx.disk.CreateReplacement(archive_path, &err))
        empty->Close();
    return Status();
  }
  // The archiver may have written its archive under a name of its own
  // letter case; the entries that follow must find it.
  ctx.host.FilesChangedByOthers();
  // The entries name the archive only once it is whole on the disk, under
  // its name: the archiver's writes are waited for here.
  if (outcome != ArchiveOutcome::kNotMade &&
      ctx.disk.FileSizeOf(archive_path) >= 0 &&
      ctx.disk.SyncToDisk(archive_path) != 0)
    outcome = ArchiveOutcome::kNotMade;
  ShowStatusScreen(ctx);
  if (outcome == ArchiveOutcome::kNotMade) {
    pass.master.archiveNotMade = true;
    ctx.write_failed = true;
    // Drawn after the status screen, which would wipe it.
    ShowError(ctx, ErrorKind::CompressionError, archive_path + " Not Made",
              false);
  }
  return Status();
}

bool HoldsMasterListing(const RunContext& ctx, const FileAreaPass& pass) {
  return ctx.settings().MakeMasterList && pass.leaveOutMasterEntries &&
         pass.area.number == ctx.settings().MasterListArea &&
         !pass.area.record.onCdRom;
}

void AddMasterListEntries(RunContext& ctx, const MasterList& master,
                          bool* go_on, std::string* held) {
  *go_on = true;
  const Settings& settings = ctx.settings();
  const std::string& dir = master.masterDir;
  const int64_t list_size = ctx.disk.FileSizeOf(dir + settings.MasterListName);
  const int64_t archive_size =
      ctx.disk.FileSizeOf(dir + settings.MasterArchiveName);

  // The listing is rebuilt whole and put in place only when complete, so a
  // failure part way leaves the old listing as it was.  Its old content is
  // kept up to where the board's shared append would go on writing; a
  // listing that does not exist yet starts empty.  Names are matched
  // without regard to case, so an existing listing keeps the name it has;
  // a new one is named SFFILES.BBS like every area's listing, as DOS would
  // store it.
  const std::string path = dir + "SFFILES.BBS";
  std::string own_content;
  std::string& content = held ? *held : own_content;
  if (!held && ctx.disk.FileExists(path) &&
      !ReadWholeFile(ctx.disk, path, &content)) {
    ShowError(ctx, ErrorKind::FileError, dir + "SFFILES.BBS Cannot Open",
              false);
    *go_on = false;
    return;
  }
  KeepUpToAppendPosition(&content);

  const CalendarDate today = ctx.clock.Today();
  TemplateValues values;
  values.Set("month", NumberText(today.month))
      .Set("day", NumberText(today.day))
      .Set("yy", RightJustify(NumberText(today.year % 100), 2, '0'))
      .Set("description", settings.MasterListDescription);
  // A file that is missing (the archiver did not run, say) gets no entry:
  // callers would only find a dead download.  Nor does an old archive that
  // tonight's could not replace: it does not hold tonight's list.
  auto add_entry = [&](const std::string& name, int64_t size) {
    if (size < 0) return;
    values.Set("file", name).Set("size", SizeText(size));
    content += RenderTemplateLines(kListingEntry, values);
  };
  add_entry(settings.MasterListName, list_size);
  if (!master.archiveNotMade)
    add_entry(settings.MasterArchiveName, archive_size);
  // The held listing is replaced by the last pass over the area.
  if (held) return;

  int err = 0;
  std::unique_ptr<OutputFile> file = ctx.disk.CreateReplacement(path, &err);
  if (!file) {
    ShowError(ctx, ErrorKind::FileError, dir + "SFFILES.BBS Cannot Open",
              false);
    *go_on = false;
    return;
  }
  err = file->Write(content);
  // Written into the old listing itself: its backup goes to the disk
  // first.
  if (err == 0 && file->WritesInPlace() &&
      ctx.disk.FileExists(dir + "SFFILES.BAK"))
    err = ctx.disk.SyncToDisk(dir + "SFFILES.BAK");
  if (err == 0) err = file->Close();
  if (err != 0) {
    // Dropping the unfinished replacement keeps the old listing.
    ShowError(ctx, ErrorKind::FileError, dir + "SFFILES.BBS Cannot Write",
              false);
    ctx.write_failed = true;
    *go_on = false;
  }
}

Status EnterMasterList(RunContext& ctx, FileAreaPass& pass, bool* go_on) {
  HeldListing& held = pass.heldMasterListing;
  AddMasterListEntries(ctx, pass.master, go_on,
                       held.file ? &held.lines : nullptr);
  return Status();
}

}  // namespace vantrel
