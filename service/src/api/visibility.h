#pragma once
// What of the organisation's money and people a caller may read. Money
// (rates, fees, money budgets and their spend) goes to admins and managers,
// and for one project also to its project managers; other people see hours.
// Organisation-wide settings leave out what the caller may not see; records
// the pages parse as one fixed shape (projects, allocations, budget lines)
// answer null for it, as they would for "none set".
#include <set>
#include <string>

#include "domain/records.h"
#include "storage/store.h"

namespace velmora::api {

class Visibility {
 public:
  // Reads the caller's project-manager allocations.
  static Visibility of(Tx& tx, const Caller& caller);

  bool orgMoney() const { return orgWide_; }  // organisation-wide rates and money
  bool projectMoney(const std::string& projectId) const {
    return orgWide_ || managedProjects_.count(projectId) > 0;
  }
  bool costs() const { return orgWide_; }  // internal cost rates
  bool manages(const std::string& projectId) const { return managedProjects_.count(projectId) > 0; }
  // Another person's e-mail address.
  bool emailOf(const std::string& userId) const { return orgWide_ || userId == self_; }

 private:
  bool orgWide_ = false;
  std::string self_;
  std::set<std::string> managedProjects_;
};

}  // namespace velmora::api
