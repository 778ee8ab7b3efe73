/*
 * Helpers that convert JSON text columns to values and back, and splice table aliases into column
 * lists. They also read user, membership and organisation rows from any column offset, so joined
 * queries can decode each part with the same reader.
 */
#include "storage/rows.h"

#include <nlohmann/json.hpp>

namespace velmora::rows {

using nlohmann::json;

std::string toJson(const std::vector<std::string>& v) { return json(v).dump(); }

// Tolerant parse: empty text, "[]" and "[null]" give an empty list without parsing, and malformed
// JSON or a non-array also gives an empty list because parse runs with exceptions off. Non-string
// elements are dropped, so ["EUR",1,"USD"] yields EUR and USD.
std::vector<std::string> stringList(const std::string& text) {
  if (text.empty() || text == "[]" || text == "[null]") return {};
  auto j = json::parse(text, nullptr, false);
  std::vector<std::string> out;
  if (j.is_array())
    for (auto& x : j)
      if (x.is_string()) out.push_back(x.get<std::string>());
  return out;
}

// Only present fields are written, so an all-empty branding becomes {}, which proposalFromJson
// short-circuits back to defaults.
std::string proposalToJson(const ProposalBranding& p) {
  json j = json::object();
  const auto put = [&](const char* k, const OptString& v) { if (v) j[k] = *v; };
  put("businessName", p.businessName); put("logoDataUrl", p.logoDataUrl); put("label", p.label);
  put("accentColor", p.accentColor); put("address", p.address); put("email", p.email);
  put("phone", p.phone); put("website", p.website); put("footer", p.footer);
  put("defaultTerms", p.defaultTerms);
  return j.dump();
}

// Missing or non-string keys read as empty, and unparseable or non-object text gives an all-empty
// branding.
ProposalBranding proposalFromJson(const std::string& text) {
  ProposalBranding p;
  if (text.empty() || text == "{}") return p;
  auto j = json::parse(text, nullptr, false);
  if (!j.is_object()) return p;
  const auto get = [&](const char* k) -> OptString {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? OptString(it->get<std::string>()) : std::nullopt;
  };
  p.businessName = get("businessName"); p.logoDataUrl = get("logoDataUrl"); p.label = get("label");
  p.accentColor = get("accentColor"); p.address = get("address"); p.email = get("email");
  p.phone = get("phone"); p.website = get("website"); p.footer = get("footer");
  p.defaultTerms = get("defaultTerms");
  return p;
}

// Adds the prefix at the start and after every space, so the list needs exactly one space after
// each comma: "u." with "id, email" gives "u.id, u.email".
std::string prefixed(const std::string& prefix, const std::string& columns) {
  std::string out = prefix;
  for (char c : columns) {
    out.push_back(c);
    if (c == ' ') out += prefix;
  }
  return out;
}

// Any status other than archived or all, including active or an unknown word, filters for a NULL
// archive time.
std::string statusClause(const std::string& status, const std::string& column) {
  if (status == "archived") return " AND " + column + " IS NOT NULL";
  if (status == "all") return "";
  return " AND " + column + " IS NULL";
}

// The order must match the offsets in readOrg: sixteen columns, read from c through c+15.
const char* const kOrgColumns =
    "id, name, default_currency, timezone, week_start_day, active_currencies, "
    "currency_management_enabled, default_capacity_seconds, default_hourly_rate_minor, timer_mode, "
    "gamification_enabled, onboarding_completed_at, onboarding_skipped_at, proposal, created_at, "
    "onboarding_setup_method";

Org readOrg(const sql::Statement& q, int c) {
  Org o;
  o.id = q.text(c); o.name = q.text(c + 1); o.defaultCurrency = q.text(c + 2);
  o.timezone = q.text(c + 3); o.weekStartDay = static_cast<int>(q.integer(c + 4));
  o.activeCurrencies = stringList(q.text(c + 5)); o.currencyManagementEnabled = q.boolean(c + 6);
  o.defaultCapacitySeconds = q.integer(c + 7); o.defaultHourlyRateMinor = q.optInt(c + 8);
  o.timerMode = q.text(c + 9); o.gamificationEnabled = q.boolean(c + 10);
  o.onboardingCompletedAt = q.optInt(c + 11); o.onboardingSkippedAt = q.optInt(c + 12);
  o.proposal = proposalFromJson(q.text(c + 13)); o.createdAt = q.integer(c + 14);
  o.onboardingSetupMethod = q.optText(c + 15);
  return o;
}

const char* const kUserColumns = "id, email, name, timezone, weekly_capacity_seconds, is_platform_admin";

// Reads six columns starting at c, which is why joined queries start the membership reader at c+6.
User readUser(const sql::Statement& q, int c) {
  User u;
  u.id = q.text(c); u.email = q.text(c + 1); u.name = q.text(c + 2); u.timezone = q.text(c + 3);
  u.weeklyCapacitySeconds = q.integer(c + 4); u.isPlatformAdmin = q.boolean(c + 5);
  return u;
}

const char* const kMembershipColumns = "org_id, user_id, role, has_access_to_all_future_projects, status";

Membership readMembership(const sql::Statement& q, int c) {
  Membership m;
  m.orgId = q.text(c); m.userId = q.text(c + 1); m.role = q.text(c + 2);
  m.accessToAllFutureProjects = q.boolean(c + 3); m.status = q.text(c + 4);
  return m;
}

}  // namespace velmora::rows
