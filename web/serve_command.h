// The command that starts the web server: korvel --serve [ADDRESS:]PORT.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "cli/command_line.h"

namespace CLI {
class Option;
}

namespace web {

// "8080" (on 127.0.0.1), "0.0.0.0:8080", "[::1]:8080"; empty when it is not
// an address and port (0 to 65535).
std::optional<std::pair<std::string, int>> parse_listen_address(const std::string& text);

class ServeCommand : public cli::CommandSet {
 public:
  // hfile_path: the value of HFILE_PATH ("" or null when unset), for the
  // harmonics database whose stations are served with the bundled ones.
  explicit ServeCommand(const char* hfile_path) : hfile_path_(hfile_path) {}
  void add_options(CLI::App& app) override;
  std::vector<std::string> commands() const override { return {"--serve"}; }
  std::string examples() const override;
  bool selected() const override;
  int run(const cli::Shared& shared, std::ostream& out, std::ostream& err) override;

 private:
  const char* hfile_path_;
  std::string serve_, stations_;
  bool quiet_ = false;
  double request_timeout_ = 10, body_timeout_ = 10, idle_timeout_ = 5;
  double cache_seconds_ = 60;
  int cache_mb_ = 64;
  int workers_ = 0, queue_ = 256;
  int max_connections_ = 10000, per_address_ = 64;
  CLI::Option *serve_option_ = nullptr, *stations_option_ = nullptr;
};

}  // namespace web
