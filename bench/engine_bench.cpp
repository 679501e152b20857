// Cost of the harmonic evaluation: one HGHTCALC at a 37-constituent station
// per constituent, against one sine plus one cosine, for each way of computing
// the sines and cosines this processor runs; the constituents beyond the 64
// against the 64's; and how often a long hourly run renews the elements and
// tables.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/constituent_names.h"
#include "engine/evaluation.h"

namespace {

constexpr int kConstituents = 37;
constexpr double kStartJD = 2461406.5;  // 2027-01-01

// A tide station with Z0 5.21 listing constituents 1 to 37, every one with f.H > 0.
Station station37() {
  Station st;
  st.Z0 = 5.21;
  for (int k = 1; k <= kConstituents; ++k) {
    st.CLIST.push_back(static_cast<int16_t>(k));
    st.AMP[k] = 0.05 + 0.01 * k;
    st.EPOCH[k] = 9.7 * k;
  }
  return st;
}

// The engine prepared for that station at the start date.
Engine prepared(const Station& st) {
  Engine e;
  LOADTBL(e);
  ASTROEL(e, kStartJD);
  CONPREP(e, st);
  return e;
}

DATEREC start_date() {
  DATEREC d;
  d.JD = kStartJD;
  d.CAL = "GRG";
  JDTODATE(d);
  return d;
}

using Clock = std::chrono::steady_clock;

// The sine and the cosine of the baseline are called through pointers the
// compiler cannot see through, so that it cannot fuse the two calls into one
// sincos: the baseline is one sine plus one cosine, as the library gives them.
double (*volatile sine_of)(double) = static_cast<double (*)(double)>(std::sin);
double (*volatile cosine_of)(double) = static_cast<double (*)(double)>(std::cos);

// One evaluation per constituent, and its cost in sine-and-cosine pairs
// measured in the same run: pairs_per_constituent is the time of one
// HGHTCALC over the time of 37 scalar sine-and-cosine pairs. Both loops take
// arguments that vary without a pattern the branch predictor could learn:
// evaluation times spread over the interval, angles spread over one turn.
// The evaluation's sines and cosines come from path.
void BM_HghtcalcPerConstituent(benchmark::State& state, SinCosPath path) {
  const SinCosBatch sincos_of = sincos_batch(path);
  if (path == sincos_best_path()) state.SetLabel("the default");
  const Station st = station37();
  Engine e = prepared(st);
  DATEREC dcur = start_date();
  constexpr int kCalls = 2000;
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> hours(0, 720), turn(0, 6.283185307179586);
  std::vector<double> times(kCalls), angles(static_cast<size_t>(kCalls) * kConstituents);
  for (double& t : times) t = hours(random);
  for (double& a : angles) a = turn(random);

  double eval_ns = 0, pair_ns = 0;
  long evals = 0, pairs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      e.THRS = times[static_cast<size_t>(i)];  // within the interval: no move of the date
      HGHTCALC(e, dcur, 0, st, sincos_of);
      benchmark::DoNotOptimize(e.HRES[1]);
      benchmark::DoNotOptimize(e.HRES[2]);
      benchmark::DoNotOptimize(e.HRES[3]);
    }
    auto t1 = Clock::now();
    double sum = 0;
    double (*const sine)(double) = sine_of;
    double (*const cosine)(double) = cosine_of;
    for (const double a : angles) {
      sum += sine(a) + cosine(a);
      benchmark::DoNotOptimize(sum);
    }
    auto t2 = Clock::now();
    eval_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    pair_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    evals += kCalls;
    pairs += static_cast<long>(angles.size());
  }
  const double per_constituent = eval_ns / (static_cast<double>(evals) * kConstituents);
  const double per_pair = pair_ns / static_cast<double>(pairs);
  state.counters["ns_per_constituent"] = per_constituent;
  state.counters["ns_per_sincos_pair"] = per_pair;
  state.counters["pairs_per_constituent"] = per_constituent / per_pair;
}
// One run for each path this processor has, the C library's first.
const bool kPathsRegistered = [] {
  for (SinCosPath p : {SinCosPath::Libm, SinCosPath::Portable, SinCosPath::Sse2, SinCosPath::Avx2,
                       SinCosPath::Avx512})
    if (sincos_available(p))
      benchmark::RegisterBenchmark((std::string("BM_HghtcalcPerConstituent/") + sincos_path_name(p)).c_str(),
                                   [p](benchmark::State& state) { BM_HghtcalcPerConstituent(state, p); });
  return true;
}();

// One HGHTCALC at the 37-constituent station, with the default sines and
// cosines (Google Benchmark's own timing).
void BM_Hghtcalc37(benchmark::State& state) {
  const Station st = station37();
  Engine e = prepared(st);
  DATEREC dcur = start_date();
  double t = 0;
  for (auto _ : state) {
    e.THRS = t;
    HGHTCALC(e, dcur, 0, st);
    benchmark::DoNotOptimize(e.HRES[1]);
    t += 0.37;
    if (t > 700) t = 0;
  }
  state.counters["time_per_constituent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kConstituents,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Hghtcalc37);

// The constituents beyond the 64 cost what the 64's do: in one run, the time
// per constituent of an evaluation at the 37-constituent station and at the
// same station with 40 of the constituents beyond the 64 added (their
// ratio), and the time of one CONPREP (once per 30 days of a report) over
// that of one evaluation.
void BM_HghtcalcBeyondThe64(benchmark::State& state) {
  constexpr int kMore = 40;
  const Station plain = station37();
  Station more = plain;
  for (int j = 0; j < kMore; ++j) {
    const int k = sf::kConstituents + 1 + j;
    more.EXTRA.push_back(static_cast<int16_t>(k));
    more.AMP[static_cast<size_t>(k)] = 0.01 + 0.001 * j;
    more.EPOCH[static_cast<size_t>(k)] = 7.3 * j;
  }
  Engine a = prepared(plain), b = prepared(more);
  DATEREC da = start_date(), db = start_date();
  constexpr int kCalls = 2000;
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> hours(0, 720);
  std::vector<double> times(kCalls);
  for (double& t : times) t = hours(random);
  double plain_ns = 0, more_ns = 0, conprep_ns = 0;
  long calls = 0, preps = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (double t : times) {
      a.THRS = t;
      HGHTCALC(a, da, 0, plain);
      benchmark::DoNotOptimize(a.HRES[1]);
    }
    auto t1 = Clock::now();
    for (double t : times) {
      b.THRS = t;
      HGHTCALC(b, db, 0, more);
      benchmark::DoNotOptimize(b.HRES[1]);
    }
    auto t2 = Clock::now();
    for (int i = 0; i < 20; ++i) {
      CONPREP(a, plain);
      benchmark::DoNotOptimize(a.FAMP[1]);
    }
    auto t3 = Clock::now();
    plain_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    more_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    conprep_ns += std::chrono::duration<double, std::nano>(t3 - t2).count();
    calls += kCalls;
    preps += 20;
  }
  const double per_plain = plain_ns / (static_cast<double>(calls) * kConstituents);
  const double per_more = more_ns / (static_cast<double>(calls) * (kConstituents + kMore));
  state.counters["ns_per_constituent_37"] = per_plain;
  state.counters["ns_per_constituent_37_and_40_more"] = per_more;
  state.counters["ratio_per_constituent"] = per_more / per_plain;
  state.counters["conprep_in_evaluations_37"] =
      (conprep_ns / static_cast<double>(preps)) / (plain_ns / static_cast<double>(calls));
}
BENCHMARK(BM_HghtcalcBeyondThe64);

// The baseline: one sine and one cosine of varying arguments.
void BM_SinCosPair(benchmark::State& state) {
  double a = 0.1;
  double (*const sine)(double) = sine_of;
  double (*const cosine)(double) = cosine_of;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sine(a) + cosine(a));
    a += 0.7318;
    if (a > 6.283185307179586) a -= 6.283185307179586;
  }
}
BENCHMARK(BM_SinCosPair);

// A year of hourly values, stepping THRS as a report does: the elements and
// tables are renewed (ASTROEL and CONPREP) only when the date moves, about
// once per 30 days.
void BM_HourlyYear(benchmark::State& state) {
  constexpr int kHours = 365 * 24;
  long moves = 0, runs = 0;
  const Station st = station37();
  for (auto _ : state) {
    state.PauseTiming();
    Engine e = prepared(st);
    DATEREC dcur = start_date();
    state.ResumeTiming();
    e.THRS = 0;
    for (int h = 0; h < kHours; ++h) {
      const double jd = dcur.JD;
      HGHTCALC(e, dcur, 0, st);
      if (dcur.JD != jd) ++moves;
      benchmark::DoNotOptimize(e.HRES[1]);
      e.THRS += 1;
    }
    ++runs;
  }
  state.counters["astroel_per_run"] = static_cast<double>(moves) / static_cast<double>(runs);
  state.counters["astroel_per_30_days"] = static_cast<double>(moves) / static_cast<double>(runs) * 30.0 / 365.0;
  state.counters["time_per_hour"] = benchmark::Counter(static_cast<double>(state.iterations()) * kHours,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HourlyYear)->Unit(benchmark::kMillisecond);

// A day of minutes at the 37-constituent station on the same tables, one
// HGHTCALC an instant against HGHTMANY over them all (the library's arrays
// of heights), in the same run: their times' ratio is the gain of
// evaluating a block of instants at a time.
constexpr int kMinutesOfDay = 24 * 60;

void BM_DayOfMinutesOneAtATime(benchmark::State& state) {
  const Station st = station37();
  Engine e = prepared(st);
  DATEREC dcur = start_date();
  for (auto _ : state) {
    for (int i = 0; i < kMinutesOfDay; ++i) {
      e.THRS = i / 60.0;
      HGHTCALC(e, dcur, 0, st);
      benchmark::DoNotOptimize(e.HRES[1]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMinutesOfDay);
}
BENCHMARK(BM_DayOfMinutesOneAtATime)->Unit(benchmark::kMicrosecond);

void BM_DayOfMinutesManyAtOnce(benchmark::State& state) {
  const Station st = station37();
  const Engine e = prepared(st);
  std::vector<double> thrs(kMinutesOfDay), values(kMinutesOfDay);
  for (int i = 0; i < kMinutesOfDay; ++i) thrs[i] = i / 60.0;
  for (auto _ : state) {
    HGHTMANY(e, 0, st, thrs.data(), thrs.size(), values.data(), nullptr);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kMinutesOfDay);
}
BENCHMARK(BM_DayOfMinutesManyAtOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
