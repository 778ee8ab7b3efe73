#pragma once
// Time entries and running timers.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/records.h"

namespace velmora {

class TimeRepo {
 public:
  virtual ~TimeRepo() = default;
  virtual void insertEntry(const TimeEntry& e) = 0;
  virtual void updateEntry(const TimeEntry& e) = 0;
  virtual void deleteEntry(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<TimeEntry> entry(const std::string& orgId, const std::string& id) = 0;
  virtual std::vector<TimeEntry> entries(const EntryFilter& f) = 0;
  virtual std::optional<TimeEntry> runningEntry(const std::string& orgId, const std::string& userId) = 0;
  virtual std::vector<RecentCombination> recentCombinations(const std::string& orgId, const std::string& userId,
                                                            std::size_t limit) = 0;
  // Per-day productive totals of one person over [from, to]: (all, billable)
  // seconds, a running timer counting with its live elapsed time up to the
  // one-day limit it would be stopped at.
  virtual std::map<std::string, std::pair<std::int64_t, std::int64_t>> dailyTotals(
      const std::string& orgId, const std::string& userId, const std::string& from, const std::string& to,
      std::int64_t now) = 0;
};

}  // namespace velmora
