/*
 * OrgRepo backed by SQL that holds a reference to a connection owned by the caller, which must
 * outlive the repository; each method runs its statements directly on that connection.
 */
#pragma once
#include "storage/orgs/org_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlOrgRepo final : public OrgRepo {
 public:
  explicit SqlOrgRepo(sql::Connection& db) : db_(db) {}
  void insertOrg(const Org& org) override;
  std::optional<Org> org(const std::string& id) override;
  void updateOrg(const Org& org) override;
  std::vector<Org> orgs() override;
  bool anyOrg() override;
  std::map<std::string, bool> featureSwitches(const std::string& orgId) override;
  void setFeatureSwitch(const std::string& orgId, const std::string& key, bool on) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
