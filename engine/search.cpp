#include "engine/search.h"

#include <cmath>

#include "base/numbers.h"
#include "engine/finder.h"

namespace {

// How far a piece walks into the next one, in days, so that both walks have
// extremes in common to join on.
constexpr double kOverlapDays = 3.0;
// Two walks found the same extreme when they agree to this, in days (about a
// second: the finder refines to a few thousandths of an hour, and the double
// extremes it must tell apart lie minutes apart).
constexpr double kSameExtremeDays = 1e-5;
// Pieces are worth threads only for a range longer than this many pieces.
constexpr double kMinPieces = 2.0;

}  // namespace

// One walk of the finder from 0 h of its reference date on.
struct ExtremeSearch::Walker {
  Walker(const Engine& tables, const Station& station, const DATEREC& start, double offset_days,
         double dsthrs)
      : E(tables), DCUR(start), station_(station), dsthrs_(dsthrs) {
    if (offset_days != 0) {
      DCUR.JD += offset_days;
      JDTODATE(DCUR);
    }
    ASTROEL(E, DCUR.JD);
    CONPREP(E, station_);
  }

  // The next extreme; nothing once the walk has given up.
  std::optional<FoundExtreme> step(double limit_jd, std::uint64_t& evaluations) {
    if (gave_up) return std::nullopt;
    if (!started) {
      started = true;
      E.THRS = 0;
      HGHTCALC(E, DCUR, dsthrs_, station_);
      ++evaluations;
      EXTSGN = -con::sign_of(E.HRES[2]);
    }
    const Curve curve{E, DCUR, station_, dsthrs_, &evaluations};
    if (!find_next_extreme(curve, EXTSGN, limit_jd)) {
      gave_up = true;
      return std::nullopt;
    }
    FoundExtreme fx;
    fx.dcur_jd = DCUR.JD;
    fx.thrs = E.THRS;
    fx.jd = DCUR.JD + E.THRS / 24.0;
    for (int i = 1; i <= 3; ++i) fx.hres[i] = E.HRES[i];
    fx.sign = EXTSGN;
    EXTSGN = -EXTSGN;
    return fx;
  }

  Engine E;
  DATEREC DCUR;
  int EXTSGN = 0;
  bool started = false;
  bool gave_up = false;

 private:
  const Station& station_;
  double dsthrs_;
};

// One piece of the range: the extremes its walk found, and the walk itself,
// which the search takes over when it runs past them.
struct ExtremeSearch::Piece {
  double start_jd = 0;
  std::vector<FoundExtreme> found;
  std::unique_ptr<Walker> walker;
  bool done = false;     // found is complete (under the search's mutex)
  std::size_t scan = 0;  // where the joining test has looked so far
};

ExtremeSearch::ExtremeSearch(const Station& station, const DATEREC& start, Options options)
    : station_(station), options_(options), start_(start) {
  LOADTBL(tables_);
  unsigned threads = options_.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const double span = options_.end_jd - start_.JD;
  const double count = std::ceil(span / kPieceDays);
  if (threads <= 1 || !(count >= kMinPieces)) {
    walker_ = std::make_unique<Walker>(tables_, station_, start_, 0.0, options_.dsthrs);
    return;
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
    auto piece = std::make_unique<Piece>();
    piece->start_jd = start_.JD + static_cast<double>(k) * kPieceDays;
    pieces_.push_back(std::move(piece));
  }
  const std::size_t workers = std::min<std::size_t>(threads, pieces_.size());
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

ExtremeSearch::~ExtremeSearch() {
  stop_ = true;
  for (std::thread& t : threads_) t.join();
}

void ExtremeSearch::work() {
  for (;;) {
    const std::size_t k = next_to_start_++;
    if (k >= pieces_.size() || stop_) return;
    Piece& piece = *pieces_[k];
    auto walker = std::make_unique<Walker>(tables_, station_, start_,
                                           static_cast<double>(k) * kPieceDays, options_.dsthrs);
    const bool last = k + 1 == pieces_.size();
    const double stop_at = last ? options_.end_jd : pieces_[k + 1]->start_jd + kOverlapDays;
    std::vector<FoundExtreme> found;
    while (!stop_) {
      std::uint64_t calls = 0;
      const std::optional<FoundExtreme> fx = walker->step(options_.limit_jd, calls);
      evaluations_ += calls;
      if (!fx) break;
      found.push_back(*fx);
      if (fx->jd >= stop_at) break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      piece.found = std::move(found);
      piece.walker = std::move(walker);
      piece.done = true;
    }
    ready_.notify_all();
  }
}

ExtremeSearch::Piece& ExtremeSearch::wait_for(std::size_t index) {
  Piece& piece = *pieces_[index];
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return piece.done; });
  return piece;
}

std::optional<FoundExtreme> ExtremeSearch::walk_on() {
  std::uint64_t calls = 0;
  std::optional<FoundExtreme> fx = walker_->step(options_.limit_jd, calls);
  evaluations_ += calls;
  return fx;
}

std::optional<FoundExtreme> ExtremeSearch::next() {
  if (pieces_.empty()) return walk_on();

  // The current walk's next extreme: from its piece's results, then from
  // its own walker.
  std::optional<FoundExtreme> fx;
  if (walker_) {
    fx = walk_on();
  } else {
    Piece& piece = wait_for(current_piece_);
    if (position_ < piece.found.size()) {
      fx = piece.found[position_++];
    } else {
      walker_ = std::move(piece.walker);
      fx = walk_on();
    }
  }
  if (!fx) return fx;

  // Joining: once the current walk has reached a later piece, the first
  // extreme both walks found hands over to the later piece. A piece that the
  // current walk runs past without a common extreme is passed over.
  for (std::size_t n = current_piece_ + 1; n < pieces_.size() && fx->jd >= pieces_[n]->start_jd;) {
    Piece& later = wait_for(n);
    while (later.scan < later.found.size() && later.found[later.scan].jd < fx->jd - kSameExtremeDays) {
      ++later.scan;
    }
    if (later.scan < later.found.size()) {
      const FoundExtreme& candidate = later.found[later.scan];
      if (candidate.sign == fx->sign && std::fabs(candidate.jd - fx->jd) <= kSameExtremeDays) {
        current_piece_ = n;
        position_ = later.scan + 1;
        walker_.reset();
        return candidate;
      }
      return fx;  // not yet: the later walk still has extremes to come
    }
    ++n;  // the current walk has run past all of this piece's results
  }
  return fx;
}
