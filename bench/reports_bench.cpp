// Cost of the reports built on the finder, at a 37-constituent station: the
// highs and lows of one year, and the extreme search over 100 years on the
// scripted console and on the real terminal front end (drawing into a pseudo
// terminal), each with its number of HGHTCALC calls and its time against 2.5
// million plain HGHTCALC calls timed in the same run.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/scripted.h"
#include "console/terminal/terminal.h"
#include "korvel/menu.h"
#include "korvel/reports.h"
#include "korvel/state.h"
#include "tests/korvel/reports_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kPlainCalls = 2'500'000;

// Anchorage with its first 37 constituents: a real curve, large range.
Station station37() {
  Station s = testing_support::bundled_station("ANCHORAG.TD4");
  s.CLIST.resize(37);
  return s;
}

// A program on the given console with the station and range ready, as the
// menu leaves them before a command.
struct Setup {
  Setup(const std::string& start, const std::string& end, con::Backend& backend)
      : console(backend), P(console, "", SystemDate{2027, 1, 1}) {
    testing_support::ready_for_report(P, station37(), start, end);
  }
  con::Console console;
  Program P;
};

// Seconds taken by 2.5 million scalar HGHTCALC calls at the station (the C
// library's sine and cosine, one pair a term), the times spread over the
// interval so that the date never moves: the unit every report figure is
// measured in.
double plain_calls_seconds() {
  con::ScriptedBackend backend;
  Setup s(" 2027/01/01", " 2027/01/01", backend);
  const SinCosBatch scalar = sincos_batch(SinCosPath::Libm);
  const auto t0 = Clock::now();
  double t = 0;
  for (long i = 0; i < kPlainCalls; ++i) {
    s.P.E.THRS = t;
    HGHTCALC(s.P.E, s.P.DCUR, s.P.SETTINGS.DSTHRS, s.P.STATION, scalar);
    benchmark::DoNotOptimize(s.P.E.HRES[1]);
    t += 0.37;
    if (t > 700) t -= 700;
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Makes the console back end a report runs on, with its keys.
using BackendMaker = std::function<std::unique_ptr<con::Backend>()>;

BackendMaker scripted(const std::string& script) {
  return [script] { return std::make_unique<con::ScriptedBackend>(script); };
}

// Runs the report, counting the finder's evaluations (plus the one call at
// midnight of the start date that each report makes itself).
void run_report(benchmark::State& state, const std::string& start, const std::string& end,
                const BackendMaker& make_backend, void (*report)(Program&), unsigned threads = 0) {
  double report_seconds = 0, plain_seconds = 0;
  std::uint64_t calls = 0;
  long runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<con::Backend> backend = make_backend();
    Setup s(start, end, *backend);
    s.P.SEARCH_THREADS = threads;
    const std::uint64_t before = s.P.EVALUATIONS;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    report(s.P);
    report_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    calls += s.P.EVALUATIONS - before + 1;
    plain_seconds += plain_calls_seconds();
    ++runs;
    state.ResumeTiming();
  }
  state.counters["hghtcalc_calls"] = static_cast<double>(calls) / static_cast<double>(runs);
  state.counters["seconds"] = report_seconds / static_cast<double>(runs);
  state.counters["plain_2.5M_seconds"] = plain_seconds / static_cast<double>(runs);
  state.counters["ratio_to_2.5M_calls"] = report_seconds / plain_seconds;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

// One year of highs and lows on the screen: a key for each page pause (the
// first spare one answers the closing prompt).
void BM_HighsAndLowsYear(benchmark::State& state) {
  run_report(state, " 2027/01/01", " 2027/12/31", scripted("N\n" + std::string(60, ' ')), HILOTAB);
}
BENCHMARK(BM_HighsAndLowsYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// The extreme search over 100 years, not printing.
void BM_ExtremeSearch100Years(benchmark::State& state) {
  run_report(state, " 2000/01/01", " 2099/12/31", scripted("N\nx"), EXTSRCH);
}
BENCHMARK(BM_ExtremeSearch100Years)->Unit(benchmark::kMillisecond)->Iterations(1);

// A pseudo terminal of 80 x 25 standing in for the user's: while it lives,
// standard input and output are its slave side, a thread reads everything the
// front end draws, and a typist sends the given answer and then a key every
// few milliseconds (the polls between extremes pass over it; the closing
// prompt takes it).
class PseudoTerminal {
 public:
  explicit PseudoTerminal(const std::string& answer) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
      throw std::runtime_error("no pseudo terminal");
    }
    saved_in_ = ::dup(STDIN_FILENO);
    saved_out_ = ::dup(STDOUT_FILENO);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    if (!std::getenv("TERM")) ::setenv("TERM", "xterm", 1);
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        const ssize_t r = ::read(master_, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;  // the slave side closed
        drawn_ += static_cast<std::size_t>(r);
      }
    });
    typist_ = std::thread([this, answer] {
      type(answer);
      while (!stop_) {
        type("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~PseudoTerminal() {
    stop_ = true;
    typist_.join();
    ::dup2(saved_in_, STDIN_FILENO);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::close(saved_in_);
    ::close(saved_out_);
    ::close(slave_);
    reader_.join();
    ::close(master_);
  }
  // Bytes the front end has sent to the terminal so far.
  std::size_t drawn() const { return drawn_; }

  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

 private:
  void type(const std::string& keys) const {
    if (::write(master_, keys.data(), keys.size()) < 0) {
      // A full input queue: the key is typed again on the next round.
    }
  }
  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> drawn_{0};
  std::thread reader_, typist_;
};

// The extreme search over 100 years, not printing, drawn by the terminal
// front end, with the given threads (0 one per core, 1 a single walk).
void BM_ExtremeSearch100YearsTerminal(benchmark::State& state, unsigned threads) {
  std::unique_ptr<PseudoTerminal> pty;
  const BackendMaker on_terminal = [&pty]() -> std::unique_ptr<con::Backend> {
    pty.reset();
    pty = std::make_unique<PseudoTerminal>("N\r");
    return con::open_terminal();
  };
  run_report(state, " 2000/01/01", " 2099/12/31", on_terminal, EXTSRCH, threads);
  if (pty) state.counters["bytes_drawn"] = static_cast<double>(pty->drawn());
  pty.reset();
}
BENCHMARK_CAPTURE(BM_ExtremeSearch100YearsTerminal, AllCores, 0u)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ExtremeSearch100YearsTerminal, OneThread, 1u)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
