// DOS file names resolved on a case-sensitive file system; safe replacement.
#include "stationfile/dosfiles.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "tests/file_size_limit.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh directory tree; the test runs inside its "work" subdirectory.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("dosfiles");
    root_ = folder_->path();
    fs::create_directories(root_ / "work" / "stations" / "Sub");
    write(root_ / "UP.TD4", "one up");
    write(root_ / "work" / "boston.td4", "boston");
    write(root_ / "work" / "stations" / "boston.td4", "in stations");
    write(root_ / "work" / "stations" / "Sub" / "x.cr4", "deep");
    fs::current_path(root_ / "work");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "work" / "locked", fs::perms::owner_all, ec);
    folder_.reset();
  }
  static std::string content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int files_in(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
  std::optional<testing_support::TempFolder> folder_;
  fs::path root_;
};

TEST_F(DosFiles, ResolveExistingFindsNamesInAnyCase) {
  struct Case {
    std::string dos_name, content;
  } cases[] = {
      {"..\\UP.TD4", "one up"},
      {"../up.td4", "one up"},
      {"BOSTON.TD4", "boston"},
      {"STATIONS/BOSTON.TD4", "in stations"},
      {"STATIONS\\BOSTON.TD4", "in stations"},
      {".\\Stations\\.\\SUB\\X.CR4", "deep"},
      {"..\\WORK\\STATIONS\\SUB\\X.CR4", "deep"},
  };
  for (const auto& c : cases) {
    fs::path p = sf::resolve_existing(c.dos_name);
    EXPECT_EQ(content(p), c.content) << c.dos_name << " -> " << p;
  }
  EXPECT_EQ(content(sf::resolve_existing((root_ / "WORK" / "BOSTON.TD4").string())), "boston");
  EXPECT_EQ(sf::resolve_existing("STATIONS\\MISSING.TD4"), fs::path("STATIONS/MISSING.TD4"));
}

TEST_F(DosFiles, ResolveForWritingKeepsTheLastComponent) {
  EXPECT_EQ(sf::resolve_for_writing("STATIONS\\SUB\\New.TD4"), fs::path("stations/Sub/New.TD4"));
  EXPECT_EQ(sf::resolve_for_writing("NEW.TD4"), fs::path("NEW.TD4"));
  EXPECT_EQ(sf::resolve_for_writing("..\\NEW.TD4"), fs::path("../NEW.TD4"));
}

TEST_F(DosFiles, ReplaceFileReplacesWholeAndLeavesNoTemporary) {
  const fs::path target = "stations/boston.td4";
  sf::replace_file(target, "new content\r\n", 99);
  EXPECT_EQ(content(target), "new content\r\n");
  EXPECT_EQ(files_in("stations"), 2);  // boston.td4 and Sub
  sf::replace_file("created.td4", "x", 99);
  EXPECT_EQ(content("created.td4"), "x");
}

TEST_F(DosFiles, ReplaceFileFailureKeepsTheOldFile) {
  try {
    sf::replace_file("nowhere/BOSTON.TD4", "x", 4321);
    ADD_FAILURE() << "no failure";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::failure_number_from_errno(ENOENT));
    EXPECT_EQ(f.place, 4321);
  }
  EXPECT_FALSE(fs::exists("nowhere"));

  // A target that cannot be renamed over (a directory in its place): the
  // temporary file is removed again.
  fs::create_directory("stations/DIR.TD4");
  write("stations/DIR.TD4/keep", "kept");
  EXPECT_THROW(sf::replace_file("stations/DIR.TD4", "x", 4323), con::Failure);
  EXPECT_EQ(content("stations/DIR.TD4/keep"), "kept");
  EXPECT_EQ(files_in("stations"), 3);  // boston.td4, Sub, DIR.TD4

  // A directory the user cannot write to. Root is not stopped by the mode
  // bits, so as root the attempt runs in a child process as user "nobody".
  fs::create_directory("locked");
  write("locked/OLD.TD4", "old");
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  auto attempt = []() -> int {
    try {
      sf::replace_file("locked/OLD.TD4", "new", 4322);
    } catch (const con::Failure& f) {
      return f.place == 4322 ? f.number : -1;
    }
    return 0;
  };
  int number;
  if (::geteuid() != 0) {
    number = attempt();
  } else {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
      ::_exit(attempt() & 0xff);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    number = WEXITSTATUS(status);
    ASSERT_NE(number, 255) << "could not become nobody";
  }
  EXPECT_EQ(number, con::failure_number_from_errno(EACCES));
  EXPECT_EQ(content("locked/OLD.TD4"), "old");
  EXPECT_EQ(files_in("locked"), 1);
}

TEST_F(DosFiles, AppendAndRead) {
  sf::append_file("LIST.T&C", "a\r\n", 1);
  sf::append_file("LIST.T&C", "b\r\n", 1);
  EXPECT_EQ(sf::read_file("LIST.T&C", 1), "a\r\nb\r\n");
  try {
    sf::read_file("MISSING.TD4", 2224);
    ADD_FAILURE() << "no failure";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::failure_number_from_errno(ENOENT));
    EXPECT_EQ(f.place, 2224);
  }
  EXPECT_THROW(sf::append_file("nowhere/LIST.T&C", "x", 3), con::Failure);
}

// Writes cut short as on a full disk: the file size limit stops each write
// part-way, after the bytes below the limit were written.
TEST_F(DosFiles, WriteCutShortKeepsTheOldFileByteForByteAndLeavesNoTemporary) {
  const std::string old_list(900, 'L');
  const std::string line = "\"" + std::string(77, 'N') + "\"\r\n";
  struct Case {
    const char* name;
    void (*write)(const fs::path&, std::string_view, int);
    std::string content;
  } cases[] = {
      {"replace", sf::replace_file, std::string(5000, 'R')},
      {"append", sf::append_file, line},  // the limit falls inside the line
  };
  for (const Case& c : cases) {
    write("stations/LIST.T&C", old_list);
    const auto before = testing_support::folder_snapshot("stations");
    try {
      testing_support::FileSizeLimit limit(old_list.size() + 40);
      c.write("stations/LIST.T&C", c.content, 6320);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const con::Failure& f) {
      EXPECT_EQ(f.number, con::kDiskFull) << c.name;
      EXPECT_EQ(f.place, 6320) << c.name;
    }
    EXPECT_EQ(testing_support::folder_snapshot("stations"), before) << c.name;
  }
}

TEST_F(DosFiles, AppendKeepsThePermissionsAndWritesThroughALink) {
  write("stations/LIST.T&C", "a\r\n");
  ASSERT_EQ(::chmod("stations/LIST.T&C", 0640), 0);
  fs::create_symlink("stations/LIST.T&C", "LINK.T&C");
  sf::append_file("LINK.T&C", "b\r\n", 1);
  EXPECT_TRUE(fs::is_symlink("LINK.T&C"));
  EXPECT_EQ(content("stations/LIST.T&C"), "a\r\nb\r\n");
  EXPECT_EQ(fs::status("stations/LIST.T&C").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files_in("stations"), 3);  // boston.td4, Sub, LIST.T&C, no temporary
}

TEST_F(DosFiles, EndlessDeviceFailsAtThePlaceOfTheRead) {
  try {
    sf::read_file("/dev/zero", 2224);
    ADD_FAILURE() << "no failure";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::kOutOfMemory);
    EXPECT_EQ(f.place, 2224);
  }
}

TEST_F(DosFiles, PipeWithoutWriterReadsAsEmptyInsteadOfWaiting) {
  ASSERT_EQ(::mkfifo("PIPE.TD4", 0600), 0);
  EXPECT_EQ(sf::read_file("PIPE.TD4", 2224), "");
}

}  // namespace

namespace {

TEST_F(DosFiles, WritersInOtherProcessesAndThreadsLoseNoLine) {
  constexpr int kProcesses = 12, kThreads = 3, kLines = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([p, t] {
          for (int k = 0; k < kLines; ++k)
            sf::append_file("LIST.T&C", std::to_string(p) + "." + std::to_string(t) + "." + std::to_string(k) + "\r\n", 1);
        });
      }
      for (std::thread& t : threads) t.join();
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string list = content("LIST.T&C");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kProcesses * kThreads * kLines);
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_NE(list.find("\n" + std::to_string(p) + ".2.9\r"), std::string::npos) << p;
  EXPECT_EQ(files_in("."), 3);  // boston.td4, stations, LIST.T&C
}

TEST_F(DosFiles, FolderLockNestsWaitsAndEndsWithItsProcess) {
  {
    // Nested in one thread: the cycle's own writes do not wait for it.
    const sf::FolderLock outer(".", 1);
    const sf::FolderLock inner("stations/..", 1);
    sf::append_file("LIST.T&C", "a\r\n", 1);
  }
  EXPECT_EQ(content("LIST.T&C"), "a\r\n");

  // Held by another open folder (another program): given up after the wait.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  try {
    const sf::FolderLock lock(".", 2310, std::chrono::milliseconds(200));
    ADD_FAILURE() << "locked twice";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::kPathFileAccessError);
    EXPECT_EQ(f.place, 2310);
  }
  ::close(fd);
  EXPECT_NO_THROW(sf::FolderLock(".", 1, std::chrono::milliseconds(200)));

  // A holder killed in its cycle leaves no lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const sf::FolderLock lock(".", 1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_THROW(sf::FolderLock(".", 1, std::chrono::milliseconds(100)), con::Failure);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_NO_THROW(sf::FolderLock(".", 1, std::chrono::milliseconds(500)));
}

// A temporary file left by a writer killed between naming it and renaming
// it into place goes when the next writer takes the folder's lock; hidden
// files of other shapes stay.
TEST_F(DosFiles, TheNextWriterRemovesATemporaryLeftByAKilledOne) {
  const std::vector<std::string> left = {".STALIST.T&C.4242.0.tmp", ".OUT.CSV.7.12.tmp"};
  const std::vector<std::string> kept = {".notes", ".x.tmp", ".OUT.CSV.7.tmp", ".a.b.12.tmp", "..1.2.tmp",
                                         "OUT.CSV.7.12.tmp"};
  for (const std::string& name : left) write("stations/" + name, "half");
  for (const std::string& name : kept) write("stations/" + name, "mine");
  sf::replace_file("stations/OUT.CSV", "new", 1);
  EXPECT_EQ(content("stations/OUT.CSV"), "new");
  for (const std::string& name : left) EXPECT_FALSE(fs::exists("stations/" + name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(content("stations/" + name), "mine") << name;
}

// A writer ended by a signal while it writes leaves the old file or the new
// one whole, and never a temporary file.
TEST_F(DosFiles, WriterEndedBySignalLeavesNoTemporary) {
  const std::string big(64 << 20, 'N');
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    write("stations/OUT.CSV", "old");
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (;;) sf::replace_file("stations/OUT.CSV", big, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    const std::string now = content("stations/OUT.CSV");
    EXPECT_TRUE(now == "old" || now == big) << sig << ": " << now.size() << " bytes";
    EXPECT_EQ(files_in("stations"), 3) << sig;  // boston.td4, Sub, OUT.CSV
  }
}

TEST_F(DosFiles, NameAtTheFileNameLimitIsReplaced) {
  for (size_t length : {250, 254, 255}) {
    const std::string name = std::string(length - 4, 'L') + ".CSV";
    sf::replace_file(name, "one", 1);
    sf::replace_file(name, "two", 1);
    EXPECT_EQ(content(name), "two") << length;
    fs::remove(name);
  }
  EXPECT_EQ(files_in("."), 2);  // boston.td4, stations
}

}  // namespace
