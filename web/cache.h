// A short-lived cache of computed answers, keyed by text: an entry lives for
// a fixed time, the whole cache is bounded in entries, and it is split into
// shards, each with its own lock, so that the workers of many connections
// seldom wait for one another.
#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace web {

template <class Value>
class TimedCache {
 public:
  using Clock = std::chrono::steady_clock;

  TimedCache(std::chrono::milliseconds lifetime, std::size_t max_entries)
      : lifetime_(lifetime), max_per_shard_(std::max<std::size_t>(1, max_entries / kShards)) {}

  // The value of the key: the cached one while it lives, else made by make()
  // (outside the lock) and kept. A cache of no lifetime keeps nothing.
  std::shared_ptr<const Value> get(const std::string& key, const std::function<Value()>& make) {
    if (lifetime_.count() <= 0) return std::make_shared<const Value>(make());
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard<std::mutex> lock(shard.mutex);
      const auto it = shard.entries.find(key);
      if (it != shard.entries.end() && it->second.expires > now) return it->second.value;
    }
    auto value = std::make_shared<const Value>(make());
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (shard.entries.size() >= max_per_shard_) {
      // Full: the dead entries go, and when none has died, all of them.
      std::erase_if(shard.entries, [&](const auto& e) { return e.second.expires <= now; });
      if (shard.entries.size() >= max_per_shard_) shard.entries.clear();
    }
    shard.entries[key] = {value, now + lifetime_};
    return value;
  }

 private:
  static constexpr std::size_t kShards = 16;
  struct Entry {
    std::shared_ptr<const Value> value;
    Clock::time_point expires;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
  };
  std::chrono::milliseconds lifetime_;
  std::size_t max_per_shard_;
  std::array<Shard, kShards> shards_;
};

}  // namespace web
