/*
 * Writes project changes through a borrowed connection; each statement is scoped by organisation
 * id as well as project id.
 */
#include "storage/projects/sql_project_repo.h"

namespace velmora {

// A project id from another organisation matches no row, so the update changes nothing and raises
// nothing here.
void SqlProjectRepo::update(const Project& p) {
  db_.query("UPDATE projects SET client_id = ?, name = ?, code = ?, type = ?, bill_by = ?, "
            "hourly_rate_minor = ?, fee_minor = ?, budget_by = ?, budget_amount = ?, budget_is_monthly = ?, "
            "over_budget_pct = ?, starts_on = ?, ends_on = ?, notes = ?, currency_override = ? "
            "WHERE org_id = ? AND id = ?")
      .bind(p.clientId, p.name, p.code, p.type, p.billBy, p.hourlyRateMinor, p.feeMinor, p.budgetBy,
            p.budgetAmount, p.budgetIsMonthly, p.overBudgetPct, p.startsOn, p.endsOn, p.notes,
            p.currencyOverride, p.orgId, p.id)
      .run();
}

// An empty at binds NULL, which clears archived_at and so restores the project.
void SqlProjectRepo::setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) {
  db_.query("UPDATE projects SET archived_at = ? WHERE org_id = ? AND id = ?").bind(at, orgId, id).run();
}

}  // namespace velmora
