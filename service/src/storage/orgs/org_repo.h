/*
 * Abstract storage for organisations and each organisation's named on/off feature switches, so
 * callers depend on this interface rather than on a database.
 */
#pragma once
// Organisations and their feature switches.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class OrgRepo {
 public:
  virtual ~OrgRepo() = default;
  virtual void insertOrg(const Org& org) = 0;
  virtual std::optional<Org> org(const std::string& id) = 0;
  virtual void updateOrg(const Org& org) = 0;
  virtual std::vector<Org> orgs() = 0;  // every live organisation, by name
  virtual bool anyOrg() = 0;
  // In the SQL implementation, keys never set are absent from the map rather than false.
  virtual std::map<std::string, bool> featureSwitches(const std::string& orgId) = 0;
  virtual void setFeatureSwitch(const std::string& orgId, const std::string& key, bool on) = 0;
};

}  // namespace velmora
