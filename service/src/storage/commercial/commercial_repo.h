#pragma once
// Commercial scopes of client projects, the versions of their terms and
// their internal budgets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/records.h"

namespace velmora {

class CommercialRepo {
 public:
  virtual ~CommercialRepo() = default;
  virtual void insertScope(const CommercialScope& s) = 0;
  // Root first, then phases in the project's phase order.
  virtual std::vector<CommercialScope> scopes(const std::string& orgId, const std::string& projectId) = 0;
  virtual std::optional<CommercialScope> scope(const std::string& orgId, const std::string& id) = 0;

  virtual void insertTerms(const CommercialTerms& t) = 0;
  // Every version of the project's scopes' terms, oldest first per scope.
  virtual std::vector<CommercialTerms> terms(const std::string& orgId, const std::string& projectId) = 0;

  // Replaces the scope's budget with this one.
  virtual void saveBudget(const InternalBudget& b) = 0;
  virtual std::vector<InternalBudget> budgets(const std::string& orgId, const std::string& projectId) = 0;

  // A renamed phase's scopes carry its new name on every project.
  virtual void renamePhaseScopes(const std::string& orgId, const std::string& phaseId, const std::string& name) = 0;
};

}  // namespace velmora
