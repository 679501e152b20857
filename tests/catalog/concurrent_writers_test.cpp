// Several programs writing one folder at once: station imports of the command
// line and a new station of the menu program (menu H, on a key script) add
// their files and station list lines without losing one another's; writers
// killed midway leave no list line without its file and no lock behind; a
// folder held by another writer too long is a clear failure that changes
// nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/catalog/catalog_fixture.h"
#include "tests/file_size_limit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using catalog_tests::kDebianFile;
using catalog_tests::read_text;

// A program started in the background in a folder, its output in files
// outside that folder.
class Started {
 public:
  Started(const fs::path& folder, const fs::path& logs, const std::string& name, std::vector<std::string> args,
          const std::vector<std::string>& env = {}) {
    out_ = logs / (name + ".out");
    err_ = logs / (name + ".err");
    const std::string command = "cd '" + folder.string() + "' && exec env -u HFILE_PATH -u KORVEL_SCRIPT " +
                                join(env) + " '" + KORVEL_BINARY + "' " + join(args) + " >'" + out_.string() +
                                "' 2>'" + err_.string() + "' </dev/null";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 when a signal ended it.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out() const { return read_text(out_); }
  std::string err() const { return read_text(err_); }

 private:
  static std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += "'" + w + "' ";
    return s;
  }
  pid_t pid_ = -1;
  fs::path out_, err_;
};

// The station file a list line names: the name between "--(" and ")".
std::string file_of_line(const std::string& line) {
  const size_t open = line.rfind("--(");
  const size_t close = line.find(')', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::string name = line.substr(open + 3, close - open - 3);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// A folder as a user's: the bundled list, BOSTON as the default station.
class ConcurrentWriters : public catalog_tests::DebianCatalogTest {
 protected:
  void SetUp() override {
    catalog_tests::DebianCatalogTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directory(folder());
    fs::create_directory(logs());
    fs::copy_file(fs::path(KORVEL_STATIONS) / "STALIST.T&C", folder() / "STALIST.T&C");
    fs::copy_file(fs::path(KORVEL_STATIONS) / "BOSTON.TD4", folder() / "DEFAULT.TD4");
    bundled_lines_ = lines().size();
    // Reference stations of the database, each imported under its own name.
    for (const catalog::Record& r : catalog_tests::debian_catalog().records()) {
      if (!r.subordinate && r.index >= 30 && records_.size() < 50) records_.push_back(r.index);
    }
  }
  fs::path folder() const { return temp_.path() / "run"; }
  fs::path logs() const { return temp_.path() / "logs"; }
  std::vector<std::string> lines() const { return catalog_tests::lines_of(read_text(folder() / "STALIST.T&C")); }

  Started import(size_t i) {
    return Started(folder(), logs(), "import" + std::to_string(i),
                   {"--import", std::to_string(records_[i]), "--as", "C" + std::to_string(i), "--catalog",
                    kDebianFile});
  }
  // Menu H: a tide station NEWTIDE of one constituent, then Q.
  Started new_station() {
    std::ofstream(logs() / "keys.txt") << "xxxH\nTEST TIDE\nNEWTIDE\nNOTES\nCOMMENT\n\nY\nH\n"
                                       << "T\nE\n1.5\nM2\n1.0\n20\nQQQ\nY\nN\nQ\n";
    return Started(folder(), logs(), "menu", {},
                   {"KORVEL_SCRIPT=" + (logs() / "keys.txt").string(), "KORVEL_TODAY=2027-01-01",
                    "KORVEL_PRINTER=/dev/null"});
  }
  // Files whose names begin with a dot: temporary files.
  std::vector<std::string> hidden_files() const {
    std::vector<std::string> hidden;
    for (const std::string& name : catalog_tests::files_in(folder()))
      if (name[0] == '.') hidden.push_back(name);
    return hidden;
  }

  testing_support::TempFolder temp_{"korvel-writers"};
  size_t bundled_lines_ = 0;
  std::vector<int> records_;
};

TEST_F(ConcurrentWriters, FiftyImportsAndAMenuStationKeepEveryLine) {
  ASSERT_EQ(records_.size(), 50u);
  std::vector<Started> writers;
  for (size_t i = 0; i < records_.size(); ++i) writers.push_back(import(i));
  Started menu = new_station();
  for (size_t i = 0; i < writers.size(); ++i) EXPECT_EQ(writers[i].wait(), 0) << i << ": " << writers[i].err();
  EXPECT_EQ(menu.wait(), 0) << menu.out();

  const std::vector<std::string> list = lines();
  EXPECT_EQ(list.size(), bundled_lines_ + 51);
  std::multiset<std::string> named;
  for (const std::string& line : list) named.insert(file_of_line(line));
  for (size_t i = 0; i < records_.size(); ++i) {
    const std::string file = "C" + std::to_string(i) + ".TD4";
    const std::string current = "C" + std::to_string(i) + ".CR4";
    EXPECT_EQ(named.count(file) + named.count(current), 1u) << file;
    EXPECT_TRUE(fs::exists(folder() / file) || fs::exists(folder() / current)) << file;
  }
  EXPECT_EQ(named.count("NEWTIDE.TD4"), 1u);
  EXPECT_TRUE(fs::exists(folder() / "NEWTIDE.TD4"));
  EXPECT_EQ(hidden_files(), std::vector<std::string>{});
}

TEST_F(ConcurrentWriters, KilledWritersLeaveNoLineWithoutItsFileAndNoLock) {
  ASSERT_EQ(records_.size(), 50u);
  // The writers are held at the folder's lock until all have read the
  // database, then let go together; every third is killed while they take
  // their turns, at staggered moments.
  const int fd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::vector<Started> writers;
  for (size_t i = 0; i < records_.size(); ++i) writers.push_back(import(i));
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ::close(fd);
  std::set<size_t> killed;
  for (size_t i = 0; i < writers.size(); i += 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(writers[i].pid(), SIGKILL);
    killed.insert(i);
  }
  std::vector<int> status;
  for (Started& w : writers) status.push_back(w.wait());

  const std::vector<std::string> list = lines();
  std::set<std::string> named;
  for (size_t k = bundled_lines_; k < list.size(); ++k) {
    const std::string file = file_of_line(list[k]);
    EXPECT_TRUE(named.insert(file).second) << file << " listed twice";
    EXPECT_TRUE(fs::exists(folder() / file)) << list[k] << " names a file that is not there";
  }
  for (size_t i = 0; i < writers.size(); ++i) {
    if (status[i] != 0) {
      EXPECT_TRUE(killed.count(i)) << i << " failed: " << writers[i].err();
      continue;
    }
    const std::string base = "C" + std::to_string(i);
    EXPECT_TRUE(named.count(base + ".TD4") + named.count(base + ".CR4")) << base << " finished without its line";
  }

  // No killed writer's lock stands in the way of the next one, and a
  // temporary file of a writer killed between naming it and renaming it
  // into place is gone once the next has held the lock.
  Started next = new_station();
  EXPECT_EQ(next.wait(), 0) << next.out();
  EXPECT_EQ(file_of_line(lines().back()), "NEWTIDE.TD4");
  EXPECT_EQ(hidden_files(), std::vector<std::string>{});
}

// The folder locked by this test for longer than a writer waits: the import
// and menu G (DEFAULT.TD4) each give up with their own message; nothing in
// the folder changes.
TEST_F(ConcurrentWriters, FolderHeldTooLongIsAFailureThatChangesNothing) {
  fs::copy_file(fs::path(KORVEL_STATIONS) / "SEATTLE.TD4", folder() / "SEATTLE.TD4");
  const auto before = testing_support::folder_snapshot(folder());
  const int fd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  Started importer = import(0);
  std::ofstream(logs() / "keys.txt") << "xxxG\nQSEATTLE.TD4\n";
  Started menu(folder(), logs(), "menu", {},
               {"KORVEL_SCRIPT=" + (logs() / "keys.txt").string(), "KORVEL_TODAY=2027-01-01"});
  const int import_status = importer.wait();
  const int menu_status = menu.wait();
  ::close(fd);
  EXPECT_EQ(import_status, 1);
  EXPECT_NE(importer.err().find("another program is writing station files in"), std::string::npos) << importer.err();
  EXPECT_EQ(menu_status, 1);
  // The failure row: path/file access error at the writing of DEFAULT.TD4.
  const std::string row = "ERROR #        75            AT LINE       2310";
  EXPECT_NE(menu.out().find(row), std::string::npos) << menu.out();
  EXPECT_EQ(testing_support::folder_snapshot(folder()), before);
}

}  // namespace
