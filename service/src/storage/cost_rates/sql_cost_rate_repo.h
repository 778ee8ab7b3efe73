/*
 * Binds the CostRateRepo operations to a SQL connection: listing a person's cost rates, inserting,
 * changing and deleting them, and reading the rates in force on a date. The connection is held by
 * reference, so it must outlive the repository.
 */
#pragma once
#include "storage/cost_rates/cost_rate_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlCostRateRepo final : public CostRateRepo {
 public:
  explicit SqlCostRateRepo(sql::Connection& db) : db_(db) {}
  std::vector<CostRate> costRates(const std::string& orgId, const std::string& userId) override;
  void insertCostRate(const CostRate& r) override;
  void setCostRateOn(const CostRate& r) override;
  void deleteCostRate(const std::string& orgId, const std::string& id) override;
  std::map<std::string, OptInt> ratesInForce(const std::string& orgId, const std::string& date) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
