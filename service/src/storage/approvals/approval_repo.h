#pragma once
// Timesheet approvals per person and week.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class ApprovalRepo {
 public:
  virtual ~ApprovalRepo() = default;
  // Whether the day lies in one of the person's approved weeks (the seven
  // days from the week start it was approved with).
  virtual bool dayInApprovedWeek(const std::string& orgId, const std::string& userId, const std::string& day) = 0;
  virtual void setWeekApproval(const std::string& orgId, const std::string& userId, const std::string& weekStart,
                               const std::string& status) = 0;
  virtual std::vector<WeekApproval> listWeekApprovals(const std::string& orgId, const ApprovalFilter& filter) = 0;
  virtual std::optional<WeekApproval> findWeekApproval(const std::string& orgId, const std::string& id) = 0;
  // A new record, or a rejected one back to pending; the caller checks the transition.
  virtual WeekApproval submitWeekApproval(const std::string& orgId, const std::string& userId,
                                          const std::string& weekStart, std::int64_t at) = 0;
  virtual void decideWeekApproval(const std::string& orgId, const std::string& id, const std::string& status,
                                  const std::optional<std::string>& note, std::int64_t at) = 0;
};

}  // namespace velmora
