// Finding the catalogue's files, and reading them: damaged and foreign
// files give a clear error naming the file, never a crash; the records are
// read once, so later lookups do not need the file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <tcd.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "catalog/search.h"
#include "catalog/station_import.h"
#include "catalog/tcd_reader.h"
#include "tests/catalog/catalog_fixture.h"

namespace {

namespace fs = std::filesystem;
using catalog_tests::kDebianFile;

std::string whole_debian_file() { return catalog_tests::read_text(kDebianFile); }

// The message of the CatalogError that reading the file throws.
std::string read_error(const fs::path& file) {
  try {
    catalog::Catalog::load({file});
  } catch (const catalog::CatalogError& e) {
    EXPECT_EQ(e.tried, std::vector<std::string>{file.string()});
    return e.what();
  }
  ADD_FAILURE() << file << " was read";
  return "";
}

TEST(TcdReader, DamagedOrForeignFilesGiveAClearErrorNamingTheFile) {
  SKIP_WITHOUT_DEBIAN_FILE();
  testing_support::TempFolder folder("korvel-tcd");
  const std::string whole = whole_debian_file();
  // Bytes of the records area overwritten: libtcd itself stops the process
  // on this one, which the reader's child process absorbs.
  std::string damaged = whole;
  for (size_t i = 0; i < 64; ++i) damaged[1000000 + i * 997] = static_cast<char>(0xFF - i);
  // Counts in the header that no file of this size holds.
  auto with_header = [&](const std::string& line, const std::string& edited) {
    std::string copy = whole;
    copy.replace(copy.find(line), line.size(), edited);
    return copy;
  };
  std::string random(300000, '\0');
  uint32_t x = 12345;
  for (char& ch : random) ch = static_cast<char>((x = x * 1103515245 + 12345) >> 16);

  struct Case {
    const char* file;
    std::string content;
    const char* message;
  };
  const Case cases[] = {
      {"empty.tcd", "", "not a TCD file"},
      {"text.tcd", "hello world\n", "not a TCD file"},
      {"random.tcd", random, "not a TCD file"},
      {"header-cut.tcd", whole.substr(0, 600), "truncated (it ends inside its header)"},
      {"header-only.tcd", whole.substr(0, 4096), "truncated (its header gives 2087016 bytes, the file has 4096)"},
      {"cut.tcd", whole.substr(0, 1000000), "truncated (its header gives 2087016 bytes, the file has 1000000)"},
      {"lacks-count.tcd", "[VERSION] = x\n[END OF ASCII HEADER DATA]\n", "lacks the record count"},
      {"damaged.tcd", damaged, "damaged: libtcd stopped after"},
      {"records.tcd", with_header("[NUMBER OF RECORDS] = 5407", "[NUMBER OF RECORDS] = 100000000"),
       "damaged (its header gives 100000000 records, more than its 2087021 bytes can hold)"},
      {"constituents.tcd", with_header("[CONSTITUENTS] = 176", "[CONSTITUENTS] = 999999999999999"),
       "damaged (its header gives 999999999999999 constituents, more than its 2087028 bytes can hold)"},
  };
  for (const Case& c : cases) {
    folder.write(c.file, c.content);
    const std::string message = read_error(folder.path() / c.file);
    EXPECT_EQ(message.rfind((folder.path() / c.file).string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.file << ": " << message;
  }
  EXPECT_NE(read_error(folder.path() / "missing.tcd").find("no such file"), std::string::npos);
  EXPECT_NE(read_error(folder.path()).find("not a regular file"), std::string::npos);
}

// The reading child: bounded memory, and it ends with its parent.
TEST(TcdReader, ReaderChildHasAMemoryLimitAndEndsWithItsParent) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    catalog::TcdReader::limit_child(parent);
    int death_signal = 0;
    if (::prctl(PR_GET_PDEATHSIG, &death_signal) != 0 || death_signal != SIGKILL) ::_exit(2);
    const size_t too_much = static_cast<size_t>(catalog::TcdReader::kChildMemory) + (size_t{256} << 20);
    void* p = ::mmap(nullptr, too_much, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) ::_exit(3);
    void* some = ::mmap(nullptr, size_t{64} << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ::_exit(some == MAP_FAILED ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no parent-death signal, 3: no memory limit, 4: a limit too tight";
}

// A TCD file without records, as libtcd makes one: records are asked for by
// number in vain, with a message that says the catalogue is empty.
TEST(TcdReader, CatalogueWithoutRecordsSaysSo) {
  testing_support::TempFolder folder("korvel-tcd");
  std::string name = (folder.path() / "empty.tcd").string();
  char m2[] = "M2";
  char* names[] = {m2};
  double speed[] = {28.9841042};
  float equilibrium_year[] = {0.0f};
  float node_year[] = {1.0f};
  float* equilibrium[] = {equilibrium_year};
  float* node[] = {node_year};
  ASSERT_TRUE(create_tide_db(name.data(), 1, names, speed, 2000, 1, equilibrium, node));
  close_tide_db();
  const catalog_tests::Run run = catalog_tests::run_korvel("--import 74 --catalog '" + name + "'", folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "korvel: there is no record 74 (the catalogue has no records)\n");
}

TEST(TcdReader, RecordsStayUsableAfterTheFileIsGone) {
  SKIP_WITHOUT_DEBIAN_FILE();
  testing_support::TempFolder folder("korvel-tcd");
  fs::copy_file(kDebianFile, folder.path() / "copy.tcd");
  const catalog::Catalog c = catalog::Catalog::load({folder.path() / "copy.tcd"});
  fs::remove(folder.path() / "copy.tcd");
  EXPECT_EQ(c.record(catalog::nearest(c, 42.35, -71.05, 1, catalog::Scope::Harmonic)[0].index).index, 74);
  EXPECT_FALSE(catalog::find_by_name(c, "kwajalein").empty());
  catalog::ImportOptions o;
  EXPECT_EQ(catalog::convert(c, c.record(74), o).kept, 30);
}

TEST(TcdReader, SeveralFilesMakeOneCatalogueWithTheirRecordsInTurn) {
  SKIP_WITHOUT_DEBIAN_FILE();
  testing_support::TempFolder folder("korvel-tcd");
  fs::copy_file(kDebianFile, folder.path() / "second.tcd");
  const catalog::Catalog c = catalog::Catalog::load({kDebianFile, folder.path() / "second.tcd"});
  const size_t n = catalog_tests::debian_catalog().records().size();
  ASSERT_EQ(c.records().size(), 2 * n);
  const catalog::Record& boston2 = c.record(static_cast<int>(n) + 74);
  EXPECT_EQ(boston2.name, "Boston, Boston Harbor, Massachusetts");
  EXPECT_EQ(boston2.file, 1);
  EXPECT_EQ(boston2.file_record, 74);
  for (size_t i = n; i < 2 * n; ++i) {
    const catalog::Record& r = c.record(static_cast<int>(i));
    if (r.reference < 0) continue;
    ASSERT_GE(r.reference, static_cast<int>(n));
    ASSERT_EQ(c.record(r.reference).name, c.record(r.reference - static_cast<int>(n)).name);
  }
  EXPECT_NE(catalog::convert(c, boston2, {}).station.STACMNT.find("SECOND.TCD REC 74"), std::string::npos);
}

TEST(CatalogueFiles, ExplicitPathElseHfilePathElseTheStandardFolder) {
  testing_support::TempFolder folder("korvel-tcd");
  fs::create_directory(folder.path() / "db");
  for (const char* f : {"db/b.tcd", "db/A.TCD", "db/notes.txt", "one.tcd"}) folder.write(f, "x");
  const fs::path db = folder.path() / "db", one = folder.path() / "one.tcd";
  const std::string hfile = one.string() + ":" + db.string() + "::" + (folder.path() / "none").string();
  using V = std::vector<fs::path>;

  EXPECT_EQ(catalog::catalogue_files(one.string(), hfile.c_str(), db.string()), V{one});
  EXPECT_EQ(catalog::catalogue_files(db.string(), nullptr, "/nowhere"), (V{db / "A.TCD", db / "b.tcd"}));
  EXPECT_EQ(catalog::catalogue_files(std::nullopt, hfile.c_str(), "/nowhere"), (V{one, db / "A.TCD", db / "b.tcd"}));
  EXPECT_EQ(catalog::catalogue_files(std::nullopt, "", db.string()), (V{db / "A.TCD", db / "b.tcd"}));
  EXPECT_EQ(catalog::catalogue_files(std::nullopt, nullptr, db.string()), (V{db / "A.TCD", db / "b.tcd"}));

  struct Missing {
    std::optional<std::string> given;
    const char* hfile;
    std::vector<std::string> tried;
  };
  const std::string none = (folder.path() / "none").string();
  const std::string two_missing = none + ":" + none + "2";
  const Missing missing[] = {
      {none, hfile.c_str(), {none}},  // a given path that is not there is not replaced by another
      {std::nullopt, two_missing.c_str(), {none, none + "2"}},
      {std::nullopt, nullptr, {none}},
  };
  for (const Missing& m : missing) {
    try {
      catalog::catalogue_files(m.given, m.hfile, none);
      ADD_FAILURE() << "found a file";
    } catch (const catalog::CatalogError& e) {
      EXPECT_EQ(e.tried, m.tried);
      for (const std::string& t : m.tried) EXPECT_NE(std::string(e.what()).find(t), std::string::npos) << e.what();
    }
  }
}

}  // namespace
