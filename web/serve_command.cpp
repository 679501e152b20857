// korvel --serve: reads the stations, then serves the pages and the API
// until SIGTERM or SIGINT, which let the requests in flight finish.
#include "web/serve_command.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <ostream>
#include <thread>

#include "catalog/catalog.h"
#include "cli/catalog_commands.h"
#include "cli/station_lookup.h"
#include "web/directory.h"
#include "web/http_server.h"
#include "web/site.h"

namespace web {

std::optional<std::pair<std::string, int>> parse_listen_address(const std::string& text) {
  std::string host = "127.0.0.1", port_text = text;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    host = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs brackets
  }
  if (host.empty()) return std::nullopt;
  int port = -1;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The whole text must be the number: from_chars stops at the first character that does not fit,
  // so "80x" leaves end short of the text's end. It does read "-1" as a number, hence the test for
  // below 0, and it reports an overflow in ec.
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return std::pair(host, port);
}

void ServeCommand::add_options(CLI::App& app) {
  // Registered first, because the options below pass its pointer to needs(), which makes the
  // parser refuse them without --serve.
  serve_option_ = app.add_option("--serve", serve_,
                                 "Serve the pages and the JSON API over HTTP on [ADDRESS:]PORT (the address "
                                 "127.0.0.1 unless given) until SIGTERM or SIGINT")
                      ->type_name("[ADDRESS:]PORT");
  quiet_option_ = app.add_flag("--quiet", quiet_, "With --serve: no access-log line on standard error")->needs(serve_option_);
  timeout_option_ = app.add_option("--request-timeout", request_timeout_,
                                   "With --serve: the seconds a whole request may take to arrive (default 10)")
                        ->type_name("SECONDS")
                        ->check(CLI::Range(0.1, 3600.0))
                        ->needs(serve_option_);
  cache_option_ = app.add_option("--cache", cache_seconds_,
                                 "With --serve: the seconds a computed report is kept for the same request "
                                 "(default 60; 0 keeps none)")
                      ->type_name("SECONDS")
                      ->check(CLI::Range(0.0, 86400.0))
                      ->needs(serve_option_);
  stations_option_ = app.add_option("--stations", stations_,
                                    "With --serve: the folder of the station files to serve (default the "
                                    "installed stations)")
                         ->type_name("FOLDER")
                         ->check(CLI::ExistingDirectory)
                         ->needs(serve_option_);
  workers_option_ = app.add_option("--workers", workers_,
                                   "With --serve: the connections served at once, one worker each (default 256)")
                        ->type_name("N")
                        ->check(CLI::Range(1, 4096))
                        ->needs(serve_option_);
}

std::string ServeCommand::examples() const {
  return "  korvel --serve 8080                 the pages and the API on http://127.0.0.1:8080/\n";
}

// Reads the option that add_options stored, so add_options has to run first; until then the
// pointer is null.
bool ServeCommand::selected() const { return serve_option_->count() > 0; }

// Blocks until the server stops. The locals are declared in the order in which they depend on each
// other (lookup, directory, site, server) and are destroyed in reverse, so what the server's
// handler refers to outlives the server.
int ServeCommand::run(const cli::Shared& shared, std::ostream& out, std::ostream& err) {
  (void)out;
  if (!shared.station.empty() || shared.format_given || shared.metric || shared.count)
    throw cli::UsageError("--serve takes no station, --format, --metric or --count: the requests choose");
  const auto address = parse_listen_address(serve_);
  if (!address) throw cli::UsageError("--serve " + serve_ + ": give PORT or ADDRESS:PORT ([ADDRESS]:PORT for IPv6)");

  // The stations: the bundled files, and the catalogue (the harmonics
  // database and the world catalogue) when there is one, read as the
  // command line reads it.
  reports::StationLookup lookup(std::nullopt, hfile_path_, cli::world_database());
  std::shared_ptr<const catalog::Catalog> harmonics;
  try {
    // The deleter does nothing because the catalogue belongs to lookup; this pointer only borrows
    // it, so lookup must live as long as directory does. After a CatalogError harmonics stays null
    // and the start goes on.
    harmonics = std::shared_ptr<const catalog::Catalog>(&lookup.catalog(), [](const catalog::Catalog*) {});
  } catch (const catalog::CatalogError& e) {
    err << "korvel: no catalogue (" << e.what() << "): serving the bundled stations only\n";
  }
  const std::unique_ptr<Directory> directory = Directory::load(stations_option_->count() > 0 ? std::filesystem::path(stations_) : reports::stations_folder(), harmonics);
  const Site site(*directory, assets_folder(),
                  std::chrono::milliseconds(static_cast<long long>(cache_seconds_ * 1000)));

  ServerLimits limits;
  limits.request_deadline = std::chrono::milliseconds(static_cast<long long>(request_timeout_ * 1000));
  limits.workers = static_cast<size_t>(workers_);
  const AccessLog log(2, quiet_);
  HttpServer server(limits, log);
  server.route([&](const httplib::Request& req, httplib::Response& res) {
    const Answer a = site.answer(req.method, req.target, req.get_header_value("If-None-Match"),
                                 req.get_header_value("If-Modified-Since"));
    res.status = a.status;
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    // An answer with an empty content type, as for OPTIONS, is given no body here.
    if (!a.content_type.empty()) res.set_content(a.body, a.content_type.c_str());
    res.set_header("X-Content-Type-Options", "nosniff");
  });

  // SIGTERM and SIGINT are taken by one thread, which stops the server;
  // every other thread has them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // A new thread inherits its creator's mask, so the signals are blocked before the stopper starts
  // and before the server serves. A thread left with them unblocked could take SIGTERM by its
  // default action and end the process with requests unfinished. sigwait needs them blocked too.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int port = server.bind(address->first, address->second);
  // This return comes before the stopper exists; leaving the function with a joinable std::thread
  // would terminate the program.
  if (port < 0) {
    err << "korvel: --serve " << serve_ << ": cannot listen on " << address->first << " port " << address->second
        << "\n";
    return cli::kStatusFailure;
  }
  std::atomic<bool> served{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    // served tells a signal from outside from the wake-up that run itself sends once serve() has
    // returned, which needs no message.
    if (!served) {
      err << "korvel: stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << "): answering the requests in flight\n";
      err.flush();
    }
    server.stop_gracefully();
  });
  // An IPv6 address gets its brackets back, as a URL needs them: ::1 becomes [::1].
  const std::string host = address->first.find(':') != std::string::npos ? "[" + address->first + "]" : address->first;
  err << "korvel: serving " << directory->listings().size() << " stations on http://" << host << ":" << port << "/\n";
  err.flush();
  const bool ok = server.serve();
  served = true;
  pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper when no signal came
  stopper.join();
  err << "korvel: stopped\n";
  return ok || server.stopping() ? cli::kStatusOk : cli::kStatusFailure;
}

}  // namespace web
