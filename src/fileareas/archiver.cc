#include "fileareas/archiver.h"

#include <ostream>

#include "run/run_context.h"
#include "run/settings.h"
#include "support/disk_interface.h"
#include "support/process.h"

namespace vantrel {

namespace {

// The DOS archivers read their archive comment from this file; the text is
// part of the tail and nothing here interprets it.
constexpr std::string_view kCommentRedirection = " <E:\\COMMENT.FIL";

// One line on the error stream when no terminal shows the console, so that
// a run from a script still tells whether the list was packed.
void Report(RunContext& ctx, const std::string& text) {
  if (!ctx.console_is_terminal) ctx.err << "vantrel: " << text << "\n";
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

// The host's zip or arj.  They get host paths, and none of the options of
// configuration line 8, which are written for the DOS programs.  The list is
// stored under its bare name.
//
// The archive must end up holding the new list only, also when an older
// archive of that name holds other files.  Neither tool can be told to
// start a fresh archive over an old one, and both refuse an emptied file,
// so an existing archive is first emptied with the tool's own delete
// command ("*" matches every entry; the pattern is the tool's, no shell is
// involved), then the list is packed into it.  zip keeps an emptied archive
// and answers a second delete with status 12 ("nothing to do"), which is
// fine; arj removes an emptied archive itself.  When the delete fails (an
// old file that is no archive at all, say) nothing is packed, so no old
// content can pass for the new list, and the line on the error stream gives
// that status.
void RunHostArchiver(RunContext& ctx, const std::string& name,
                     const std::string& archive_path,
                     const std::string& list_path) {
  std::string program = ctx.processes.FindHostProgram(name);
  if (program.empty()) {
    Report(ctx, "no archiver found (neither the DOS archiver nor " + name +
                    "); the master list is not packed");
    return;
  }
  std::string archive = AsOperand(ctx.disk.HostPath(archive_path));
  std::string list = AsOperand(ctx.disk.HostPath(list_path));
  if (archive.empty() || list.empty()) {
    Report(ctx, "archiver " + name + " not run: " +
                    (archive.empty() ? archive_path : list_path) +
                    " has no host path");
    return;
  }
  const bool zip = name == "zip";
  const int kZipNothingToDo = 12;
  int status = 0;
  if (ctx.disk.FileExists(archive_path)) {
    std::vector<std::string> clear =
        zip ? std::vector<std::string>{"-q", "-d", archive, "*"}
            : std::vector<std::string>{"d", "-y", archive, "*"};
    status = ctx.processes.Run(program, clear);
    if (zip && status == kZipNothingToDo) status = 0;
  }
  if (status == 0) {
    std::vector<std::string> pack =
        zip ? std::vector<std::string>{"-j", "-q", "-X", archive, list}
            : std::vector<std::string>{"a", "-e", "-y", archive, list};
    status = ctx.processes.Run(program, pack);
  }
  Report(ctx, Outcome(name, program, status));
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
    case 'z':
      return ArchiverChoice{"PKZIP.EXE", tail, "zip"};
    case 'A':
    case 'a':
      return ArchiverChoice{"ARJ.EXE", " a " + tail, "arj"};
    default:
      return ArchiverChoice{};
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

void RunArchiver(RunContext& ctx, char letter, const std::string& tail,
                 const std::string& archive_path,
                 const std::string& list_path) {
  ArchiverChoice choice = ChooseArchiver(letter, tail);
  if (choice.dos_program.empty()) {
    // The configuration admits only Z and A; anything else packs nothing.
    Report(ctx, std::string("no archiver for the letter '") + letter +
                    "'; the master list is not packed");
    return;
  }
  std::string program = ctx.processes.FindProgram(choice.dos_program);
  if (program.empty()) {
    RunHostArchiver(ctx, choice.host_program, archive_path, list_path);
    return;
  }
  // The DOS program (on the host typically a wrapper that starts it in an
  // emulator) gets the tail DOS would hand it: cut to DOS's limit and split
  // at blanks as a command line is.  Its name is a host path found on PATH,
  // which is run whole: cutting it to DOS's 79 characters would only make a
  // wrapper in a deep directory impossible to start.
  std::string dos_tail = choice.dos_tail.substr(0, kMaxCommandTail);
  int status = ctx.processes.Run(program, SplitCommandTail(dos_tail));
  Report(ctx, Outcome(choice.dos_program, program, status));
}

}  // namespace vantrel
