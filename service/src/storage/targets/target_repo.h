#pragma once
// Daily targets: each person's schedules and the organisation's default.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class TargetRepo {
 public:
  virtual ~TargetRepo() = default;
  virtual std::vector<TargetSchedule> targetSchedules(const std::string& orgId, const std::string& userId) = 0;
  virtual void upsertTargetSchedule(const TargetSchedule& s) = 0;  // replaces on the same date
  virtual void deleteTargetSchedule(const std::string& id) = 0;
  virtual std::optional<TargetSchedule> orgDefaultTargets(const std::string& orgId) = 0;
  virtual void setOrgDefaultTargets(const TargetSchedule& s) = 0;
};

}  // namespace velmora
