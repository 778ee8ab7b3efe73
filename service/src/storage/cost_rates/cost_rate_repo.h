#pragma once
// People's internal cost rates over time, per organisation.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class CostRateRepo {
 public:
  virtual ~CostRateRepo() = default;
  // One person's rows, oldest first.
  virtual std::vector<CostRate> costRates(const std::string& orgId, const std::string& userId) = 0;
  virtual void insertCostRate(const CostRate& r) = 0;
  // Writes the rate of the row on r's date, adding the row when there is none.
  virtual void setCostRateOn(const CostRate& r) = 0;
  virtual void deleteCostRate(const std::string& orgId, const std::string& id) = 0;
  // The rate each person of the organisation has on `date` (only people with
  // a row on or before it).
  virtual std::map<std::string, OptInt> ratesInForce(const std::string& orgId, const std::string& date) = 0;
};

// The rate of the latest row dated on or before `date` among rows sorted by date.
std::optional<CostRate> rateInForce(const std::vector<CostRate>& rows, const std::string& date);

}  // namespace velmora
