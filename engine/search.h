// The extremes of a long range, walked in pieces on several threads and
// joined so that they come out as one walk from the start would give them.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "engine/station.h"

// One extreme as the walk finds it.
struct FoundExtreme {
  double dcur_jd = 0;  // the walk's reference date (0 h) when it was found
  double thrs = 0;     // its time in hours after 0 h of dcur_jd
  double jd = 0;       // the instant dcur_jd + thrs / 24
  double hres[4] = {};  // value, rate and acceleration (indices 1 to 3)
  int sign = 0;        // -1 a maximum (high, flood), +1 a minimum (low, ebb)
};

// The extremes from 0 h of a start date on, in time order, as the finder
// walks them: from the start, the first extreme is the one the rate there
// heads for, then maxima and minima in turn. Each is what one walk from the
// start would give (to the finder's rounding), however many threads walk.
//
// Why pieces can start afresh: the evaluation keeps its reference date
// within 720 hours, moving it by whole days; a forward walk crosses 720
// hours by less than a step of an hour, so it always moves by exactly 30
// days. A piece that starts at the start date plus a multiple of 30 days has
// the engine tables a single walk has there, to the bit. Each piece walks
// into the next one until both walks find the same extreme; from that
// extreme on, the later piece's results stand.
class ExtremeSearch {
 public:
  struct Options {
    double end_jd = 0;    // the last piece ends with the first extreme at or after this instant
    double limit_jd = 0;  // every walk gives up past this instant (a curve that never turns)
    double dsthrs = 0;    // the daylight-time hour of the evaluation
    unsigned threads = 0;  // 0: one per core; 1: a single walk in the caller's thread
  };

  ExtremeSearch(const Station& station, const DATEREC& start, Options options);
  // Stops the walks that still run and waits for them: no thread outlives
  // the search.
  ~ExtremeSearch();
  ExtremeSearch(const ExtremeSearch&) = delete;
  ExtremeSearch& operator=(const ExtremeSearch&) = delete;

  // The next extreme, or nothing once the walk has given up at limit_jd.
  // Past end_jd the walk goes on in the caller's thread.
  std::optional<FoundExtreme> next();

  // The HGHTCALC calls made so far by every walk.
  std::uint64_t evaluations() const { return evaluations_.load(); }

  // The length of a piece in days: a whole number of 30-day intervals.
  static constexpr double kPieceDays = 30.0 * 12;

 private:
  struct Walker;
  struct Piece;

  void work();
  Piece& wait_for(std::size_t index);
  std::optional<FoundExtreme> walk_on();

  const Station& station_;
  Options options_;
  Engine tables_;  // the built-in tables every walker copies
  DATEREC start_;

  std::vector<std::unique_ptr<Piece>> pieces_;
  std::size_t current_piece_ = 0;  // the piece whose results are being handed out
  std::size_t position_ = 0;       // the next of its results to hand out
  std::unique_ptr<Walker> walker_;  // the walk that goes on past a piece's results

  std::mutex mutex_;
  std::condition_variable ready_;
  std::atomic<std::size_t> next_to_start_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> evaluations_{0};
  std::vector<std::thread> threads_;
};
