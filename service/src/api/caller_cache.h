#pragma once
// Recently authenticated callers by access-token digest, so that a burst of
// requests on one token costs one database look-up. Entries live at most one
// second and never past the token's own expiry: that second is how long
// another Service process on the same database may still accept a session
// ended or a role changed here. Anything in this process that ends sessions
// or changes who someone is must call clear(), so this process acts at once.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "domain/records.h"
#include "util/dates.h"

namespace velmora::api {

class CallerCache {
 public:
  static constexpr Millis kLifetime = 1000;
  static constexpr std::size_t kMaxEntries = 10000;

  std::optional<Caller> find(const std::string& tokenHash, Millis now) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(tokenHash);
    if (it == entries_.end() || it->second.validUntil <= now) return std::nullopt;
    return it->second.caller;
  }

  void remember(const std::string& tokenHash, const Caller& caller, Millis now) {
    std::unique_lock lock(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[tokenHash] = {caller, std::min(now + kLifetime, caller.accessExpiresAt)};
  }

  void clear() {
    std::unique_lock lock(mutex_);
    entries_.clear();
  }

 private:
  struct Entry {
    Caller caller;
    Millis validUntil;
  };
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace velmora::api
