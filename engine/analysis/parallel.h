// The samples of a fit split into contiguous pieces, one a thread.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace analysis {

// Calls work(first, last) over [0, count) in up to `threads` pieces (0:
// every core), on as many threads; small counts run on the caller's.
template <class Work>
void parallel_for(std::size_t count, unsigned threads, Work&& work) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr std::size_t kSmallest = 1024;  // samples a thread is worth
  const std::size_t pieces = std::min<std::size_t>(threads, std::max<std::size_t>(1, count / kSmallest));
  if (pieces <= 1) {
    work(std::size_t{0}, count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(pieces);
  for (std::size_t p = 0; p < pieces; ++p)
    pool.emplace_back([&, p] { work(count * p / pieces, count * (p + 1) / pieces); });
  for (std::thread& t : pool) t.join();
}

}  // namespace analysis

namespace analysis {

// Calls work(index, first, last) for the pieces of `piece` samples that
// make up [0, count), on up to `threads` threads (0: every core), each
// taking the next piece not yet taken. The pieces do not depend on the
// threads, so sums of them added in the pieces' order come out the same on
// any machine.
template <class Work>
void parallel_pieces(std::size_t count, std::size_t piece, unsigned threads, Work&& work) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t pieces = (count + piece - 1) / piece;
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t p; (p = next.fetch_add(1)) < pieces;) work(p, p * piece, std::min(count, (p + 1) * piece));
  };
  const std::size_t helpers = std::min<std::size_t>(threads, pieces) - (pieces > 0 ? 1 : 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(take);
  take();
  for (std::thread& t : pool) t.join();
}

}  // namespace analysis
