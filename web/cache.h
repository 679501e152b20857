// A short-lived cache of computed answers, keyed by text: an entry lives for
// a fixed time, the whole cache holds at most a budget of bytes (the keys'
// and values' sizes with an allowance for the bookkeeping), and it is split
// into shards, each with its own lock, so that the workers seldom wait for
// one another. Every entry lives as long as the others, so each shard keeps
// its entries in the order they expire: an expired or surplus entry is the
// oldest, and goes first, at each insertion and at each sweep().
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace web {

// What a cache has done and holds.
struct CacheStats {
  unsigned long long hits = 0, misses = 0;
  std::size_t bytes = 0, entries = 0;
};

template <class Value>
class TimedCache {
 public:
  using Clock = std::chrono::steady_clock;
  // The bytes a value takes in the budget.
  using Size = std::function<std::size_t(const Value&)>;

  TimedCache(std::chrono::milliseconds lifetime, std::size_t max_bytes, Size size)
      : lifetime_(lifetime), shard_budget_(max_bytes / kShards), size_(std::move(size)) {}

  // The value of the key: the cached one while it lives, else made by make()
  // (outside the lock) and kept when it fits. A cache of no lifetime keeps
  // nothing.
  std::shared_ptr<const Value> get(const std::string& key, const std::function<Value()>& make) {
    if (lifetime_.count() <= 0) return std::make_shared<const Value>(make());
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    {
      std::lock_guard<std::mutex> lock(shard.mutex);
      const auto it = shard.entries.find(key);
      if (it != shard.entries.end() && it->second.expires > Clock::now()) {
        hits_.fetch_add(1, std::memory_order_relaxed);
        return it->second.value;
      }
    }
    misses_.fetch_add(1, std::memory_order_relaxed);
    auto value = std::make_shared<const Value>(make());
    const std::size_t bytes = size_(*value) + 2 * key.size() + kEntryOverhead;
    if (bytes > shard_budget_) return value;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (const auto it = shard.entries.find(key); it != shard.entries.end()) drop(shard, it);
    while (!shard.order.empty() &&
           (shard.bytes + bytes > shard_budget_ || shard.entries.at(shard.order.front()).expires <= now))
      drop(shard, shard.entries.find(shard.order.front()));
    shard.order.push_back(key);
    shard.entries.emplace(key, Entry{value, now + lifetime_, bytes, std::prev(shard.order.end())});
    shard.bytes += bytes;
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
    return value;
  }

  // Whether it keeps values (it has a lifetime).
  bool keeps() const { return lifetime_.count() > 0; }

  // The value of the key while it lives, else null (counted as a hit only:
  // a miss is counted by the get() that makes the value).
  std::shared_ptr<const Value> find(const std::string& key) const {
    if (lifetime_.count() <= 0) return nullptr;
    const Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard<std::mutex> lock(shard.mutex);
    const auto it = shard.entries.find(key);
    if (it == shard.entries.end() || it->second.expires <= Clock::now()) return nullptr;
    hits_.fetch_add(1, std::memory_order_relaxed);
    return it->second.value;
  }

  // Drops the entries that have expired.
  void sweep() {
    const Clock::time_point now = Clock::now();
    for (Shard& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      while (!shard.order.empty() && shard.entries.at(shard.order.front()).expires <= now)
        drop(shard, shard.entries.find(shard.order.front()));
    }
  }

  CacheStats stats() const {
    CacheStats s;
    s.hits = hits_.load(std::memory_order_relaxed);
    s.misses = misses_.load(std::memory_order_relaxed);
    s.bytes = bytes_.load(std::memory_order_relaxed);
    for (const Shard& shard : shards_) {
      std::lock_guard<std::mutex> lock(shard.mutex);
      s.entries += shard.entries.size();
    }
    return s;
  }

 private:
  static constexpr std::size_t kShards = 16;
  // The map's node, the list's node and the value's control block, roughly.
  static constexpr std::size_t kEntryOverhead = 160;
  struct Entry {
    std::shared_ptr<const Value> value;
    Clock::time_point expires;
    std::size_t bytes;
    std::list<std::string>::iterator place;
  };
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::list<std::string> order;  // oldest first
    std::size_t bytes = 0;
  };
  void drop(Shard& shard, typename std::unordered_map<std::string, Entry>::iterator it) {
    shard.bytes -= it->second.bytes;
    bytes_.fetch_sub(it->second.bytes, std::memory_order_relaxed);
    shard.order.erase(it->second.place);
    shard.entries.erase(it);
  }

  std::chrono::milliseconds lifetime_;
  std::size_t shard_budget_;
  Size size_;
  std::array<Shard, kShards> shards_;
  mutable std::atomic<unsigned long long> hits_{0};
  std::atomic<unsigned long long> misses_{0};
  std::atomic<std::size_t> bytes_{0};
};

}  // namespace web
