/*
 * Implements CommercialRepo over SQL. Scopes, terms and budgets are read with fixed column lists
 * and mapped by position, so each SELECT's column order must match its reader. Project reads
 * filter by org and project, and org-wide reads filter by org alone. Terms and budgets reach their
 * organisation through a join on their scope. commercialTime builds up to four grouped queries
 * over time_entries and binds their parameters by position, in the order its SQL fragments place
 * them.
 */
#include "storage/commercial/sql_commercial_repo.h"

#include <algorithm>

namespace velmora {

using sql::Statement;

namespace {

// Prefixed with the alias s so that queries joining project_phases can reuse the list. readScope
// takes these eight columns in this order.
const char* const kScopeColumns =
    "s.id, s.org_id, s.project_id, s.phase_id, s.name, s.scope_kind, s.inherits, s.created_at";

CommercialScope readScope(const Statement& q) {
  return {q.text(0), q.text(1), q.text(2), q.optText(3), q.text(4), q.text(5), q.boolean(6), q.integer(7)};
}

// Above this many distinct change days, commercialTime groups time by spent_date itself instead of
// building a CASE ladder.
constexpr std::size_t kMaxTermDays = 48;
// The day of terms that price all of a project's time (they start at the
// epoch, the first day in any zone): no time is logged before it.
constexpr const char* kStartOfTime = "1970-01-01";

InternalBudget readBudget(const Statement& q) {
  InternalBudget b;
  b.id = q.text(0); b.orgId = q.text(1); b.scopeId = q.text(2); b.measure = q.text(3);
  // A null warning percent reads as 80.
  b.amount = q.integer(4); b.currency = q.optText(5); b.warningPercent = q.optReal(6).value_or(80);
  b.resetPeriod = q.text(7); b.effectiveFrom = q.integer(8); b.createdAt = q.integer(9);
  return b;
}

}  // namespace

void SqlCommercialRepo::insertScope(const CommercialScope& s) {
  db_.query("INSERT INTO commercial_scopes (id, org_id, project_id, phase_id, name, scope_kind, inherits, "
            "created_at) VALUES (?,?,?,?,?,?,?,?)")
      .bind(s.id, s.orgId, s.projectId, s.phaseId, s.name, s.scopeKind, s.inherits, s.createdAt)
      .run();
}

std::vector<CommercialScope> SqlCommercialRepo::scopes(const std::string& orgId, const std::string& projectId) {
  // `phase_id IS NOT NULL` is 0 for the root, so the root sorts first. Phases follow in the
  // project's sort_order, with name and id breaking ties.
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
  // No row gives nullopt. Because of the org filter, an id belonging to another organisation also
  // gives nothing.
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
  // Ordering by scope and version lists each scope's versions oldest first. followProjectPricing
  // still finds the highest version itself.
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
  // Deletes every budget of the scope before the insert, so this method leaves at most one budget
  // row per scope.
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
  while (q.step()) out.push_back(readBudget(q));
  return out;
}

std::vector<CommercialScope> SqlCommercialRepo::scopesOfOrg(const std::string& orgId) {
  // Sorting by project_id first keeps each project's scopes together, with the root first within
  // each project.
  auto q = db_.query(std::string("SELECT ") + kScopeColumns +
                     " FROM commercial_scopes s LEFT JOIN project_phases pp ON pp.project_id = s.project_id "
                     "AND pp.phase_id = s.phase_id WHERE s.org_id = ? "
                     "ORDER BY s.project_id, s.phase_id IS NOT NULL, pp.sort_order, s.name, s.id");
  q.bind(orgId);
  std::vector<CommercialScope> out;
  while (q.step()) out.push_back(readScope(q));
  return out;
}

std::vector<CommercialTerms> SqlCommercialRepo::termsOfOrg(const std::string& orgId) {
  auto q = db_.query("SELECT t.id, t.scope_id, t.version, t.effective_from, t.pricing_model, t.bill_by, "
                     "t.invoice_by, t.hourly_rate_minor, t.fixed_fee_minor, t.currency, t.created_at "
                     "FROM commercial_terms t JOIN commercial_scopes s ON s.id = t.scope_id "
                     "WHERE s.org_id = ? ORDER BY t.scope_id, t.version");
  q.bind(orgId);
  std::vector<CommercialTerms> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.integer(2), q.integer(3), q.text(4), q.text(5), q.text(6),
                   q.optInt(7), q.optInt(8), q.optText(9), q.integer(10)});
  return out;
}

std::vector<InternalBudget> SqlCommercialRepo::budgetsOfOrg(const std::string& orgId) {
  auto q = db_.query("SELECT b.id, b.org_id, b.scope_id, b.measure, b.amount, b.currency, b.warning_percent, "
                     "b.reset_period, b.effective_from, b.created_at FROM internal_budgets b "
                     "JOIN commercial_scopes s ON s.id = b.scope_id WHERE s.org_id = ?");
  q.bind(orgId);
  std::vector<InternalBudget> out;
  while (q.step()) out.push_back(readBudget(q));
  return out;
}

void SqlCommercialRepo::commercialTime(const std::string& orgId, const OptString& clientId, TimeRead read,
                                       const std::map<std::string, std::vector<std::string>>& termDays,
                                       const std::pair<std::string, std::string>& month,
                                       const std::function<void(const CommercialTime&)>& each) {
  // Only projects whose terms change after the start of time need their
  // time split into periods (numbered by the days, latest first: entries of
  // one period are priced by the same versions). The others' time is added
  // up in the order of the index of uninvoiced time
  // (time_entries_uninvoiced_days), without sorting.
  std::vector<std::string> split, days;
  // Example: a project whose only day is the start of time stays unsplit. A project that also has
  // a later day goes into `split`, and that day goes into `days`.
  for (const auto& [projectId, list] : termDays) {
    bool changes = false;
    for (const auto& d : list)
      if (d > kStartOfTime) days.push_back(d), changes = true;
    if (changes) split.push_back(projectId);
  }
  // Sorted and deduplicated across all projects, so every split project uses the same period
  // numbers.
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  // Past a few dozen days the comparisons per entry would cost more than
  // the groups they save: then each day is its own period.
  const bool byDay = days.size() > kMaxTermDays;
  const bool uninvoiced = read == TimeRead::Uninvoiced;
  // The Budgeted subquery has its own org placeholder. It is bound right after the main orgId,
  // matching its place in the SQL.
  std::string which = uninvoiced ? " AND billable = 1 AND invoice_id IS NULL"
                      : read == TimeRead::Budgeted
                          ? " AND project_id IN (SELECT s.project_id FROM internal_budgets b "
                            "JOIN commercial_scopes s ON s.id = b.scope_id WHERE s.org_id = ?)"
                          : "";
  if (clientId) which += " AND project_id IN (SELECT id FROM projects WHERE org_id = ? AND client_id = ?)";
  std::string ids;
  // Example: three split projects give "?,?,?".
  for (std::size_t i = 0; i < split.size(); ++i) ids += i ? ",?" : "?";

  // Four passes: stopped entries, then running ones, each first for unsplit projects and then for
  // split ones. The split pass is skipped when no project splits. In that case the first pass has
  // no NOT IN filter and covers every project.
  for (const bool running : {false, true})
    for (const bool periods : {false, true}) {
      if (periods && split.empty()) continue;
      std::string period = "0";
      if (periods && byDay) period = "spent_date";
      if (periods && !byDay) {
        period = "CASE";
        // Example: with days [d1,d2,d3] the ladder reads WHEN >= d3 THEN 3, WHEN >= d2 THEN 2,
        // WHEN >= d1 THEN 1, ELSE 0. The first match is the latest day on or before the entry's
        // date. The days are bound below in the same descending order.
        for (std::size_t i = days.size(); i-- > 0;) period += " WHEN spent_date >= ? THEN " + std::to_string(i + 1);
        period += " ELSE 0 END";
      }
      std::string sql = "SELECT project_id, task_id, phase_id, user_id, hours_seconds, ";
      // For uninvoiced reads, billable and invoiced are the constants 1 and 0, so columns 6, 7 and
      // 10 are not grouped.
      sql += uninvoiced ? "1, 0, " : "billable, CASE WHEN invoice_id IS NULL THEN 0 ELSE 1 END, ";
      // Stopped entries select a typed NULL here so that the column positions stay the same in
      // every pass.
      sql += running ? "timer_started_at, " : "CAST(NULL AS BIGINT), ";
      sql += period + ", ";
      // Bounds are inclusive. Uninvoiced time is always 0 here, so it is never marked.
      sql += uninvoiced ? "0" : "CASE WHEN spent_date >= ? AND spent_date <= ? THEN 1 ELSE 0 END";
      sql += ", count(*), min(spent_date) FROM time_entries WHERE org_id = ?" + which;
      sql += running ? " AND is_running = 1" : " AND is_running = 0";
      if (!split.empty()) sql += std::string(periods ? " AND project_id IN (" : " AND project_id NOT IN (") + ids + ")";
      // Grouping by hours_seconds means each row holds entries of a single duration, and count
      // says how many of them there are.
      sql += " GROUP BY 1, 2, 3, 4, 5";
      if (!uninvoiced) sql += ", 6, 7, 10";
      if (running) sql += ", 8";
      if (periods) sql += ", 9";
      auto q = db_.query(sql);
      // The parameters are bound in the order their placeholders appear: CASE days, month bounds,
      // orgId, the budget org, the client's org and id, then the split project ids.
      int at = 1;
      if (periods && !byDay)
        for (std::size_t i = days.size(); i-- > 0;) q.bindAt(at++, days[i]);
      if (!uninvoiced) {
        q.bindAt(at++, month.first);
        q.bindAt(at++, month.second);
      }
      q.bindAt(at++, orgId);
      if (read == TimeRead::Budgeted) q.bindAt(at++, orgId);
      if (clientId) {
        q.bindAt(at++, orgId);
        q.bindAt(at++, *clientId);
      }
      for (const auto& id : split) q.bindAt(at++, id);
      // Each row overwrites the fields read here, and the callback always receives this same
      // object, so it must copy whatever it keeps.
      CommercialTime t;
      while (q.step()) {
        t.projectId = q.text(0); t.taskId = q.text(1); t.phaseId = q.optText(2); t.userId = q.text(3);
        t.seconds = q.integer(4); t.billable = q.boolean(5); t.invoiced = q.boolean(6); t.timerStartedAt = q.optInt(7);
        if (periods && byDay) {
          t.date = q.text(8);
        } else {
          const auto p = q.integer(8);
          // Example: with days [d1,d2,d3], a period of 2 maps to d2. Period 0 maps to the start of
          // time, and 0 is the only value in the unsplit pass.
          t.date = p == 0 ? std::string(kStartOfTime) : days[static_cast<std::size_t>(p - 1)];
        }
        t.inBudgetMonth = q.boolean(9);
        t.count = q.integer(10);
        t.oldestDate = q.text(11);
        each(t);
      }
    }
}

bool SqlCommercialRepo::clientHasMoneyBudget(const std::string& orgId, const std::string& clientId) {
  auto q = db_.query("SELECT 1 FROM internal_budgets b JOIN commercial_scopes s ON s.id = b.scope_id "
                     "JOIN projects p ON p.id = s.project_id WHERE s.org_id = ? AND p.client_id = ? "
                     "AND b.measure <> 'effort_hours' LIMIT 1");
  q.bind(orgId, clientId);
  return q.step();
}

bool SqlCommercialRepo::clientHasFixedFee(const std::string& orgId, const std::string& clientId) {
  auto q = db_.query("SELECT 1 FROM commercial_terms t JOIN commercial_scopes s ON s.id = t.scope_id "
                     "JOIN projects p ON p.id = s.project_id WHERE s.org_id = ? AND p.client_id = ? "
                     "AND t.pricing_model = 'fixed_fee' AND t.fixed_fee_minor > 0 "
                     "AND t.version = (SELECT max(v.version) FROM commercial_terms v WHERE v.scope_id = t.scope_id) "
                     "LIMIT 1");
  q.bind(orgId, clientId);
  return q.step();
}

void SqlCommercialRepo::renamePhaseScopes(const std::string& orgId, const std::string& phaseId,
                                          const std::string& name) {
  // Renames that phase's scopes on every project of the organisation. Root scopes have no phase_id
  // and are never matched.
  db_.query("UPDATE commercial_scopes SET name = ? WHERE org_id = ? AND phase_id = ?").bind(name, orgId, phaseId).run();
}

}  // namespace velmora
