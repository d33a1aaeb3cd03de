// SFMConf.DAT, one 128-byte record per message conference, and the
// conferences' message pointer files SFMSGnn.PTR, whose length gives the
// number of messages.
#ifndef VANTREL_BOARD_CONFERENCES_H_
#define VANTREL_BOARD_CONFERENCES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "files/disk_interface.h"
#include "support/status.h"

namespace vantrel {

constexpr int kConferenceRecordSize = 128;
constexpr int kMessagePointerSize = 256;
constexpr int kDescriptionCapacity = 40;

struct ConferenceRecord {
  int16_t securityLevel = 0;
  bool echoMail = false;
  std::string description;  // at most 40 characters
  bool exactLevel = false;
};

// Decodes one record (at least kConferenceRecordSize bytes).  A length byte
// above 40 is taken as 40.
ConferenceRecord DecodeConferenceRecord(const char* bytes);

// SFMConf.DAT held open for the whole message-area pass.
struct ConferencesFile {
  std::unique_ptr<InputFile> file;
  std::string path;
};

// The conferences' file name in SpitfireDir.
constexpr char kConferencesFile[] = "SFMConf.DAT";

// Opens the conferences' file at `path` for shared reading.  Failure: the
// fatal "Error Reseting SFMConf.Dat".
Status OpenConferences(DiskInterface& disk, const std::string& path,
                       ConferencesFile* conferences);
// The number of whole records in the file now.
Result<int64_t> ConferenceCount(ConferencesFile& conferences);
// Reads record k.  A record that cannot be read in full is the run-time
// I/O error 100.
Result<ConferenceRecord> ReadConference(ConferencesFile& conferences,
                                        int64_t k);
Status CloseConferences(ConferencesFile& conferences);

// MsgPtrDir + "SFMSG" + the area number with at least two digits + ".PTR".
std::string MessagePointerPath(const std::string& msg_ptr_dir, int area);

// The number of messages of a conference: its pointer file's length div 256,
// the file opened afresh on every call.  Failure to open it: the fatal
// "Error reading SFMSGxx File".
//
// The board holds this count in 16 bits, which a pointer file of 32,768
// records (8 MB) or more would overflow into a negative or wrapped number.
// It is held in 64 bits here so that such a conference shows its real
// number of messages and adds it to the totals whole.
Result<int64_t> MessageCount(DiskInterface& disk,
                             const std::string& msg_ptr_dir, int area);

// A conference's pointer file held open while its rows are written to
// every list that takes it.  Its length is asked afresh for every list, so
// messages the board adds meanwhile are counted as before, but the file is
// opened once per conference and not once per list: with a thousand lists
// the opens would cost far more than the rest of the pass.
struct MessagePointers {
  int area = 0;
  std::string path;
  std::unique_ptr<InputFile> file;
};
// The number of messages of `area` now, opening its pointer file in
// `msg_ptr_dir` on the first call for that area (closing the one held for
// another area).
// Failure to open it: the fatal "Error reading SFMSGxx File".
Result<int64_t> HeldMessageCount(DiskInterface& disk,
                                 const std::string& msg_ptr_dir, int area,
                                 MessagePointers* pointers);
// Closes the held pointer file, if any.
Status CloseMessagePointers(MessagePointers* pointers);

}  // namespace vantrel

#endif  // VANTREL_BOARD_CONFERENCES_H_
