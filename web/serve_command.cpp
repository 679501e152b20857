// korvel --serve: reads the stations, then serves the pages and the API
// until SIGTERM or SIGINT, which let the requests in flight finish.
#include "web/serve_command.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <ostream>

#include "catalog/catalog.h"
#include "queries/catalogue.h"
#include "queries/station_lookup.h"
#include "web/directory.h"
#include "web/http_server.h"
#include "web/site.h"

namespace web {

std::optional<std::pair<std::string, int>> parse_listen_address(const std::string& text) {
  std::string host = "127.0.0.1", port_text = text;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    // In "[::1]:8080" close is 4, so the host is the 3 characters from 1 and the port starts at 6,
    // past the bracket and the colon checked above.
    host = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs brackets
  }
  if (host.empty()) return std::nullopt;
  int port = -1;
  // from_chars stops at the first character that is no digit, so end must be the end of the text:
  // "80x" is refused there, "70000" by the range, and a number too large for an int by ec. Port 0
  // is accepted.
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return std::pair(host, port);
}

void ServeCommand::add_options(CLI::App& app) {
  // Added first, because the options below name serve_option_ in needs(): given without --serve,
  // they are an error of the command line. The parser writes into this object's members, so the
  // object must outlive the parsing.
  serve_option_ = app.add_option("--serve", serve_,
                                 "Serve the pages and the JSON API over HTTP on [ADDRESS:]PORT (the address "
                                 "127.0.0.1 unless given) until SIGTERM or SIGINT")
                      ->type_name("[ADDRESS:]PORT");
  app.add_flag("--quiet", quiet_, "With --serve: no access-log line on standard error")->needs(serve_option_);
  const auto seconds = [&](const char* name, double& value, const char* what) {
    app.add_option(name, value, what)->type_name("SECONDS")->check(CLI::Range(0.1, 3600.0))->needs(serve_option_);
  };
  seconds("--request-timeout", request_timeout_,
          "With --serve: the seconds from a request's first byte to the end of its headers (default 10)");
  seconds("--body-timeout", body_timeout_, "With --serve: the seconds a request's body may take to arrive (default 10)");
  seconds("--idle-timeout", idle_timeout_,
          "With --serve: the seconds an idle keep-alive connection waits for its next request (default 5)");
  app.add_option("--cache", cache_seconds_,
                 "With --serve: the seconds a computed report is kept for the same request (default 60; 0 keeps none)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 86400.0))
      ->needs(serve_option_);
  app.add_option("--cache-mb", cache_mb_, "With --serve: the megabytes the kept reports take at most (default 64)")
      ->type_name("MB")
      ->check(CLI::Range(1, 65536))
      ->needs(serve_option_);
  // Kept as a member because run() asks whether the option was given, and not what stations_
  // holds, before it falls back to the installed folder.
  stations_option_ = app.add_option("--stations", stations_,
                                    "With --serve: the folder of the station files to serve (default the "
                                    "installed stations)")
                         ->type_name("FOLDER")
                         ->check(CLI::ExistingDirectory)
                         ->needs(serve_option_);
  app.add_option("--workers", workers_,
                 "With --serve: the threads that compute the answers (default one a core); the connections "
                 "themselves take no thread")
      ->type_name("N")
      ->check(CLI::Range(1, 1024))
      ->needs(serve_option_);
  app.add_option("--queue", queue_,
                 "With --serve: the requests that may wait for a worker; more are answered 503 (default 256)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000))
      ->needs(serve_option_);
  app.add_option("--max-connections", max_connections_,
                 "With --serve: the connections open at once (default 10000, or what the descriptors allow)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000))
      ->needs(serve_option_);
  app.add_option("--max-connections-per-address", per_address_,
                 "With --serve: the connections open at once from one client address (default 64)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000))
      ->needs(serve_option_);
}

std::string ServeCommand::examples() const {
  return "  korvel --serve 8080                 the pages and the API on http://127.0.0.1:8080/\n";
}

// Reads the option made by add_options, which must have run before.
bool ServeCommand::selected() const { return serve_option_->count() > 0; }

int ServeCommand::run(const cli::Shared& shared, std::ostream& out, std::ostream& err) {
  (void)out;
  // Options shared with the other commands are refused here rather than ignored, so that nobody
  // believes they shape the answers.
  if (!shared.station.empty() || shared.format_given || shared.metric || shared.count)
    throw cli::UsageError("--serve takes no station, --format, --metric or --count: the requests choose");
  const auto address = parse_listen_address(serve_);
  if (!address) throw cli::UsageError("--serve " + serve_ + ": give PORT or ADDRESS:PORT ([ADDRESS]:PORT for IPv6)");

  // SIGTERM and SIGINT wait, blocked, until the server takes them, so that
  // one that comes while the stations are read still ends it with status 0.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // A new thread inherits the signal mask of the one that starts it, so the mask is set before the
  // server exists and can start its workers.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // The stations: the bundled files, and the catalogue (--catalog, else the
  // harmonics database and the world catalogue) when there is one, read as
  // the command line reads it.
  reports::StationLookup lookup(shared.catalog, hfile_path_, reports::world_database());
  std::shared_ptr<const catalog::Catalog> harmonics;
  try {
    // The deleter does nothing, as lookup owns the catalogue. lookup is declared before the
    // directory, the site and the server, so it is destroyed after them. When there is no
    // catalogue the pointer stays null, which is an error only if --catalog asked for one.
    harmonics = std::shared_ptr<const catalog::Catalog>(&lookup.catalog(), [](const catalog::Catalog*) {});
  } catch (const catalog::CatalogError& e) {
    if (shared.catalog) throw cli::UsageError("--catalog " + *shared.catalog + ": " + e.what());
    err << "korvel: no catalogue (" << e.what() << "): serving the bundled stations only\n";
  }
  const std::unique_ptr<Directory> directory = Directory::load(stations_option_->count() > 0 ? std::filesystem::path(stations_) : reports::stations_folder(), harmonics);
  // The site is given the directory by reference, so the directory must live as long. The
  // megabytes are widened to size_t before the shift: 64 gives 67108864 bytes, while the 65536
  // allowed at most would overflow an int.
  const Site site(*directory, assets_folder(), std::chrono::milliseconds(static_cast<long long>(cache_seconds_ * 1000)),
                  static_cast<std::size_t>(cache_mb_) << 20);

  const auto ms = [](double s) { return std::chrono::milliseconds(static_cast<long long>(s * 1000)); };
  ServerLimits limits;
  limits.head_deadline = ms(request_timeout_);
  limits.body_deadline = ms(body_timeout_);
  limits.idle_timeout = ms(idle_timeout_);
  // 0 here means that --workers was not given, since the option takes nothing below 1.
  limits.workers = static_cast<std::size_t>(workers_);
  limits.queue = static_cast<std::size_t>(queue_);
  limits.max_connections = static_cast<std::size_t>(max_connections_);
  limits.max_connections_per_address = static_cast<std::size_t>(per_address_);
  // Descriptor 2 is standard error.
  const AccessLog log(2, quiet_);
  Service service;
  // The callbacks hold the site by reference. The server is declared after the site and so is gone
  // before it. ready gives an answer only when one is at hand; answer does the full work.
  service.ready = [&site](const HttpRequest& r) {
    return site.ready_answer(r.method, r.target, r.if_none_match, r.if_modified_since);
  };
  service.answer = [&site](const HttpRequest& r) {
    return site.answer(r.method, r.target, r.if_none_match, r.if_modified_since);
  };
  service.cache_stats = [&site] { return site.cache_stats(); };
  service.sweep = [&site] { site.sweep_cache(); };
  service.version = KORVEL_VERSION;
  HttpServer server(limits, log, std::move(service));

  // A negative result is the failure. Otherwise the port returned is the one printed below, which
  // matters when port 0 was asked for.
  const int port = server.bind(address->first, address->second);
  if (port < 0) {
    err << "korvel: --serve " << serve_ << ": cannot listen on " << address->first << " port " << address->second
        << "\n";
    return cli::kStatusFailure;
  }
  // An IPv6 address gets its brackets back, so that "::1" makes a valid URL.
  const std::string host = address->first.find(':') != std::string::npos ? "[" + address->first + "]" : address->first;
  err << "korvel: serving " << directory->listings().size() << " stations on http://" << host << ":" << port << "/\n";
  err.flush();
  // Holds this thread until the server has stopped; the callback reports the signal, and the line
  // after the call is written once serve returns.
  server.serve([&err](int signal) {
    err << "korvel: stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << "): answering the requests received\n";
    err.flush();
  });
  err << "korvel: stopped\n";
  return cli::kStatusOk;
}

}  // namespace web
