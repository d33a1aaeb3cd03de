/*
 * Reads conference records by index and counts a conference's messages from the length of its
 * pointer file, without reading that file's contents. ConferencesFile and MessagePointers own
 * their open files and keep the path for error messages. OpenConferences must succeed before
 * ConferenceCount or ReadConference, which use the file unchecked, whereas HeldMessageCount opens
 * its file itself when needed.
 */
#include "board/conferences.h"

#include <algorithm>

#include "board/record_fields.h"

namespace vantrel {

namespace {

constexpr int kLevelOffset = 0;
constexpr int kEchoMailOffset = 2;
// The length byte is at 3 and the text fills 4 to 43, so the next flag lies at 44.
constexpr int kDescriptionOffset = 3;
constexpr int kExactLevelOffset = 44;

}  // namespace

ConferenceRecord DecodeConferenceRecord(const char* bytes) {
  ConferenceRecord r;
  r.securityLevel = Int16At(bytes, kLevelOffset);
  r.echoMail = bytes[kEchoMailOffset] != 0;
  r.description =
      CountedTextAt(bytes, kDescriptionOffset, kDescriptionCapacity);
  r.exactLevel = bytes[kExactLevelOffset] != 0;
  return r;
}

Status OpenConferences(DiskInterface& disk, const std::string& path,
                       ConferencesFile* conferences) {
  conferences->path = path;
  int err = 0;
  conferences->file = OpenForSharedReading(disk, conferences->path, &err);
  if (!conferences->file)
    return Status::Fatal(ErrorKind::FileError, "Error Reseting SFMConf.Dat");
  return Status();
}

Result<int64_t> ConferenceCount(ConferencesFile& conferences) {
  int64_t size = 0;
  if (int err = conferences.file->Size(&size))
    return Status::IoError(err, "reading", conferences.path);
  return size / kConferenceRecordSize;
}

// Does not check k against the count: an index past the end shows up as a short read. A single
// Read must deliver all 128 bytes, or the record is refused.
Result<ConferenceRecord> ReadConference(ConferencesFile& conferences,
                                        int64_t k) {
  if (int err = conferences.file->Seek(k * kConferenceRecordSize))
    return Status::IoError(err, "seeking", conferences.path);
  char bytes[kConferenceRecordSize];
  size_t got = 0;
  if (int err = conferences.file->Read(bytes, sizeof bytes, &got))
    return Status::IoError(err, "reading", conferences.path);
  if (got != sizeof bytes)
    return Status::IoError(dos::kShortRead, "reading", conferences.path);
  return DecodeConferenceRecord(bytes);
}

Status CloseConferences(ConferencesFile& conferences) {
  if (!conferences.file) return Status();
  int err = conferences.file->Close();
  // Released even when closing failed, so a second call finds no file and returns success.
  conferences.file.reset();
  if (err) return Status::IoError(err, "closing", conferences.path);
  return Status();
}

std::string MessagePointerPath(const std::string& msg_ptr_dir, int area) {
  std::string number = std::to_string(area);
  // Pads to two digits and never cuts: 1 gives SFMSG01.PTR, 123 gives SFMSG123.PTR.
  if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
  return msg_ptr_dir + "SFMSG" + number + ".PTR";
}

Result<int64_t> MessageCount(DiskInterface& disk,
                             const std::string& msg_ptr_dir, int area) {
  // Starts with no file held, so HeldMessageCount has to open one. If counting fails, the early
  // return leaves the file to its unique_ptr.
  MessagePointers pointers;
  Result<int64_t> count = HeldMessageCount(disk, msg_ptr_dir, area, &pointers);
  if (!count.ok()) return count;
  VANTREL_RETURN_IF_FAILED(CloseMessagePointers(&pointers));
  return count;
}

Result<int64_t> HeldMessageCount(DiskInterface& disk,
                                 const std::string& msg_ptr_dir, int area,
                                 MessagePointers* pointers) {
  // A held file is reused by area number alone; msg_ptr_dir matters only when a file is opened.
  // The old file is closed before area and path change, so that a closing error names the right
  // file. After a failed open no file is held, and the next call tries again.
  if (!pointers->file || pointers->area != area) {
    VANTREL_RETURN_IF_FAILED(CloseMessagePointers(pointers));
    pointers->area = area;
    pointers->path = MessagePointerPath(msg_ptr_dir, area);
    int err = 0;
    pointers->file = OpenForSharedReading(disk, pointers->path, &err);
    // The message names no area: "xx" stands in it as written.
    if (!pointers->file)
      return Status::Fatal(ErrorKind::FileError, "Error reading SFMSGxx File");
  }
  int64_t size = 0;
  if (int size_err = pointers->file->Size(&size))
    return Status::IoError(size_err, "reading", pointers->path);
  return size / kMessagePointerSize;
}

Status CloseMessagePointers(MessagePointers* pointers) {
  if (!pointers->file) return Status();
  int err = pointers->file->Close();
  pointers->file.reset();
  if (err) return Status::IoError(err, "closing", pointers->path);
  return Status();
}

}  // namespace vantrel
