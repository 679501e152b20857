// The installed programs: cmake --install into a temporary prefix puts the
// programs, their manual pages and the stations there, and the installed
// korvel finds its stations from its own place, and opens the pictures'
// module only to draw.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(Installation, InstalledProgramFindsItsStationsAndHasManualPages) {
  testing_support::TempFolder prefix("korvel-install");
  const std::string install = std::string("'") + KORVEL_CMAKE + "' --install '" + KORVEL_BUILD_DIR + "' --prefix '" +
                              prefix.path().string() + "' > install.log 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << prefix.read("install.log");
  for (const char* file : {"bin/korvel", "bin/recaster", "share/man/man1/korvel.1", "share/man/man1/recaster.1",
                           "share/korvel/stations/BOSTON.TD4", "share/korvel/stations/STALIST.T&C"})
    EXPECT_TRUE(fs::exists(prefix.path() / file)) << file;
  EXPECT_NE(prefix.read("share/man/man1/korvel.1").find(".TH KORVEL"), std::string::npos);
  EXPECT_NE(prefix.read("share/man/man1/korvel.1").find("\\-\\-highs\\-lows"), std::string::npos);

  // A station only the installed folder has, named without its extension,
  // from a folder that has none.
  fs::copy_file(prefix.path() / "share/korvel/stations/BOSTON.TD4", prefix.path() / "share/korvel/stations/ONLYHERE.TD4");
  fs::create_directory(prefix.path() / "work");
  const std::string korvel = (prefix.path() / "bin/korvel").string();
  const cli_tests::Output build =
      catalog_tests::run_korvel("onlyhere --highs-lows --format csv", prefix.path() / "work", cli_tests::kToday);
  EXPECT_EQ(build.status, 1) << "the build's korvel knows no such station: " << build.err;
  const std::string command = "cd '" + (prefix.path() / "work").string() + "' && " + cli_tests::kToday + " '" +
                              korvel + "' onlyhere --highs-lows --format csv > out.csv 2> err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << prefix.read("work/err.txt");
  const std::string expected =
      catalog_tests::run_korvel(std::string(KORVEL_STATIONS) + "/BOSTON.TD4 --highs-lows --format csv",
                                prefix.path() / "work", cli_tests::kToday)
          .out;
  std::string out = prefix.read("work/out.csv");
  // The rows are Boston's, under the name the station was found by.
  for (size_t at; (at = out.find("ONLYHERE.TD4")) != std::string::npos;) out.replace(at, 12, "BOSTON.TD4");
  EXPECT_EQ(out, expected);
  EXPECT_GT(cli_tests::lines_of(out).size(), 20u);
}

// The file of the shared library that holds the code at address.
fs::path library_of(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 && info.dli_fname ? fs::path(info.dli_fname) : fs::path();
}

// The installed program, today fixed.
cli_tests::Output run_program(const fs::path& program, const std::string& args, const fs::path& folder,
                              const std::string& env = "") {
  return catalog_tests::run_program(program, args, folder, cli_tests::kToday + " " + env);
}

TEST(Installation, PicturesModuleLoadedOnlyToDrawAndItsAbsenceTold) {
  testing_support::TempFolder prefix("korvel-install");
  const std::string install = std::string("'") + KORVEL_CMAKE + "' --install '" + KORVEL_BUILD_DIR +
                              "' --component programs --prefix '" + prefix.path().string() + "' > install.log 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << prefix.read("install.log");
  const fs::path korvel = prefix.path() / "bin/korvel";
  fs::create_directory(prefix.path() / "work");
  const fs::path work = prefix.path() / "work";

  // The program's start loads no drawing library (the loader's list of what
  // it maps, as ldd shows it).
  const cli_tests::Output loaded = run_program(korvel, "", work, "LD_TRACE_LOADED_OBJECTS=1");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("libc.so"), std::string::npos) << loaded.out;
  for (const char* library : {"libcairo", "libfontconfig", "libfreetype", "libpixman", "libpng", "libX11"})
    EXPECT_EQ(loaded.out.find(library), std::string::npos) << library << " loaded at start:\n" << loaded.out;

  // The installed program draws through its installed module what the
  // build's draws.
  const std::string picture = "boston --plot --from 2027-01-01 --to 2027-01-02 --format svg";
  const std::string month = "boston --month 2027-01 --format pdf";
  const cli_tests::Output built = catalog_tests::run_korvel(picture, work, cli_tests::kToday);
  ASSERT_EQ(built.status, 0) << built.err;
  const cli_tests::Output drawn = run_program(korvel, picture, work);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(drawn.out, built.out);
  const cli_tests::Output pages = run_program(korvel, month, work);
  EXPECT_EQ(pages.status, 0) << pages.err;
  EXPECT_EQ(pages.out.rfind("%PDF", 0), 0u);

  // Without the module: what draws nothing runs as before; a picture or a
  // calendar's pages fail with a message naming the module and the folders
  // looked in, and the file asked for is not written.
  const fs::path module = prefix.path() / KORVEL_LIBDIR / "korvel/korvel-pictures.so";
  ASSERT_TRUE(fs::exists(module)) << module;
  fs::remove(module);
  const cli_tests::Output rows = run_program(korvel, "boston --highs-lows --format csv", work);
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out, catalog_tests::run_korvel("boston --highs-lows --format csv", work, cli_tests::kToday).out);
  for (const std::string& args : {picture + " --out week.svg", month + " --out month.pdf"}) {
    const cli_tests::Output refused = run_program(korvel, args, work);
    EXPECT_EQ(refused.status, 1) << args;
    EXPECT_NE(refused.err.find("korvel-pictures.so is not installed (looked in " + (prefix.path() / "bin").string()),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find((prefix.path() / KORVEL_LIBDIR / "korvel").string()), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(work / "week.svg"));
  EXPECT_FALSE(fs::exists(work / "month.pdf"));

  // A file in the module's place that is not it: an empty one, and a
  // library of another kind. Refused with the loader's reason, or as not the
  // module, status 1.
  const struct {
    const char* what;
    fs::path source;  // copied into the module's place; none: an empty file
    std::string told;
  } impostors[] = {
      {"empty", {}, "cannot draw: " + module.string() + ": file too short"},
      {"the C library", library_of(reinterpret_cast<const void*>(&gnu_get_libc_version)),
       "cannot draw: " + module.string() + " is not the pictures' module"},
  };
  for (const auto& impostor : impostors) {
    if (impostor.source.empty())
      std::ofstream(module, std::ios::binary | std::ios::trunc).close();
    else
      fs::copy_file(impostor.source, module, fs::copy_options::overwrite_existing);
    const cli_tests::Output refused = run_program(korvel, picture + " --out week.svg", work);
    EXPECT_EQ(refused.status, 1) << impostor.what;
    EXPECT_NE(refused.err.find(impostor.told), std::string::npos) << impostor.what << ": " << refused.err;
    EXPECT_FALSE(fs::exists(work / "week.svg")) << impostor.what;
  }
}

}  // namespace
