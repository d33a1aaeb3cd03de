#include "fileareas/archiver.h"

#include <memory>
#include <ostream>

#include "core/change_record.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "files/host_tools.h"
#include "host/process.h"
#include "support/status.h"

namespace vantrel {

namespace {

// The DOS archivers read their archive comment from this file; the text is
// part of the tail and nothing here interprets it.
constexpr std::string_view kCommentRedirection = " <E:\\COMMENT.FIL";

// One line on the error stream when no terminal shows the console, so that
// a run from a script still tells whether the list was packed.
// The change record gets the same words in its archive line.
void Report(RunContext& ctx, const std::string& text) {
  if (!ctx.screen_on_terminal()) ctx.err << "vantrel: " << text << "\n";
  if (ctx.record) ctx.record->ArchiveNote(text);
}

std::string Outcome(const std::string& name, const std::string& path,
                    int status) {
  std::string text = "archiver " + name + " (" + path + ")";
  if (status < 0) return text + " could not be run";
  return text + " exited with status " + std::to_string(status);
}

// A host path as an operand of the host's tools: the directories come from
// the board's records, and a relative one beginning with "-" must not be
// taken for an option.
std::string AsOperand(std::string host_path) {
  if (!host_path.empty() && host_path[0] == '-') host_path.insert(0, "./");
  return host_path;
}

// The last name of a host path.
std::string LastName(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// The host's zip or arj.  They get host paths, and none of the options of
// configuration line 8, which are written for the DOS programs.  The list is
// stored under its bare name.
//
// The tool works in a private directory beside the archive: it reads the
// list through a link the program makes there, so that nobody can swap the
// name it opens, and writes a new archive there under the archive's own
// name.  A name that does not exist yet: both tools take an existing file
// for an archive to update, refuse a damaged or empty one, and would keep
// what an old one holds.  The new archive replaces the old one only when
// the tool ends with status 0; otherwise the old one stays as it was.  The
// directory goes either way, with whatever the tool left in it.
ArchiveOutcome RunHostArchiver(RunContext& ctx, const std::string& name,
                               const std::string& archive_path,
                               const std::string& list_path) {
  std::string program = ctx.processes.FindHostProgram(name);
  if (program.empty()) {
    Report(ctx, "no archiver found (neither the DOS archiver nor " + name +
                    "); the master list is not packed");
    return ArchiveOutcome::kNotExamined;
  }
  const std::string archive = ctx.host.HostPath(archive_path);
  const std::string list = ctx.host.HostPath(list_path);
  if (archive.empty() || list.empty()) {
    Report(ctx, "archiver " + name + " not run: " +
                    (archive.empty() ? archive_path : list_path) +
                    " has no host path");
    return ArchiveOutcome::kNotMade;
  }
  int err = 0;
  std::unique_ptr<WorkDirectory> work =
      ctx.host.MakeWorkDirectoryBeside(archive, &err);
  if (!work) {
    Report(ctx, "archiver " + name + " not run: no work directory beside " +
                    archive + ": " + DosErrorText(err));
    return ArchiveOutcome::kNotMade;
  }
  const std::string list_name = LastName(list);
  const std::string archive_name = LastName(archive);
  if ((err = work->Bring(list, list_name)) != 0) {
    Report(ctx, "archiver " + name + " not run: " + list +
                    " cannot be linked or copied: " + DosErrorText(err));
    return ArchiveOutcome::kNotMade;
  }
  const std::string new_archive = AsOperand(work->PathOf(archive_name));
  const std::string listed = AsOperand(work->PathOf(list_name));
  const std::vector<std::string> pack =
      name == "zip"
          ? std::vector<std::string>{"-j", "-q", "-X", new_archive, listed}
          : std::vector<std::string>{"a", "-e", "-y", new_archive, listed};
  const int status = ctx.processes.Run(program, pack);
  Report(ctx, Outcome(name, program, status));
  if (status != 0) return ArchiveOutcome::kNotMade;
  if ((err = work->MoveOut(archive_name, archive)) != 0) {
    Report(ctx, "the new archive cannot replace " + archive + ": " +
                    DosErrorText(err));
    return ArchiveOutcome::kNotMade;
  }
  return ArchiveOutcome::kMade;
}

}  // namespace

std::string ArchiverCommandTail(const Settings& settings,
                                const std::string& master_dir) {
  return master_dir + settings.MasterArchiveName + " " +
         settings.ArchiverOptions + master_dir + settings.MasterListName +
         std::string(kCommentRedirection);
}

ArchiverChoice ChooseArchiver(char letter, const std::string& tail) {
  switch (letter) {
    case 'Z':
    case 'z': return ArchiverChoice{"PKZIP.EXE", tail, "zip"};
    case 'A':
    case 'a': return ArchiverChoice{"ARJ.EXE", " a " + tail, "arj"};
    default: return ArchiverChoice{};
  }
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> arguments;
  size_t pos = 0;
  while (pos < tail.size()) {
    size_t end = tail.find(' ', pos);
    if (end == std::string_view::npos) end = tail.size();
    if (end > pos) arguments.emplace_back(tail.substr(pos, end - pos));
    pos = end + 1;
  }
  return arguments;
}

ArchiveOutcome RunArchiver(RunContext& ctx, char letter,
                           const std::string& tail,
                           const std::string& archive_path,
                           const std::string& list_path) {
  const std::string nothing_runs = ctx.processes.RunsNothingBecause();
  if (!nothing_runs.empty()) {
    if (ctx.record) ctx.record->ArchiveNote("not run (" + nothing_runs + ")");
    return ArchiveOutcome::kNotRun;
  }
  ArchiverChoice choice = ChooseArchiver(letter, tail);
  if (choice.dos_program.empty()) {
    // The configuration admits only Z and A; anything else packs nothing.
    Report(ctx, std::string("no archiver for the letter '") + letter +
                    "'; the master list is not packed");
    return ArchiveOutcome::kNotExamined;
  }
  std::string program = ctx.processes.FindProgram(choice.dos_program);
  if (program.empty())
    return RunHostArchiver(ctx, choice.host_program, archive_path, list_path);
  // The DOS program (on the host typically a wrapper that starts it in an
  // emulator) gets the tail DOS would hand it: cut to DOS's limit and split
  // at blanks as a command line is.  Its name is a host path found on PATH,
  // which is run whole: cutting it to DOS's 79 characters would only make a
  // wrapper in a deep directory impossible to start.
  std::string dos_tail = choice.dos_tail.substr(0, kMaxCommandTail);
  int status = ctx.processes.Run(program, SplitCommandTail(dos_tail));
  Report(ctx, Outcome(choice.dos_program, program, status));
  return ArchiveOutcome::kNotExamined;
}

}  // namespace vantrel
