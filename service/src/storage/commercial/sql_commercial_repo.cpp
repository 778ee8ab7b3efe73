#include "storage/commercial/sql_commercial_repo.h"

namespace velmora {

using sql::Statement;

namespace {

const char* const kScopeColumns =
    "s.id, s.org_id, s.project_id, s.phase_id, s.name, s.scope_kind, s.inherits, s.created_at";

CommercialScope readScope(const Statement& q) {
  return {q.text(0), q.text(1), q.text(2), q.optText(3), q.text(4), q.text(5), q.boolean(6), q.integer(7)};
}

}  // namespace

void SqlCommercialRepo::insertScope(const CommercialScope& s) {
  db_.query("INSERT INTO commercial_scopes (id, org_id, project_id, phase_id, name, scope_kind, inherits, "
            "created_at) VALUES (?,?,?,?,?,?,?,?)")
      .bind(s.id, s.orgId, s.projectId, s.phaseId, s.name, s.scopeKind, s.inherits, s.createdAt)
      .run();
}

std::vector<CommercialScope> SqlCommercialRepo::scopes(const std::string& orgId, const std::string& projectId) {
  auto q = db_.query(std::string("SELECT ") + kScopeColumns +
                     " FROM commercial_scopes s LEFT JOIN project_phases pp ON pp.project_id = s.project_id "
                     "AND pp.phase_id = s.phase_id WHERE s.org_id = ? AND s.project_id = ? "
                     "ORDER BY s.phase_id IS NOT NULL, pp.sort_order, s.name, s.id");
  q.bind(orgId, projectId);
  std::vector<CommercialScope> out;
  while (q.step()) out.push_back(readScope(q));
  return out;
}

std::optional<CommercialScope> SqlCommercialRepo::scope(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kScopeColumns + " FROM commercial_scopes s WHERE s.org_id = ? AND s.id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readScope(q);
}

void SqlCommercialRepo::insertTerms(const CommercialTerms& t) {
  db_.query("INSERT INTO commercial_terms (id, scope_id, version, effective_from, pricing_model, bill_by, "
            "invoice_by, hourly_rate_minor, fixed_fee_minor, currency, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
      .bind(t.id, t.scopeId, t.version, t.effectiveFrom, t.pricingModel, t.billBy, t.invoiceBy,
            t.hourlyRateMinor, t.fixedFeeMinor, t.currency, t.createdAt)
      .run();
}

std::vector<CommercialTerms> SqlCommercialRepo::terms(const std::string& orgId, const std::string& projectId) {
  auto q = db_.query("SELECT t.id, t.scope_id, t.version, t.effective_from, t.pricing_model, t.bill_by, "
                     "t.invoice_by, t.hourly_rate_minor, t.fixed_fee_minor, t.currency, t.created_at "
                     "FROM commercial_terms t JOIN commercial_scopes s ON s.id = t.scope_id "
                     "WHERE s.org_id = ? AND s.project_id = ? ORDER BY t.scope_id, t.version");
  q.bind(orgId, projectId);
  std::vector<CommercialTerms> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.integer(2), q.integer(3), q.text(4), q.text(5), q.text(6),
                   q.optInt(7), q.optInt(8), q.optText(9), q.integer(10)});
  return out;
}

void SqlCommercialRepo::saveBudget(const InternalBudget& b) {
  db_.query("DELETE FROM internal_budgets WHERE scope_id = ?").bind(b.scopeId).run();
  db_.query("INSERT INTO internal_budgets (id, org_id, scope_id, measure, amount, currency, warning_percent, "
            "reset_period, effective_from, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)")
      .bind(b.id, b.orgId, b.scopeId, b.measure, b.amount, b.currency, b.warningPercent, b.resetPeriod,
            b.effectiveFrom, b.createdAt)
      .run();
}

std::vector<InternalBudget> SqlCommercialRepo::budgets(const std::string& orgId, const std::string& projectId) {
  auto q = db_.query("SELECT b.id, b.org_id, b.scope_id, b.measure, b.amount, b.currency, b.warning_percent, "
                     "b.reset_period, b.effective_from, b.created_at FROM internal_budgets b "
                     "JOIN commercial_scopes s ON s.id = b.scope_id WHERE s.org_id = ? AND s.project_id = ?");
  q.bind(orgId, projectId);
  std::vector<InternalBudget> out;
  while (q.step()) {
    InternalBudget b;
    b.id = q.text(0); b.orgId = q.text(1); b.scopeId = q.text(2); b.measure = q.text(3);
    b.amount = q.integer(4); b.currency = q.optText(5); b.warningPercent = q.optReal(6).value_or(80);
    b.resetPeriod = q.text(7); b.effectiveFrom = q.integer(8); b.createdAt = q.integer(9);
    out.push_back(b);
  }
  return out;
}

void SqlCommercialRepo::renamePhaseScopes(const std::string& orgId, const std::string& phaseId,
                                          const std::string& name) {
  db_.query("UPDATE commercial_scopes SET name = ? WHERE org_id = ? AND phase_id = ?").bind(name, orgId, phaseId).run();
}

}  // namespace velmora
