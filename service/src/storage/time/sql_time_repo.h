/*
 * TimeRepo backed by a borrowed sql::Connection held by reference, so the connection must outlive
 * it. Its only member is that reference. The statement texts that entries() chooses from live in a
 * function-local static shared by all instances.
 */
#pragma once
#include "storage/sql/sql.h"
#include "storage/time/time_repo.h"

namespace velmora {

class SqlTimeRepo final : public TimeRepo {
 public:
  explicit SqlTimeRepo(sql::Connection& db) : db_(db) {}
  void insertEntry(const TimeEntry& e) override;
  void updateEntry(const TimeEntry& e) override;
  void deleteEntry(const std::string& orgId, const std::string& id) override;
  std::optional<TimeEntry> entry(const std::string& orgId, const std::string& id) override;
  std::vector<TimeEntry> entries(const EntryFilter& f) override;
  std::optional<TimeEntry> runningEntry(const std::string& orgId, const std::string& userId) override;
  std::vector<RecentCombination> recentCombinations(const std::string& orgId, const std::string& userId,
                                                    std::size_t limit) override;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> dailyTotals(
      const std::string& orgId, const std::string& userId, const std::string& from, const std::string& to,
      std::int64_t now) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
