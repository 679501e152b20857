// The catalogue's indexes in the cache folder: every command answers the same
// through them as from the files read whole (KORVEL_CATALOG_INDEX=off), with
// the index just made and with it found; an index is made anew when its file
// changes, even at the same path and size, and when it is damaged; processes
// making one at once leave one whole index; a cache that cannot be written
// leaves the catalogue read whole. Each test process has a cache folder of
// its own (tests/cache_home.cpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tcd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/search.h"
#include "catalog/sqlite.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

const fs::path kWorld = KORVEL_WORLD_DATABASE;

// What a command gave: status, outputs and the files it left in its folder.
struct Result {
  int status;
  std::string out, err;
  std::map<std::string, std::string> files;
  bool operator==(const Result&) const = default;
};

// Runs the command in a fresh folder with the cache folder given (or with
// the catalogue read whole).
Result result_of(const std::string& command, const fs::path& cache, bool whole) {
  TempFolder folder("korvel-index-run");
  const std::string env = "KORVEL_NOW=2027-07-04T15:00:00Z XDG_CACHE_HOME='" + cache.string() + "'" +
                          (whole ? " KORVEL_CATALOG_INDEX=off" : "");
  const catalog_tests::Run run = catalog_tests::run_korvel(command, folder.path(), env);
  Result r{run.status, run.out, run.err, {}};
  for (const std::string& name : catalog_tests::files_in(folder.path()))
    r.files[name] = catalog_tests::read_text(folder.path() / name);
  return r;
}

// The names of the indexes in a cache folder.
std::vector<std::string> indexes_in(const fs::path& cache) {
  std::error_code ec;
  if (!fs::is_directory(cache / "korvel", ec)) return {};
  return catalog_tests::files_in(cache / "korvel");
}

std::string index_meta(const fs::path& index, const char* key) {
  catalog::sql::Database db(index, catalog::sql::Database::Mode::ReadOnly);
  catalog::sql::Statement q(db, "SELECT value FROM meta WHERE key = ?");
  q.bind(1, key);
  return q.step() ? q.text(0) : "";
}

class CatalogueIndexTest : public catalog_tests::DebianCatalogTest {
 protected:
  void SetUp() override {
    DebianCatalogTest::SetUp();
    if (!fs::exists(kWorld)) GTEST_SKIP() << "needs " << kWorld;
  }
};

TEST_F(CatalogueIndexTest, EveryCommandAnswersTheSameThroughTheIndexAsFromTheFilesReadWhole) {
  TempFolder cache("korvel-index-cache");
  const std::vector<std::string> commands = {
      "--find boston",
      "--find boston harbor --format csv",
      "--find boston --format json",
      "--find brest --harmonic",
      "--find ha",                      // words too short for the trigram index: a scan
      "--find bahía --kind tide",       // folded accents
      "--find 'st. johns' --format csv",
      "--find zzyzx",
      "--find brst bay",                // no name holds them: the names they may have meant
      "--near 42.35,-71.05",
      "--near 42.35,-71.05 --format csv --count 25",
      "--near 48.38,-4.49 --format json --kind current",
      "--near 21.3,-157.8 --harmonic",
      "--import 74",                             // a TCD tide
      "--import 'The Narrows, North End' --as NARROWS",  // a TCD current
      "--import 'bar harbor' --format json",     // a TCD subordinate tide
      "--import '#noaa/1610367'",                // a world subordinate tide
      "--import '#chs-active-pass' --format csv",  // a world current
      "'#74' --highs-lows --from 2027-01-01 --to 2027-12-31 --format csv",
      "'Boston, Boston Harbor, Massachusetts' --highs-lows --from 2027-01-01 --to 2027-01-31",
      "'#74' --now",
      "'#tcd/8443970' --now --format json",  // a TCD record by its stable id
      "'#ticon/brest-822-fra-uhslc_fd' --now --format json",
      "'#noaa/1610367' --events --from 2027-07-01 --to 2027-07-03",
      "'#ticon/brest-822-fra-uhslc_fd' --highs-lows --from 2027-01-01 --to 2027-01-02 --format json",
      "narrows --now",
      "'#99999' --now",
  };
  for (const std::string& command : commands) {
    const Result whole = result_of(command, cache.path(), true);
    EXPECT_TRUE(indexes_in(cache.path()).empty()) << command << ": the files read whole make no index";
    const Result made = result_of(command, cache.path(), false);
    const Result found = result_of(command, cache.path(), false);
    EXPECT_EQ(made, whole) << command << "\n" << made.out << made.err << "\nwhole:\n" << whole.out << whole.err;
    EXPECT_EQ(found, whole) << command << "\n" << found.out << found.err << "\nwhole:\n" << whole.out << whole.err;
    EXPECT_EQ(indexes_in(cache.path()).size(), 2u) << command;
    fs::remove_all(cache.path() / "korvel");
  }
}

TEST_F(CatalogueIndexTest, TheIndexIsMadeAnewWhenItsFileChangesAtTheSamePathAndSize) {
  TempFolder folder("korvel-index-change");
  const fs::path cache = folder.path() / "cache";
  // A TCD file and a TideBase file, each with a station renamed in place
  // (the name as long as before) and given back its old modification time:
  // the same path, size and time.
  fs::copy_file(catalog_tests::kDebianFile, folder.path() / "x.tcd");
  fs::copy_file(kWorld, folder.path() / "w.tidebase");
  const auto find = [&](const std::string& words, const std::string& file) {
    return catalog_tests::run_korvel("--find " + words + " --catalog " + file, folder.path(),
                                     "XDG_CACHE_HOME='" + cache.string() + "'");
  };
  ASSERT_EQ(find("boston", "x.tcd").status, 0);
  ASSERT_EQ(find("brest", "w.tidebase").status, 0);
  const fs::path tcd_index = catalog::CatalogIndex::path_for(folder.path() / "x.tcd", cache / "korvel");
  const fs::path world_index = catalog::CatalogIndex::path_for(folder.path() / "w.tidebase", cache / "korvel");
  ASSERT_TRUE(fs::exists(tcd_index));
  ASSERT_TRUE(fs::exists(world_index));
  const std::string tcd_sum = index_meta(tcd_index, "checksum");

  const auto keep_time = [](const fs::path& file, const auto& change) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    change();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_ino, before.st_ino);
  };
  keep_time(folder.path() / "x.tcd", [&] {
    // Boston's record renamed by libtcd itself, the name as long as before.
    std::string name = (folder.path() / "x.tcd").string();
    ASSERT_TRUE(open_tide_db(name.data()));
    TIDE_RECORD r{};
    ASSERT_EQ(read_tide_record(74, &r), 74);
    ASSERT_EQ(std::string(r.header.name), "Boston, Boston Harbor, Massachusetts");
    r.header.name[4] = 'a';
    DB_HEADER_PUBLIC header = get_tide_db_header();
    ASSERT_TRUE(update_tide_record(74, &r, &header));
    close_tide_db();
  });
  keep_time(folder.path() / "w.tidebase", [&] {
    catalog::sql::Database db(folder.path() / "w.tidebase", catalog::sql::Database::Mode::Create);
    db.execute("UPDATE stations SET name = 'Brast' WHERE station_id = 'ticon/brest-822-fra-uhslc_fd'");
  });
  const catalog_tests::Run tcd = find("bostan", "x.tcd");
  EXPECT_EQ(tcd.status, 0) << tcd.err;
  EXPECT_NE(tcd.out.find("Bostan, Boston Harbor, Massachusetts"), std::string::npos) << tcd.out;
  EXPECT_NE(index_meta(tcd_index, "checksum"), tcd_sum) << "the index of the changed file was not made anew";
  const catalog_tests::Run renamed = find("brast", "w.tidebase");
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_NE(renamed.out.find("Brast"), std::string::npos) << renamed.out;
  EXPECT_EQ(find("brest", "w.tidebase").out.find("ticon/brest-822"), std::string::npos) << "a stale index was used";
}

TEST_F(CatalogueIndexTest, TwentyProcessesOnAnEmptyCacheAllAnswerAndLeaveOneWholeIndex) {
  TempFolder folder("korvel-index-twenty");
  const fs::path cache = folder.path() / "cache";
  const Result expected = result_of("--find boston harbor --format csv", cache, true);
  // Twenty started together, each writing its answer to a file of its own.
  std::string script;
  for (int i = 0; i < 20; ++i)
    script += "XDG_CACHE_HOME='" + cache.string() + "' '" + KORVEL_BINARY +
              "' --find boston harbor --format csv >out" + std::to_string(i) + " 2>err" + std::to_string(i) +
              "; echo $? >status" + std::to_string(i) + " &\n";
  script += "wait\n";
  {
    std::ofstream(folder.path() / "twenty.sh") << script;
  }
  ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && env -u HFILE_PATH sh twenty.sh").c_str()), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(folder.read("status" + n), "0\n") << folder.read("err" + n);
    EXPECT_EQ(folder.read("out" + n), expected.out) << i;
    EXPECT_EQ(folder.read("err" + n), "") << i;
  }
  // One index a file, whole (nothing left half-written or beside it).
  ASSERT_EQ(indexes_in(cache).size(), 2u);
  for (const std::string& name : indexes_in(cache)) {
    EXPECT_EQ(name.substr(name.size() - 6), ".index") << name;
    EXPECT_EQ(catalog::sql::length_problem(cache / "korvel" / name), "") << name;
    catalog::sql::Database db(cache / "korvel" / name, catalog::sql::Database::Mode::ReadOnly);
    catalog::sql::Statement q(db, "PRAGMA integrity_check");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "ok") << name;
  }
  EXPECT_EQ(result_of("--find boston harbor --format csv", cache, false), expected);
}

TEST_F(CatalogueIndexTest, ADamagedIndexIsMadeAnewNeverTrusted) {
  TempFolder folder("korvel-index-damaged");
  const fs::path cache = folder.path() / "cache";
  const std::vector<std::string> commands = {"--find boston --format csv", "--near 42.35,-71.05 --format csv",
                                             "'#74' --now", "'#ticon/brest-822-fra-uhslc_fd' --now"};
  std::map<std::string, Result> expected;
  for (const std::string& c : commands) expected[c] = result_of(c, cache, true);
  ASSERT_EQ(result_of(commands[0], cache, false), expected[commands[0]]);
  const std::vector<std::string> names = indexes_in(cache);
  ASSERT_EQ(names.size(), 2u);
  std::map<std::string, std::string> whole;
  for (const std::string& name : names) whole[name] = catalog_tests::read_text(cache / "korvel" / name);

  // Cut short, every 64 KiB overwritten from 8 KiB on, emptied, one byte of
  // each record's data flipped where it lies (each carries a checksum), 4 KiB
  // of the positions' and shadows' blocks zeroed, the rows of the stations the
  // commands name taken out of a sound database, and a file of another kind
  // in its place.
  const auto changed = [&](const std::string& name, const std::string& sql) {
    const fs::path copy = folder.path() / "copy.index";
    { std::ofstream(copy, std::ios::binary) << whole[name]; }
    {
      catalog::sql::Database db(copy, catalog::sql::Database::Mode::Create);
      db.execute(sql);
    }
    return catalog_tests::read_text(copy);
  };

  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> damages = {
      {"cut short", [&](const std::string& n) { return whole[n].substr(0, whole[n].size() / 2); }},
      {"overwritten",
       [&](const std::string& n) {
         std::string d = whole[n];
         for (size_t at = 8192; at + 512 < d.size(); at += 65536)
           for (size_t i = at; i < at + 512; ++i) d[i] = '\x5a';
         return d;
       }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"records flipped",
       [&](const std::string& n) {
         return changed(n, "UPDATE record_data SET data = CAST(substr(data, 1, 20) AS BLOB) || x'5a' || "
                           "CAST(substr(data, 22) AS BLOB)");
       }},
      {"blocks zeroed",
       [&](const std::string& n) {
         return changed(n, "UPDATE blocks SET data = CAST(substr(data, 1, 1000) AS BLOB) || zeroblob(4096) || "
                           "CAST(substr(data, 5097) AS BLOB)");
       }},
      {"rows gone",
       [&](const std::string& n) {
         return changed(n, "DELETE FROM records WHERE search_key LIKE '%boston%' OR search_key LIKE '%brest%'");
       }},
      {"another file", [](const std::string&) { return std::string("not an index at all\n"); }},
  };
  for (const auto& [what, damage] : damages) {
    for (const std::string& c : commands) {
      for (const std::string& name : names) {
        std::ofstream(cache / "korvel" / name, std::ios::binary | std::ios::trunc) << damage(name);
      }
      const Result got = result_of(c, cache, false);
      EXPECT_EQ(got, expected[c]) << what << ": " << c << "\n" << got.out << got.err;
      // Made anew, whole: the next command finds it sound.
      EXPECT_EQ(result_of(c, cache, false), expected[c]) << what << ": " << c;
      for (const std::string& name : names)
        EXPECT_EQ(catalog::sql::length_problem(cache / "korvel" / name), "") << what << " " << name;
    }
  }
}

TEST_F(CatalogueIndexTest, ACacheThatCannotBeWrittenLeavesTheFilesReadWholeAndTheAnswersAlike) {
  TempFolder folder("korvel-index-readonly");
  const Result expected = result_of("--near 42.35,-71.05 --format json", folder.path() / "none", true);
  // The cache's place is a file, so no folder can be made there; and no
  // cache home at all.
  folder.write("blocked", "a file\n");
  EXPECT_EQ(result_of("--near 42.35,-71.05 --format json", folder.path() / "blocked", false), expected);
  EXPECT_EQ(folder.read("blocked"), "a file\n");
  const catalog_tests::Run homeless = catalog_tests::run_korvel("--near 42.35,-71.05 --format json", folder.path(),
                                                 "-u XDG_CACHE_HOME -u HOME");
  EXPECT_EQ(homeless.status, 0) << homeless.err;
  EXPECT_EQ(homeless.out, expected.out);
}

// The index's reading of records: every record of both files, through the
// index, is the record read whole.
TEST_F(CatalogueIndexTest, EveryRecordThroughTheIndexIsTheRecordReadWhole) {
  TempFolder folder("korvel-index-records");
  const std::vector<fs::path> files = {catalog_tests::kDebianFile, kWorld};
  const catalog::Catalog whole = catalog::Catalog::load(files);
  catalog::Catalog::open(files, folder.path());  // makes the indexes
  const catalog::Catalog indexed = catalog::Catalog::open(files, folder.path());
  ASSERT_EQ(indexed.size(), whole.size());
  for (int i = 0; i < whole.size(); ++i) {
    const catalog::Record& a = whole.record(i);
    const catalog::Record& b = indexed.record(i);
    ASSERT_EQ(catalog::pack_record(b), catalog::pack_record(a)) << i << " " << a.name;
    ASSERT_EQ(b.index, a.index);
    ASSERT_EQ(b.file, a.file);
    ASSERT_EQ(b.shadowed_by, a.shadowed_by) << i << " " << a.name;
  }
  EXPECT_EQ(indexed.positions().size(), whole.positions().size());
  EXPECT_EQ(indexed.names(), whole.names());
  EXPECT_EQ(catalog::find_by_name(indexed, "a"), catalog::find_by_name(whole, "a"));
  EXPECT_EQ(catalog::find_by_name(indexed, "harbor bay"), catalog::find_by_name(whole, "harbor bay"));
}

}  // namespace
