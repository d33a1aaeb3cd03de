#include "files/look_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/worker_pool.h"
#include "fixtures/scratch_drive.h"
#include "support/unique_fd.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The batch gives what the single queries give, for every kind of name: an
// exact one, one in another case, two names differing only in case, a
// missing one, a directory, and a path in another directory.  A small
// batch is measured by the calling thread, a large one side by side.
TEST_F(RealDiskTest, FilesProbedTogetherAreThoseProbedOneByOne) {
  for (int count : {10, 150}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      Write("Files/lower" + n + ".zip", std::string(i, 'x'));
      names.push_back("LOWER" + n + ".ZIP");
      Write("Files/EXACT" + n + ".ZIP", std::string(i + 1, 'x'));
      names.push_back("EXACT" + n + ".ZIP");
      names.push_back("GONE" + n + ".ZIP");
    }
    Write("Files/twice.txt", "1");
    Write("Files/TWICE.TXT", "22");
    names.push_back("twice.txt");
    names.push_back("TWICE.TXT");
    names.push_back("Twice.Txt");
    fs::create_directories(Host("Files/SubDir"));
    names.push_back("SUBDIR");
    Write("Files/Deeper/INSIDE.ZIP", "123");
    names.push_back("DEEPER\\INSIDE.ZIP");
    names.push_back("LOWER7.ZIP");

    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    std::vector<DiskInterface::FileProbe> together;
    disk.ProbeFilesIn("C:\\FILES\\", names, &together);
    ASSERT_EQ(names.size(), together.size());
    RealDiskInterface fresh(DriveMap{{{'C', root_}}});
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string path = "C:\\FILES\\" + names[i];
      EXPECT_EQ(fresh.FileSizeOf(path), together[i].size) << path;
      EXPECT_EQ(fresh.FileExists(path), together[i].exists) << path;
    }
    const size_t base = 3 * static_cast<size_t>(count);
    EXPECT_EQ(7, together[7 * 3].size);
    EXPECT_EQ(8, together[7 * 3 + 1].size);
    EXPECT_FALSE(together[7 * 3 + 2].exists);
    // Of twice.txt and TWICE.TXT every spelling finds the one in capitals.
    EXPECT_EQ(2, together[base].size);
    EXPECT_EQ(2, together[base + 1].size);
    EXPECT_EQ(2, together[base + 2].size);
    EXPECT_TRUE(together[base + 3].exists);
    EXPECT_EQ(-1, together[base + 3].size);
    EXPECT_EQ(3, together[base + 4].size);
  }
}

// A large directory read ahead gives the same answers as one read when
// first needed, and a read-ahead never used is given up cleanly.
TEST_F(RealDiskTest, DirectoryReadAheadChangesNoAnswer) {
  for (int i = 0; i < 800; ++i)
    Write("Big/Mixed_Case_Name_" + std::to_string(i) + ".Zip",
          std::string(i % 7, 'x'));
  Write("Other/ONE.TXT", "1");
  {
    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    disk.PrepareDirectory("C:\\BIG\\");
    EXPECT_EQ(5, disk.FileSizeOf("C:\\BIG\\MIXED_CASE_NAME_12.ZIP"));
    EXPECT_TRUE(disk.FileExists("C:\\big\\mixed_case_name_799.zip"));
    EXPECT_FALSE(disk.FileExists("C:\\BIG\\MIXED_CASE_NAME_800.ZIP"));
    std::vector<std::string> names = {"MIXED_CASE_NAME_3.ZIP", "GONE.ZIP"};
    std::vector<DiskInterface::FileProbe> probes;
    disk.ProbeFilesIn("C:\\BIG\\", names, &probes);
    EXPECT_EQ(3, probes[0].size);
    EXPECT_FALSE(probes[1].exists);
  }
  {
    // Read ahead, then other work, a change by another program, and the end.
    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    disk.PrepareDirectory("C:\\BIG\\");
    disk.PrepareDirectory("C:\\NOWHERE\\");
    EXPECT_EQ(1, disk.FileSizeOf("C:\\OTHER\\one.txt"));
    disk.PrepareDirectory("C:\\BIG\\");
    disk.FilesChangedByOthers();
    EXPECT_EQ(6, disk.FileSizeOf("C:\\BIG\\MIXED_CASE_NAME_6.ZIP"));
    disk.PrepareDirectory("C:\\BIG\\");
  }
}

// Answers worked out ahead are those the lookups give themselves: for
// names in another case, missing ones, a directory and a path elsewhere;
// for names asked out of the listing's order; and for files the program
// writes or creates in the directory after the hint.  What another program
// does there after FilesChangedByOthers is seen too.  The same holds with
// the helper threads switched off, and then no thread is started.
TEST_F(RealDiskTest, LookupsWorkedOutAheadAnswerAsTheLookupsThemselves) {
  for (const bool helper_threads : {true, false}) {
    SCOPED_TRACE(helper_threads ? "helper threads" : "main thread alone");
    std::string listing;
    std::vector<std::string> names;
    for (int i = 0; i < 900; ++i) {
      const std::string n = std::to_string(i);
      Write("Big/Mixed_Case_Name_" + n + ".Zip", std::string(i % 7, 'x'));
      names.push_back("MIXED_CASE_NAME_" + n + ".ZIP");
      if (i % 10 == 0) names.push_back("GONE" + n + ".ZIP");
    }
    fs::create_directories(Host("Big/SubDir"));
    Write("Big/Deeper/INSIDE.ZIP", "123");
    for (const char* extra : {"SUBDIR", "DEEPER\\INSIDE.ZIP", "", "NEW.TXT",
                              "WRITTEN.TXT", "Big.Lst"})
      names.push_back(extra);
    for (const std::string& name : names) listing += name + "\n";
    Write("Big/BIG.LST", listing);
    Write("Big/WRITTEN.TXT", "1");
    Write("Other/ONE.TXT", "1");

    RealDiskInterface disk(DriveMap{{{'C', root_}}}, helper_threads);
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine);
    disk.PrepareLookups("C:\\OTHER\\", "NONE.LST", NamesPerLine);
    // The program's own writes after the hint: a new file, a file grown,
    // and a file read before.
    int err = 0;
    auto created = disk.Create("C:\\BIG\\new.txt", &err);
    ASSERT_TRUE(created);
    auto grown = disk.OpenForAppend("C:\\BIG\\WRITTEN.TXT", &err);
    ASSERT_TRUE(grown);
    ASSERT_EQ(0, grown->Write("2345"));
    ASSERT_EQ(0, grown->Close());
    std::vector<DiskInterface::FileProbe> probes, part;
    // In two batches, the second with a name out of order first.
    const size_t half = names.size() / 2;
    disk.ProbeFilesIn(
        "C:\\BIG\\",
        std::vector<std::string>(names.begin(), names.begin() + half), &part);
    probes = part;
    std::vector<std::string> rest(names.begin() + half, names.end());
    rest.insert(rest.begin(), "MIXED_CASE_NAME_1.ZIP");
    disk.ProbeFilesIn("C:\\BIG\\", rest, &part);
    ASSERT_EQ(rest.size(), part.size());
    EXPECT_EQ(1, part[0].size);
    probes.insert(probes.end(), part.begin() + 1, part.end());
    ASSERT_EQ(names.size(), probes.size());
    RealDiskInterface fresh(DriveMap{{{'C', root_}}});
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string path = "C:\\BIG\\" + names[i];
      EXPECT_EQ(fresh.FileSizeOf(path), probes[i].size) << path;
      EXPECT_EQ(fresh.FileExists(path) && !names[i].empty(), probes[i].exists)
          << path;
    }
    EXPECT_TRUE(probes[names.size() - 3].exists);  // NEW.TXT, made since
    EXPECT_EQ(5, probes[names.size() - 2].size);   // WRITTEN.TXT, grown
    EXPECT_EQ(static_cast<int64_t>(listing.size()), probes.back().size);
    // Once handed out, the answers are asked afresh.
    Write("Big/Mixed_Case_Name_3.Zip", "grown since");
    disk.FilesChangedByOthers();
    disk.ProbeFilesIn("C:\\BIG\\", {"MIXED_CASE_NAME_3.ZIP"}, &part);
    EXPECT_EQ(11, part[0].size);
    EXPECT_EQ(1, disk.FileSizeOf("C:\\OTHER\\one.txt"));
    // A hint left unused is given up at the end.
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine);
    EXPECT_EQ(helper_threads, disk.StartedThreads());
  }
}

// The scan reads a listing read ahead through the helper's descriptor,
// from its first byte, and only as it was at the hint: after the program
// wrote in its directory the listing is opened afresh, and a second
// reading opens it again.
TEST_F(RealDiskTest, ListingReadAheadIsReadWholeAndNeverOlderThanAWrite) {
  struct Case {
    const char* label;
    bool write_after_hint;
  } cases[] = {{"as hinted", false}, {"replaced after the hint", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write("Area/SFFILES.BBS", "ONE.ZIP\r\nTWO.ZIP\r\n");
    Write("Area/ONE.ZIP", "1");
    disk_ = std::make_unique<RealDiskInterface>(DriveMap{{{'C', root_}}});
    disk_->PrepareLookups("C:\\AREA\\", "SFFILES.BBS", NamesPerLine);
    disk_->PrepareLookups("C:\\OTHER\\", "SFFILES.BBS", NamesPerLine);
    std::string expected = "ONE.ZIP\r\nTWO.ZIP\r\n";
    if (c.write_after_hint) {
      int err = 0;
      auto replacement =
          disk_->CreateReplacement("C:\\AREA\\SFFILES.BBS", &err);
      ASSERT_TRUE(replacement);
      ASSERT_EQ(0, replacement->Write("NEW.ZIP\r\n"));
      ASSERT_EQ(0, replacement->Close());
      expected = "NEW.ZIP\r\n";
    }
    EXPECT_EQ(expected, ReadBoard("C:\\AREA\\SFFILES.BBS"));
    EXPECT_EQ(expected, ReadBoard("C:\\AREA\\SFFILES.BBS"));
    EXPECT_EQ(1, disk_->FileSizeOf("C:\\AREA\\ONE.ZIP"));
    disk_.reset();
  }
}

// The helper's part alone, on the test's thread: from a job of the
// directory's path, the listing's name and no other state, the result
// holds the directory and the listing opened, the directory's index, its
// temporary-looking names, and the listing's names with their answers (a
// name with a separator is left to the lookup); measured alone or side by
// side on the pool, the answers are the same.  What the job hands over to
// close is closed.
TEST_F(RealDiskTest, WorkAheadFillsTheResultFromTheJobAlone) {
  Write("Area/Mixed.Zip", "12345");
  Write("Area/.SFFILES.BBS.vantrel-Ab12Cd", "left");
  fs::create_directories(Host("Area/Sub"));
  const std::string listing = "MIXED.ZIP\nGONE.ZIP\nSUB\nSUB\\X.ZIP\n";
  Write("Area/SFFILES.BBS", listing);
  // Enough names that the directory counts as large for the pool.
  for (int i = 0; i < 1000; ++i)
    Write("Area/FILLER" + std::to_string(i) + ".ZIP", "");
  WorkerPool pool(2);
  for (const bool side_by_side : {false, true}) {
    SCOPED_TRACE(side_by_side ? "on the pool" : "alone");
    const int handed = ::open(Host("Area").c_str(), O_PATH);
    ASSERT_GE(handed, 0);
    LookAheadJob job;
    job.dir = Host("Area");
    job.listing_name = "SFFILES.BBS";
    job.names_of = NamesPerLine;
    job.pool = side_by_side ? &pool : nullptr;
    job.may_make_pool = false;
    job.to_close = {handed};
    LookAheadResult result;
    WorkAhead(job, &result);
    // Closed (its number may be one of the helper's own since).
    EXPECT_TRUE(::fcntl(handed, F_GETFD) == -1 ||
                handed == result.dir_fd.get() ||
                handed == result.listing_fd.get());
    ASSERT_TRUE(result.dir_fd.valid());
    ASSERT_TRUE(result.listing_fd.valid());
    EXPECT_EQ(static_cast<int64_t>(listing.size()), result.listing_size);
    bool ambiguous = false;
    EXPECT_EQ("Mixed.Zip", result.index.Find("MIXED.ZIP", &ambiguous));
    EXPECT_EQ(std::vector<std::string>{".SFFILES.BBS.vantrel-Ab12Cd"},
              result.temporaries);
    EXPECT_EQ((std::vector<std::string>{"MIXED.ZIP", "GONE.ZIP", "SUB",
                                        "SUB\\X.ZIP"}),
              result.names);
    ASSERT_EQ(4u, result.answers.size());
    EXPECT_EQ((std::vector<char>{1, 1, 1, 0}), result.answered);
    EXPECT_EQ(5, result.answers[0].size);
    EXPECT_FALSE(result.answers[1].exists);
    EXPECT_TRUE(result.answers[2].exists);
    EXPECT_EQ(-1, result.answers[2].size);
    EXPECT_FALSE(result.pool);
  }
  // A directory that is not there gives nothing, and no pin of a listing.
  LookAheadJob missing;
  missing.dir = Host("Gone");
  missing.listing_name = "SFFILES.BBS";
  missing.names_of = NamesPerLine;
  LookAheadResult result;
  WorkAhead(missing, &result);
  EXPECT_FALSE(result.dir_fd.valid());
  EXPECT_FALSE(result.listing_fd.valid());
}

}  // namespace
}  // namespace vantrel
