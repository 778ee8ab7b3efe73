#pragma once
// Commercial scopes of client projects, the versions of their terms and
// their internal budgets.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/client_commercial.h"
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

  // The same for every project of the organisation, one read each, for
  // figures across all clients; scopes in each project's order.
  virtual std::vector<CommercialScope> scopesOfOrg(const std::string& orgId) = 0;
  virtual std::vector<CommercialTerms> termsOfOrg(const std::string& orgId) = 0;
  virtual std::vector<InternalBudget> budgetsOfOrg(const std::string& orgId) = 0;

  // Time taken together where it values alike, for the commercial figures.
  // `termDays` (per project, the days its terms versions start) split the
  // dates: a group's `date` is the latest of them on or before its entries'
  // days ("1970-01-01" before all, the day of versions that price all of a
  // project's time). `month` marks time in [first, last] (dates); uninvoiced
  // time is never marked.
  // All time, billable time on no invoice, or all time of projects with a
  // budget; of one client's projects when `clientId` is given.
  enum class TimeRead { All, Uninvoiced, Budgeted };
  virtual void commercialTime(const std::string& orgId, const OptString& clientId, TimeRead read,
                              const std::map<std::string, std::vector<std::string>>& termDays,
                              const std::pair<std::string, std::string>& month,
                              const std::function<void(const CommercialTime&)>& each) = 0;

  // What ties a client to its currency: a budget in money, a scope whose
  // current terms have a fixed fee.
  virtual bool clientHasMoneyBudget(const std::string& orgId, const std::string& clientId) = 0;
  virtual bool clientHasFixedFee(const std::string& orgId, const std::string& clientId) = 0;

  // A renamed phase's scopes carry its new name on every project.
  virtual void renamePhaseScopes(const std::string& orgId, const std::string& phaseId, const std::string& name) = 0;
};

}  // namespace velmora
