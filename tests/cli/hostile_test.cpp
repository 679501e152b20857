// Hostile command lines and station files: values that no format can hold,
// reports without bound, years past four digits, output files that are
// links, pipes or devices, long names, a full disk and signals while the
// output is written. Each is refused with a clear message and its status,
// or written correctly; nothing on disk is lost or left half-written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/cli/cli_fixture.h"
#include "tests/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using cli_tests::CliTest;
using cli_tests::Output;

// BOSTON.TD4 with one line of its constants replaced.
std::string boston_with(const std::string& line, const std::string& edited) {
  // BOSTON.TD4 is read afresh for each call, so the stations folder itself is not touched and
  // edits do not add up from one call to the next.
  std::string text = catalog_tests::read_text(fs::path(KORVEL_STATIONS) / "BOSTON.TD4");
  const size_t at = text.find(line);
  // Without this check a changed BOSTON.TD4 would leave the text unedited and the cases would run
  // on the ordinary station. The failure does not end the test; the unedited text is still
  // returned.
  if (at == std::string::npos) ADD_FAILURE() << "no line " << line;
  else text.replace(at, line.size(), edited);
  return text;
}

TEST_F(CliTest, ValuesNoFormatHoldsAreAnErrorNamingTheStation) {
  folder.write("MEAN.TD4", boston_with("Z0        5.2100", "Z0        1e100"));
  folder.write("MEAN61.TD4", boston_with("Z0        5.2100", "Z0        1e61"));
  folder.write("HUGE.TD4", boston_with("M2        4.5900", "M2        1e308"));
  // This file has two huge constituents. The second edit searches the text already edited, because
  // 1e308 is one character shorter than 4.5900 and has moved the later lines; 16 is the length of
  // the S2 text replaced.
  std::string both = boston_with("M2        4.5900", "M2        1e308");
  both.replace(both.find("S2        0.7000"), 16, "S2        1e308");
  folder.write("OVER.TD4", both);
  folder.write("LARGE.TD4", boston_with("M2        4.5900", "M2        1e300"));
  const char* reports[] = {
      "--at 2027-01-01T00:00 --format csv", "--hourly --format csv",        "--highs-lows --format json",
      "--extremes --format csv",            "--now --format csv",           "--plot --format svg",
      "--plot --out p.png",                 "--plot",                       "--factors --format csv",
      "--hourly --format print",
  };
  // Five stations by ten reports make 50 runs, so the refusal has to hold for each report and each
  // output format, not only for one of them.
  for (const char* station : {"MEAN.TD4", "MEAN61.TD4", "HUGE.TD4", "OVER.TD4", "LARGE.TD4"}) {
    for (const char* report : reports) {
      const Output run = korvel(std::string(station) + " " + report, "KORVEL_NOW=2027-01-01T00:00:00Z");
      EXPECT_EQ(run.status, 1) << station << " " << report << "\n" << run.out.substr(0, 200);
      // Searching backwards from position 0 can match only at the start, so this asks that the
      // message begins with the station's name as it was given.
      EXPECT_EQ(run.err.rfind("korvel: " + std::string(station) + ": ", 0), 0u) << station << " " << report << "\n"
                                                                                << run.err;
      EXPECT_TRUE(run.out.empty()) << station << " " << report;
    }
  }
  // One of the reports names p.png as its output; none of the five refused runs of it may leave
  // the file behind.
  EXPECT_FALSE(fs::exists(folder.path() / "p.png"));
}

TEST_F(CliTest, ReportsBeyondTheirLimitsAreRefusedNamingTheLimit) {
  // These give the '*.TD4' case more stations than the fixture's own. One that is not among the
  // stations is passed over.
  for (const char* f : {"SEATTLE.TD4", "NEWPORT.TD4"})
    if (fs::exists(fs::path(KORVEL_STATIONS) / f)) fs::copy_file(fs::path(KORVEL_STATIONS) / f, folder.path() / f);
  struct Case {
    const char* args;
    const char* named;
  };
  // Most cases break one limit while keeping the others, so that the message can be told apart.
  // 1950 to 2049 is 36525 days, within 36600, and 876600 hours for one station, but two stations
  // make 1753200 rows. An interval of 527040 minutes is 366 days, and 30000 of them stay under the
  // count limit yet run some 30000 years on.
  const Case cases[] = {
      {"BOSTON --hourly --from 0001-01-01 --to 9999-12-31 --format csv", "at most 36600 days"},
      {"BOSTON --highs-lows --from 0001-01-01 --to 9999-12-31 --format json", "at most 36600 days"},
      {"BOSTON --plot --from 0001-01-01 --to 9999-12-31 --format text", "at most 36600 days"},
      {"BOSTON --extremes --from 1900-01-01 --to 2100-12-31", "at most 36600 days"},
      {"BOSTON --plot --every 1e-300", "from 0.01 to a year"},
      {"BOSTON --plot --every 1e-5 --from 2027-01-01 --to 2027-01-03", "from 0.01 to a year"},
      {"BOSTON --at 2027-01-01T00:00 --every 1e-300 --count 5", "from 0.01 to a year"},
      {"BOSTON --plot --every 0.01 --from 2027-01-01 --to 2027-12-31 --format svg", "at most 1000000"},
      {"BOSTON BOSTON --hourly --from 1950-01-01 --to 2049-12-31 --format json", "at most 1000000"},
      {"'*.TD4' --hourly --from 2000-01-01 --to 2099-12-31 --format csv", "at most 1000000"},
      {"BOSTON --at 2027-01-01T00:00 --every 30 --count 1000000000", "at most 32767"},
      {"BOSTON --plot --format png --size 100000x100000", "8000x8000"},
      {"BOSTON --at 2027-01-01T00:00 --every 527040 --count 30000 --format csv", "past 9999-12-31"},
  };
  for (const Case& c : cases) {
    const Output run = korvel(c.args);
    // Status 2 marks a request that is refused, where a station whose values cannot be printed
    // gives 1.
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_TRUE(run.out.empty()) << c.args;
  }
  // At the limits themselves the reports are made.
  EXPECT_EQ(korvel("BOSTON --at 2027-01-01T00:00 --every 0.01 --count 3 --format csv").status, 0);
  // These 100 years are 36525 days, 75 short of the limit.
  EXPECT_EQ(korvel("BOSTON --highs-lows --from 1950-01-01 --to 2049-12-31 --format csv").status, 0);
}

TEST_F(CliTest, TimesPastTheYear9999CarryTheirSign) {
  const Output run = korvel("BOSTON --highs-lows --from 9999-12-31 --to 9999-12-31 --format csv");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = cli_tests::csv_rows(run.out);
  // The header and at least two events. Stopping here also keeps rows.back() below from being
  // called on an empty list.
  ASSERT_GE(rows.size(), 3u);
  // A year is either four digits without a sign or a sign with five digits or more, so 10000
  // without its plus does not match.
  const std::regex iso(R"((\d{4}|[+-]\d{5,})-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(std::regex_match(rows[i][1], iso)) << rows[i][1];
  EXPECT_EQ(rows.back()[1].substr(0, 12), "+10000-01-01") << "the first high or low after the range";
}

// --out onto what is not a regular file follows menu K's printed-output
// file: a link is written through, a pipe or a device is written into.
TEST_F(CliTest, OutputOntoALinkAPipeOrADeviceWritesThrough) {
  // The same report from standard output is what each file is compared with. The runs through the
  // links give no --format, so their equality also shows that they write CSV without being told.
  const std::string csv = korvel("BOSTON --highs-lows --format csv").out;
  folder.write("real.csv", "old\n");
  fs::create_symlink("real.csv", folder.path() / "link.csv");
  // The target made.csv does not exist yet; writing through the link has to create it and leave
  // the link a link.
  fs::create_symlink("made.csv", folder.path() / "dangling.csv");
  for (const char* link : {"link.csv", "dangling.csv"}) {
    const Output run = korvel(std::string("BOSTON --highs-lows --out ") + link);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder.path() / link)) << link;
  }
  EXPECT_EQ(folder.read("real.csv"), csv);
  EXPECT_EQ(folder.read("made.csv"), csv);

  ASSERT_EQ(::mkfifo((folder.path() / "pipe.csv").c_str(), 0600), 0);
  std::string piped;
  // Opening a pipe for reading waits for a writer and the other way round, so the reader needs a
  // thread of its own, started before the run. It has to be joined before piped is compared.
  std::thread reader([&] { piped = catalog_tests::read_text(folder.path() / "pipe.csv"); });
  const Output to_pipe = korvel("BOSTON --highs-lows --format csv --out pipe.csv");
  reader.join();
  EXPECT_EQ(to_pipe.status, 0) << to_pipe.err;
  EXPECT_EQ(piped, csv);
  EXPECT_TRUE(fs::is_fifo(folder.path() / "pipe.csv"));

  const Output to_device = korvel("BOSTON --highs-lows --format csv --out /dev/null");
  EXPECT_EQ(to_device.status, 0) << to_device.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The exact list shows that no temporary file stays beside the links and the pipe.
  EXPECT_EQ(catalog_tests::files_in(folder.path()),
            (std::vector<std::string>{"BOSTON.TD4", "CHSHRBRC.CR4", "dangling.csv", "link.csv", "made.csv",
                                      "pipe.csv", "real.csv"}));
}

TEST_F(CliTest, OutputNameAtTheFileNameLimitIsWritten) {
  // The name is 254 characters, one below Linux's limit of 255, so a temporary name made by adding
  // two or more characters to it would not fit.
  const std::string name = std::string(250, 'L') + ".csv";
  const Output run = korvel("BOSTON --highs-lows --out " + name);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.read(name), korvel("BOSTON --highs-lows --format csv").out);
}

// Under a file size limit, as on a full disk: the old file stays whole, no
// temporary file is left, and the message says what could not be written.
TEST_F(CliTest, OutputCutShortKeepsTheOldFile) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--hourly --from 2027-01-01 --to 2027-03-31 --format csv --out OLD.CSV",
       "korvel: OLD.CSV: cannot be written (disk full)\n"},
      {"--plot --from 2027-01-01 --to 2027-03-31 --format text --out OLD.CSV",
       "ERROR # 61 AT LINE 8200 (the report's printed output cannot be kept"},
  };
  for (const Case& c : cases) {
    folder.write("OLD.CSV", "old\n");
    // Taken after OLD.CSV is written, so that the old file is part of the state compared after the
    // run.
    const auto before = testing_support::folder_snapshot(folder.path());
    testing_support::ProgramRun run;
    run.folder = folder.path();
    run.argv = {KORVEL_BINARY, "BOSTON.TD4"};
    // The arguments are split at blanks and passed without a shell, so quotes in a case would
    // reach the program as they are.
    std::istringstream words(c.args);
    for (std::string w; words >> w;) run.argv.push_back(w);
    run.env = {{"KORVEL_TODAY", "2027-01-01"}};
    // January to March is 90 days, or 2160 hourly rows, which cannot fit in 4096 bytes.
    run.file_size_limit = 4096;
    const testing_support::ProgramResult result = testing_support::run_program(run);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(testing_support::folder_snapshot(folder.path()), before) << c.args;
  }
}

// Interrupted at any moment, a run leaves the old output file or the whole
// new one, and never a temporary file.
TEST_F(CliTest, SignalsWhileWritingLeaveNoTemporaryFile) {
  // With the fixture's BOSTON.TD4 the pattern finds three stations. Eight years are 70128 hours
  // each, 210384 rows in all: long enough to be interrupted, and below the limit of 1000000.
  for (const char* f : {"SEATTLE.TD4", "BOSTON.TD4"})
    fs::copy_file(fs::path(KORVEL_STATIONS) / f, folder.path() / ("X" + std::string(f)));
  const std::string args = "'*.TD4' --hourly --from 2020-01-01 --to 2027-12-31 --format csv --out big.csv";
  const Output whole = korvel(args);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string complete = folder.read("big.csv");
  int moment = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int delay_ms : {30, 120, 300}) {
      folder.write("big.csv", "old\n");
      // Through exec the shell becomes env and env becomes korvel under the same process number,
      // so the signal reaches the program and not a shell waiting for it.
      const std::string command = "cd '" + folder.path().string() + "' && exec env " + cli_tests::kToday + " '" +
                                  KORVEL_BINARY + "' " + args + " 2>/dev/null";
      const pid_t pid = ::fork();
      // The child only starts the shell or leaves by _exit; a return from here would run the rest
      // of the test a second time.
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // A run that has already ended keeps its process number until waitpid, so the signal can
      // reach no other process, and the whole new file is then the right result. Waiting comes
      // before reading, so that nothing is still being written.
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      ::kill(pid, sig);
      ::waitpid(pid, nullptr, 0);
      const std::string now = folder.read("big.csv");
      EXPECT_TRUE(now == "old\n" || now == complete) << sig << " after " << delay_ms << " ms: " << now.size();
      // Temporary files are recognised by a leading dot in their names.
      for (const std::string& name : catalog_tests::files_in(folder.path()))
        EXPECT_NE(name[0], '.') << name << " left by signal " << sig << " after " << delay_ms << " ms";
      ++moment;
    }
  }
  EXPECT_EQ(moment, 9);
}

TEST_F(CliTest, PictureOfManySamplesKeepsItsPathsSmall) {
  const Output run = korvel("BOSTON --plot --every 1 --from 2027-01-01 --to 2027-12-31 --format svg");
  ASSERT_EQ(run.status, 0) << run.err;
  size_t longest = 0;
  // The blank before d keeps attributes such as id from matching. Each length includes the four
  // characters before the value, and a value without its closing quote would come out huge and
  // fail the upper bound.
  for (size_t at = run.out.find(" d=\""); at != std::string::npos; at = run.out.find(" d=\"", at + 1))
    longest = std::max(longest, run.out.find('"', at + 4) - at);
  // The lower bound shows that a real path was found; with none, longest would stay 0 and pass the
  // upper bound of 2097152.
  EXPECT_GT(longest, 1000u);
  EXPECT_LT(longest, size_t{2} << 20) << "an XML reader's limit for an attribute is 10 MB";
}

}  // namespace
