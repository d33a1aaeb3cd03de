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
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine, false);
    disk.PrepareLookups("C:\\OTHER\\", "NONE.LST", NamesPerLine, false);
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
    disk.PrepareLookups("C:\\BIG\\", "BIG.LST", NamesPerLine, false);
    EXPECT_EQ(helper_threads, disk.StartedThreads());
  }
}

// The areas are hinted two ahead, so two directories are worked out at
// once: whatever order their lookups come in, and whatever the program
// writes in the second after its hint (a file made, one grown), the
// answers are those of the lookups themselves.
TEST_F(RealDiskTest, AreasHintedTwoAheadAnswerInAnyOrder) {
  const std::vector<std::string> dirs = {"A", "B", "C"};
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("F" + std::to_string(i) + ".ZIP");
  names.insert(names.end(), {"GONE.ZIP", "NEW.ZIP"});
  for (const std::string& dir : dirs) {
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    Write(dir + "/SFFILES.BBS", listing);
    for (int i = 0; i < 40; ++i)
      Write(dir + "/f" + std::to_string(i) + ".zip", std::string(i % 5, 'x'));
  }
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
  for (const bool helper_threads : {true, false}) {
    for (const std::vector<int>& order : orders) {
      SCOPED_TRACE(std::to_string(helper_threads) + " " +
                   std::to_string(order[0]) + std::to_string(order[1]));
      fs::remove(Host("B/NEW.ZIP"));
      Write("B/f0.zip", "");
      RealDiskInterface disk(DriveMap{{{'C', root_}}}, helper_threads);
      disk.PrepareLookups("C:\\A\\", "SFFILES.BBS", NamesPerLine, false);
      disk.PrepareLookups("C:\\B\\", "SFFILES.BBS", NamesPerLine, false);
      int err = 0;
      auto created = disk.Create("C:\\B\\NEW.ZIP", &err);
      ASSERT_TRUE(created);
      ASSERT_EQ(0, created->Write("new"));
      ASSERT_EQ(0, created->Close());
      auto grown = disk.OpenForAppend("C:\\B\\F0.ZIP", &err);
      ASSERT_TRUE(grown);
      ASSERT_EQ(0, grown->Write("12"));
      ASSERT_EQ(0, grown->Close());
      disk.PrepareLookups("C:\\C\\", "SFFILES.BBS", NamesPerLine, false);
      RealDiskInterface fresh(DriveMap{{{'C', root_}}});
      for (int d : order) {
        const std::string dir = "C:\\" + dirs[d] + "\\";
        std::vector<DiskInterface::FileProbe> probes;
        disk.ProbeFilesIn(dir, names, &probes);
        ASSERT_EQ(names.size(), probes.size());
        for (size_t i = 0; i < names.size(); ++i) {
          const std::string path = dir + names[i];
          EXPECT_EQ(fresh.FileSizeOf(path), probes[i].size) << path;
          EXPECT_EQ(fresh.FileExists(path), probes[i].exists) << path;
        }
      }
      EXPECT_EQ(helper_threads, disk.StartedThreads());
    }
  }
  EXPECT_EQ(
      2,
      RealDiskInterface(DriveMap{{{'C', root_}}}).FileSizeOf("C:\\B\\F0.ZIP"));
}

// A listing hinted as one the run replaces gets its replacement's
// temporary file made on the helper, which the replacement then writes;
// one never taken (the area not reached, the hint given up) is removed,
// and none is made for a listing the run may not replace, without the
// hint, or without helper threads.
TEST_F(RealDiskTest, TemporaryMadeAheadIsTakenOrRemoved) {
  auto temporaries = [this] {
    size_t count = 0;
    for (const std::string& name : Names("Area"))
      count += name.rfind(".SFFILES.BBS.vantrel-", 0) == 0;
    return count;
  };
  struct Case {
    const char* label;
    bool replaced_hint;
    bool helper_threads;
    mode_t mode;
    size_t made;
  } cases[] = {{"replaced", true, true, 0644, 1},
               {"not hinted as replaced", false, true, 0644, 0},
               {"read-only", true, true, 0444, 0},
               {"main thread alone", true, false, 0644, 0}};
  for (const Case& c : cases) {
    for (const char* end : {"replaced", "not reached", "given up"}) {
      SCOPED_TRACE(std::string(c.label) + ", " + end);
      Write("Area/SFFILES.BBS", "ONE.ZIP\r\n");
      fs::permissions(Host("Area/SFFILES.BBS"), static_cast<fs::perms>(c.mode));
      Write("Area/ONE.ZIP", "1");
      auto disk = std::make_unique<RealDiskInterface>(DriveMap{{{'C', root_}}},
                                                      c.helper_threads);
      disk->PrepareLookups("C:\\AREA\\", "SFFILES.BBS", NamesPerLine,
                           c.replaced_hint);
      // The lookups wait for the helper.
      std::vector<DiskInterface::FileProbe> probes;
      disk->ProbeFilesIn("C:\\AREA\\", {"ONE.ZIP"}, &probes);
      EXPECT_EQ(1, probes[0].size);
      EXPECT_EQ(c.made, temporaries());
      if (std::string(end) == "replaced" && c.mode == 0644) {
        int err = 0;
        auto replacement =
            disk->CreateReplacement("C:\\AREA\\SFFILES.BBS", &err);
        ASSERT_TRUE(replacement);
        EXPECT_EQ(std::max<size_t>(c.made, 1), temporaries());
        ASSERT_EQ(0, replacement->Write("NEW.ZIP\r\n"));
        ASSERT_EQ(0, replacement->Close());
        EXPECT_EQ("NEW.ZIP\r\n", Read("Area/SFFILES.BBS"));
      }
      if (std::string(end) == "given up") disk->FilesChangedByOthers();
      if (std::string(end) != "not reached") {
        EXPECT_EQ(0u, temporaries());
      }
      disk.reset();
      EXPECT_EQ((std::set<std::string>{"ONE.ZIP", "SFFILES.BBS"}),
                Names("Area"));
      fs::permissions(Host("Area/SFFILES.BBS"), fs::perms::owner_all);
    }
  }
  // A listing of two names is not kept as its backup: the file made for
  // its replacement is removed with the pin all the same.
  Write("Area/SFFILES.BBS", "ONE.ZIP\r\n");
  fs::create_hard_link(Host("Area/SFFILES.BBS"), Host("Area/SECOND.NAM"));
  {
    RealDiskInterface disk(DriveMap{{{'C', root_}}});
    disk.PrepareLookups("C:\\AREA\\", "SFFILES.BBS", NamesPerLine, true);
    std::vector<DiskInterface::FileProbe> probes;
    disk.ProbeFilesIn("C:\\AREA\\", {"ONE.ZIP"}, &probes);
    EXPECT_EQ(1u, temporaries());
    EXPECT_NE(0, disk.KeepListingAsBackup("C:\\AREA\\SFFILES.BBS",
                                          "C:\\AREA\\SFFILES.BAK"));
  }
  EXPECT_EQ((std::set<std::string>{"ONE.ZIP", "SECOND.NAM", "SFFILES.BBS"}),
            Names("Area"));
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
    disk_->PrepareLookups("C:\\AREA\\", "SFFILES.BBS", NamesPerLine, false);
    disk_->PrepareLookups("C:\\OTHER\\", "SFFILES.BBS", NamesPerLine, false);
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
  // A smaller directory's files, shared out with a few threads through the
  // directory's one descriptor, get the answers they get alone.
  std::string small_listing;
  for (int i = 0; i < 60; ++i) {
    Write("Small/S" + std::to_string(i) + ".Zip", std::string(i % 3, 'x'));
    small_listing += "S" + std::to_string(i) + ".ZIP\n";
  }
  small_listing += "MISSING.ZIP\n";
  Write("Small/SFFILES.BBS", small_listing);
  WorkerPool small_pool(2);
  std::vector<std::vector<DiskInterface::FileProbe>> answers;
  for (WorkerPool* shared : {static_cast<WorkerPool*>(nullptr), &small_pool}) {
    LookAheadJob job;
    job.dir = Host("Small");
    job.listing_name = "SFFILES.BBS";
    job.names_of = NamesPerLine;
    job.may_make_pool = false;
    job.small_pool = shared;
    LookAheadResult result;
    WorkAhead(job, &result);
    ASSERT_EQ(61u, result.answers.size());
    EXPECT_EQ(std::vector<char>(61, 1), result.answered);
    EXPECT_EQ(2, result.answers[59].size);
    EXPECT_FALSE(result.answers[60].exists);
    answers.push_back(result.answers);
  }
  for (size_t i = 0; i < answers[0].size(); ++i) {
    EXPECT_EQ(answers[0][i].size, answers[1][i].size) << i;
    EXPECT_EQ(answers[0][i].exists, answers[1][i].exists) << i;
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
