/*
 * Implements CostRateRepo on the member_cost_rates table, plus the rateInForce helper.
 * effective_from is an ISO date held as text, so text order is date order. Both rateInForce and
 * ratesInForce pick a rate by letting the latest qualifying row overwrite earlier ones.
 */
#include "storage/cost_rates/sql_cost_rate_repo.h"

namespace velmora {

// Rows must be sorted oldest first. Example: with rows dated d1 < d2 < d3 and a date between d2
// and d3, the result is the d2 row. An empty list, or rows that all start after the date, give
// nullopt.
std::optional<CostRate> rateInForce(const std::vector<CostRate>& rows, const std::string& date) {
  std::optional<CostRate> found;
  for (const auto& r : rows)  // ISO dates compare as text
    if (r.effectiveFrom <= date) found = r;
  return found;
}

std::vector<CostRate> SqlCostRateRepo::costRates(const std::string& orgId, const std::string& userId) {
  auto q = db_.query("SELECT id, org_id, user_id, effective_from, cost_rate_minor FROM member_cost_rates "
                     "WHERE org_id = ? AND user_id = ? ORDER BY effective_from");
  q.bind(orgId, userId);
  std::vector<CostRate> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.optInt(4)});
  return out;
}

void SqlCostRateRepo::insertCostRate(const CostRate& r) {
  db_.query("INSERT INTO member_cost_rates (id, org_id, user_id, effective_from, cost_rate_minor) "
            "VALUES (?,?,?,?,?)")
      .bind(r.id, r.orgId, r.userId, r.effectiveFrom, r.costRateMinor)
      .run();
}

void SqlCostRateRepo::setCostRateOn(const CostRate& r) {
  // An existing row for the same person and day keeps its id and takes the new rate. r.id is used
  // only when a row is inserted.
  db_.query("INSERT INTO member_cost_rates (id, org_id, user_id, effective_from, cost_rate_minor) "
            "VALUES (?,?,?,?,?) ON CONFLICT (org_id, user_id, effective_from) "
            "DO UPDATE SET cost_rate_minor = excluded.cost_rate_minor")
      .bind(r.id, r.orgId, r.userId, r.effectiveFrom, r.costRateMinor)
      .run();
}

void SqlCostRateRepo::deleteCostRate(const std::string& orgId, const std::string& id) {
  db_.query("DELETE FROM member_cost_rates WHERE org_id = ? AND id = ?").bind(orgId, id).run();
}

// People with no row on or before the date are absent from the map. A row with a null rate gives a
// null entry.
std::map<std::string, OptInt> SqlCostRateRepo::ratesInForce(const std::string& orgId, const std::string& date) {
  auto q = db_.query("SELECT user_id, cost_rate_minor FROM member_cost_rates WHERE org_id = ? AND "
                     "effective_from <= ? ORDER BY user_id, effective_from");
  q.bind(orgId, date);
  std::map<std::string, OptInt> out;
  while (q.step()) out[q.text(0)] = q.optInt(1);  // the latest row of each person wins
  return out;
}

}  // namespace velmora
