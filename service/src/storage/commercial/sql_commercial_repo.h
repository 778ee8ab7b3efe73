/*
 * Declares the CommercialRepo implementation that works over a sql::Connection. The constructor
 * stores a reference to the connection and does not own it, so the connection must outlive the
 * repo. Every override, including the grouped time read, runs its queries through that single
 * connection.
 */
#pragma once
#include "storage/commercial/commercial_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlCommercialRepo final : public CommercialRepo {
 public:
  explicit SqlCommercialRepo(sql::Connection& db) : db_(db) {}
  void insertScope(const CommercialScope& s) override;
  std::vector<CommercialScope> scopes(const std::string& orgId, const std::string& projectId) override;
  std::optional<CommercialScope> scope(const std::string& orgId, const std::string& id) override;
  void insertTerms(const CommercialTerms& t) override;
  std::vector<CommercialTerms> terms(const std::string& orgId, const std::string& projectId) override;
  void saveBudget(const InternalBudget& b) override;
  std::vector<InternalBudget> budgets(const std::string& orgId, const std::string& projectId) override;
  std::vector<CommercialScope> scopesOfOrg(const std::string& orgId) override;
  std::vector<CommercialTerms> termsOfOrg(const std::string& orgId) override;
  std::vector<InternalBudget> budgetsOfOrg(const std::string& orgId) override;
  void commercialTime(const std::string& orgId, const OptString& clientId, TimeRead read,
                      const std::map<std::string, std::vector<std::string>>& termDays,
                      const std::pair<std::string, std::string>& month,
                      const std::function<void(const CommercialTime&)>& each) override;
  bool clientHasMoneyBudget(const std::string& orgId, const std::string& clientId) override;
  bool clientHasFixedFee(const std::string& orgId, const std::string& clientId) override;
  void renamePhaseScopes(const std::string& orgId, const std::string& phaseId, const std::string& name) override;

 private:
  // This is a reference member, so the class has no copy assignment, and any copy of the repo
  // shares the connection.
  sql::Connection& db_;
};

}  // namespace velmora
