// The command-line parser (CLI11) shared by KORVEL's commands.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <vector>
#include <ostream>
#include <string_view>

namespace cli {

namespace {

constexpr const char* kDescription =
    "KORVEL: tide and tidal-current predictions.\n"
    "Without options it starts the interactive program, on STATION when given.";

// The start of the help's footer; the examples of each command set are added after it.
constexpr const char* kExamples =
    "Examples:\n"
    "  korvel                              start the interactive program\n"
    "  korvel BOSTON.TD4                   start it on a station file\n";

// The --format names, in the order of the enumeration.
constexpr const char* kFormatNames[] = {"print", "text", "csv", "json", "svg", "png", "ics", "pdf"};

// Begins with a newline to leave a blank line after the examples, which end in one of their own.
constexpr const char* kStatus = "\nExit status: 0 done, 1 failed, 2 usage error.";

// Used for parse errors and for UsageError alike, so each usage error ends with the same pointer
// to the help.
void usage_message(std::ostream& err, std::string_view message) {
  err << "korvel: " << message << "\n" << "korvel: see korvel --help\n";
}

// The edit distance of two words (insertions, deletions, substitutions).
size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: after round i, row[j] is the distance between the first
  // i letters of a and the first j of b. "--fnd" and "--find" are 1 apart.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, since the next column needs it as its
      // diagonal.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "; did you mean --highs-lows?" for an option given that is none of the
// parser's but close to one of them (a third of its letters at most).
std::string suggestion(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
  for (int i = 1; i < argc; ++i) {
    std::string_view given = argv[i] ? argv[i] : "";
    if (given.size() < 3 || given.substr(0, 2) != "--") continue;
    // Cuts off a value, so "--formt=csv" is compared as "--formt".
    given = given.substr(0, given.find('='));
    if (std::find(names.begin(), names.end(), given) != names.end()) continue;
    // Points into names, which no longer changes from here on.
    const std::string* best = nullptr;
    size_t best_distance = 0;
    for (const std::string& n : names) {
      const size_t d = edit_distance(given, n);
      if (!best || d < best_distance) {
        best = &n;
        best_distance = d;
      }
    }
    // The length includes the two dashes: "--metric" has 8 characters and allows 2 changes. An
    // option with no close name is passed over and the next one is tried.
    if (best && best_distance <= std::max<size_t>(1, best->size() / 3))
      return "; did you mean " + *best + "?";
  }
  return "";
}

}  // namespace

// Uses the enumeration's value as an index, so Format and kFormatNames must change together.
const char* format_name(Format format) { return kFormatNames[static_cast<int>(format)]; }

bool has_options(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i] ? argv[i] : "";
    // A lone "-" does not count as an option, but a negative number such as -157.8 does.
    if (a.size() > 1 && a[0] == '-') return true;
  }
  return false;
}

// An empty result means that no option was given and nothing was done, leaving the arguments to
// the caller; otherwise it is the exit status.
std::optional<int> run_command_line(int argc, const char* const* argv, std::span<CommandSet* const> sets,
                                    std::ostream& out, std::ostream& err) {
  if (!has_options(argc, argv)) return std::nullopt;

  CLI::App app(kDescription, "korvel");
  std::string footer = kExamples;
  for (CommandSet* set : sets) footer += set->examples();
  app.footer(footer + kStatus);
  app.get_formatter()->column_width(34);
  app.set_version_flag("--version", std::string("korvel ") + KORVEL_VERSION,
                       "The program's name and version");
  // The options below write into these fields by reference, so shared and the local strings must
  // outlive the parse.
  Shared shared;
  app.add_option("STATION", shared.station,
                 "Station files (a path, a name here or among the installed stations, or a pattern "
                 "such as 'B*'); one for the interactive program")
      ->expected(0, -1);
  std::string format = "text";
  CLI::Option* format_option =
      app.add_option("--format", format,
                     "Output: text (the default), print (the bytes of the printed output), csv, json, "
                     "svg or png (pictures)")
          ->type_name("FORMAT")
          ->check(CLI::IsMember(std::vector<std::string>(std::begin(kFormatNames), std::end(kFormatNames)),
                                CLI::ignore_case));
  CLI::Option* metric = app.add_flag("--metric", shared.metric,
                                     "With --import: a station in feet written in metres; with a report: "
                                     "heights in metres (menu J)");
  app.add_flag("--feet", shared.feet, "With --import: a tide station in metres (the world catalogue's) written in feet; with a "
               "report: heights in feet")
      ->excludes(metric);
  app.add_option("--count", shared.count,
                 "With --near: how many records (default 10); with --at and --every: how many values")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  std::string catalog;
  CLI::Option* catalog_option =
      app.add_option("--catalog", catalog,
                     "The TCD or TideBase file, or a folder of them, to use instead of HFILE_PATH, "
                     "/usr/share/xtide and the world catalogue")
          ->type_name("FILE");
  // The sets add their options before the parse, so one parser knows them all and rejects a name
  // defined twice.
  for (CommandSet* set : sets) set->add_options(app);

  try {
    // The handlers go from the most derived class to the base: CallForVersion is a Success, and
    // Success is a ParseError. In another order --version would print the help, or either request
    // would count as an error.
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return kStatusOk;
  } catch (const CLI::Success&) {
    out << app.help();
    return kStatusOk;
  } catch (const CLI::ParseError& e) {
    usage_message(err, e.what() + suggestion(app, argc, argv));
    return kStatusUsage;
  }

  // The check accepts any case but leaves the text as typed, so it is lowered before the
  // comparison. The position of the matching name becomes the Format value.
  const std::string chosen_format = CLI::detail::to_lower(format);
  for (size_t i = 0; i < std::size(kFormatNames); ++i)
    if (chosen_format == kFormatNames[i]) shared.format = static_cast<Format>(i);
  // Tells an explicit "--format text" from the default, which the value alone cannot show.
  shared.format_given = format_option->count() > 0;
  if (catalog_option->count() > 0) shared.catalog = catalog;

  CommandSet* chosen = nullptr;
  // Goes on after the first match to catch commands from two different sets; within a set, its own
  // exclusions do that.
  for (CommandSet* set : sets) {
    if (!set->selected()) continue;
    if (chosen) {
      usage_message(err, "give one command at a time");
      return kStatusUsage;
    }
    chosen = set;
  }
  if (!chosen) {
    std::vector<std::string> commands;
    for (CommandSet* set : sets)
      for (const std::string& c : set->commands()) commands.push_back(c);
    std::string list;
    // Three commands read "--find, --near or --import": nothing before the first, " or " before
    // the last, a comma otherwise.
    for (size_t i = 0; i < commands.size(); ++i)
      list += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i];
    usage_message(err, "the options given need a command: " + list);
    return kStatusUsage;
  }
  try {
    // Runs while app still exists, because the sets keep pointers to its options.
    return chosen->run(shared, out, err);
  } catch (const UsageError& e) {
    usage_message(err, e.what());
    return kStatusUsage;
  }
}

}  // namespace cli
