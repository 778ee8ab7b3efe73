/*
 * Implements TargetRepo over a borrowed sql::Connection held by reference, so the connection must
 * outlive this repository.
 */
#pragma once
#include "storage/sql/sql.h"
#include "storage/targets/target_repo.h"

namespace velmora {

class SqlTargetRepo final : public TargetRepo {
 public:
  explicit SqlTargetRepo(sql::Connection& db) : db_(db) {}
  std::vector<TargetSchedule> targetSchedules(const std::string& orgId, const std::string& userId) override;
  void upsertTargetSchedule(const TargetSchedule& s) override;
  void deleteTargetSchedule(const std::string& id) override;
  std::optional<TargetSchedule> orgDefaultTargets(const std::string& orgId) override;
  void setOrgDefaultTargets(const TargetSchedule& s) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
