/*
 * Stores organisations and their feature switches in the orgs and org_features tables through one
 * borrowed connection. Org rows are written field by field, with activeCurrencies and proposal
 * stored as JSON text. They are read back through the shared kOrgColumns select list and readOrg,
 * so the two must stay in step. Each switch is one row per organisation and key, upserted on
 * write.
 */
#include "storage/orgs/sql_org_repo.h"

#include <algorithm>
#include <tuple>

#include "storage/rows.h"

namespace velmora {

using namespace rows;

// The sixteen values are bound in column-list order; created_at is written only here, since
// updateOrg never touches it.
void SqlOrgRepo::insertOrg(const Org& o) {
  db_.query("INSERT INTO orgs (id, name, default_currency, timezone, week_start_day, "
            "active_currencies, currency_management_enabled, default_capacity_seconds, "
            "default_hourly_rate_minor, timer_mode, gamification_enabled, onboarding_completed_at, "
            "onboarding_skipped_at, proposal, created_at, onboarding_setup_method) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(o.id, o.name, o.defaultCurrency, o.timezone, o.weekStartDay, toJson(o.activeCurrencies),
            o.currencyManagementEnabled, o.defaultCapacitySeconds, o.defaultHourlyRateMinor,
            o.timerMode, o.gamificationEnabled, o.onboardingCompletedAt, o.onboardingSkippedAt,
            proposalToJson(o.proposal), o.createdAt, o.onboardingSetupMethod)
      .run();
}

std::optional<Org> SqlOrgRepo::org(const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kOrgColumns + " FROM orgs WHERE id = ?");
  q.bind(id);
  // An unknown id gives nullopt; archived organisations are still returned, as no archived_at
  // filter applies here.
  if (!q.step()) return std::nullopt;
  return readOrg(q);
}

// Rewrites every mutable column from the record, with id selecting the row; an unknown id matches
// no row.
void SqlOrgRepo::updateOrg(const Org& o) {
  db_.query("UPDATE orgs SET name=?, default_currency=?, timezone=?, week_start_day=?, "
            "active_currencies=?, currency_management_enabled=?, default_capacity_seconds=?, "
            "default_hourly_rate_minor=?, timer_mode=?, gamification_enabled=?, "
            "onboarding_completed_at=?, onboarding_skipped_at=?, proposal=?, onboarding_setup_method=? WHERE id=?")
      .bind(o.name, o.defaultCurrency, o.timezone, o.weekStartDay, toJson(o.activeCurrencies),
            o.currencyManagementEnabled, o.defaultCapacitySeconds, o.defaultHourlyRateMinor,
            o.timerMode, o.gamificationEnabled, o.onboardingCompletedAt, o.onboardingSkippedAt,
            proposalToJson(o.proposal), o.onboardingSetupMethod, o.id)
      .run();
}

std::vector<Org> SqlOrgRepo::orgs() {
  auto q = db_.query(std::string("SELECT ") + kOrgColumns + " FROM orgs WHERE archived_at IS NULL");
  std::vector<Org> out;
  while (q.step()) out.push_back(readOrg(q));
  // Name order whatever the engine's collation; the id breaks ties.
  std::sort(out.begin(), out.end(), [](const Org& a, const Org& b) {
    // Plain std::string comparison is bytewise, so "Zeta" sorts before "acme"; two orgs named
    // "Acme" with ids "b" and "a" come out as "a" then "b".
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  });
  return out;
}

bool SqlOrgRepo::anyOrg() {
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM orgs)");
  return q.step() && q.boolean(0);
}

std::map<std::string, bool> SqlOrgRepo::featureSwitches(const std::string& orgId) {
  auto q = db_.query("SELECT key, enabled FROM org_features WHERE org_id = ?");
  q.bind(orgId);
  std::map<std::string, bool> out;
  while (q.step()) out[q.text(0)] = q.boolean(1);
  return out;
}

void SqlOrgRepo::setFeatureSwitch(const std::string& orgId, const std::string& key, bool on) {
  // A repeat call for the same organisation and key overwrites enabled instead of inserting a
  // second row.
  db_.query("INSERT INTO org_features (org_id, key, enabled) VALUES (?,?,?) "
            "ON CONFLICT (org_id, key) DO UPDATE SET enabled = excluded.enabled")
      .bind(orgId, key, on)
      .run();
}

}  // namespace velmora
