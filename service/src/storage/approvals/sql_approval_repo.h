/*
 * Declares the SQL-backed ApprovalRepo, whose week approval lookups, listings, submissions and
 * decisions all go through one borrowed sql::Connection.
 */
#pragma once
#include "storage/approvals/approval_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlApprovalRepo final : public ApprovalRepo {
 public:
  explicit SqlApprovalRepo(sql::Connection& db) : db_(db) {}
  bool dayInApprovedWeek(const std::string& orgId, const std::string& userId, const std::string& day) override;
  void setWeekApproval(const std::string& orgId, const std::string& userId, const std::string& weekStart,
                       const std::string& status) override;
  std::vector<WeekApproval> listWeekApprovals(const std::string& orgId, const ApprovalFilter& filter) override;
  std::optional<WeekApproval> findWeekApproval(const std::string& orgId, const std::string& id) override;
  WeekApproval submitWeekApproval(const std::string& orgId, const std::string& userId, const std::string& weekStart,
                                  std::int64_t at) override;
  void decideWeekApproval(const std::string& orgId, const std::string& id, const std::string& status,
                          const std::optional<std::string>& note, std::int64_t at) override;

 private:
  // Held by reference, so the connection must outlive this repo.
  sql::Connection& db_;
};

}  // namespace velmora
