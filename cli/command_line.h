// KORVEL's command line. Without options (no argument beginning with "-")
// the arguments name the station file the interactive program starts on, as
// they always have. With options they are parsed here: each family of
// commands adds its options to the one parser and runs when one of them was
// given; the station names, --format, --metric, --count, --help and
// --version are shared by all.
#pragma once
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// Exit statuses of the command-line commands.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailure = 1;
inline constexpr int kStatusUsage = 2;

// Output of --format: the menu's printed bytes, readable text (a table),
// CSV with a header row, JSON, an SVG or PNG picture. Each command says
// which it takes.
enum class Format { Print, Text, Csv, Json, Svg, Png, Ics, Pdf };

// The name of a format as --format takes it ("csv").
const char* format_name(Format format);

// What the command line gives to every command.
struct Shared {
  Format format = Format::Text;
  bool format_given = false;  // --format was on the command line
  // Arguments that are no option: station files (names or patterns).
  std::vector<std::string> station;
  // --metric: metres instead of feet; --feet: feet instead of metres (a
  // station of the world catalogue, which is in metres).
  bool metric = false;
  bool feet = false;
  // --count N, when given: how many.
  std::optional<int> count;
  // --catalog FILE, when given: the catalogue's TCD file or folder.
  std::optional<std::string> catalog;
};

// A usage error found by a command after parsing (status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A family of commands.
class CommandSet {
 public:
  virtual ~CommandSet() = default;
  // Adds the commands' options, with their help lines, to the parser.
  virtual void add_options(CLI::App& app) = 0;
  // The options that select one of the commands ("--find"), for messages.
  virtual std::vector<std::string> commands() const = 0;
  // Example lines for the end of the help ("  korvel --find boston   ...").
  virtual std::string examples() const = 0;
  // After parsing: whether one of this family's commands was given.
  virtual bool selected() const = 0;
  // Runs the selected command: results to out, messages to err (each
  // beginning with "korvel: "); returns the exit status. May throw
  // UsageError.
  virtual int run(const Shared& shared, std::ostream& out, std::ostream& err) = 0;
};

// Whether any argument is an option: begins with "-" and is more than "-".
bool has_options(int argc, const char* const* argv);

// Parses the arguments and runs the one selected command. Empty when there
// are no options, so that the interactive program starts; else the exit
// status (--help prints the help and gives 0; a usage error 2).
std::optional<int> run_command_line(int argc, const char* const* argv, std::span<CommandSet* const> sets,
                                    std::ostream& out, std::ostream& err);

}  // namespace cli
