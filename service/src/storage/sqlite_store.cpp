/*
 * Implements the Repo interface on SQLite. Free helpers turn JSON text columns into lists,
 * branding and weekly targets, and read entity rows by column position, so each column constant
 * and its reader must keep the same order. SqliteRepo runs every statement on one borrowed
 * Connection and is only ever built inside inTransaction, so all calls made by one callback share
 * a single transaction. SqliteStore opens the pool and migrates it on construction. Reads get a
 * plain BEGIN. Writes first take an in-process timed lock against a deadline, then BEGIN
 * IMMEDIATE, with SQLite's busy wait narrowed to the time left; heldElsewhere_ lets waiting
 * writers give up early while the holder is itself stuck behind another program's lock.
 */
#include "storage/sqlite_store.h"

#include <array>
#include <nlohmann/json.hpp>
#include <regex>

#include "domain/limits.h"
#include "storage/migrations.h"

namespace velmora {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using nlohmann::json;

// Serialises a string list as a JSON array for TEXT columns such as active_currencies and
// wbs_path; stringList below reads it back.
std::string toJson(const std::vector<std::string>& v) { return json(v).dump(); }
// Tolerant inverse of toJson: any text that is not a JSON array yields an empty list instead of an
// error. The literal checks skip parsing for the common empty forms; "[null]" would come out empty
// through the general path as well, since non-strings are dropped.
std::vector<std::string> stringList(const std::string& text) {
  if (text.empty() || text == "[]" || text == "[null]") return {};
  // The nullptr callback and false allow_exceptions make malformed text parse to a discarded value
  // rather than throw; that value is not an array, so the result is empty.
  auto j = json::parse(text, nullptr, false);
  std::vector<std::string> out;
  // Only string elements are kept: ["a", 1, null, "b"] becomes {"a", "b"}.
  if (j.is_array())
    for (auto& x : j)
      if (x.is_string()) out.push_back(x.get<std::string>());
  return out;
}

// Stores the per-day target seconds as a JSON array; secondsFromJson reads it back.
std::string secondsToJson(const WeekTargets& s) { return json(s).dump(); }
// Starts from a value-initialised WeekTargets, so every slot the text does not fill stays zero.
// Extra array elements are ignored and non-integer ones are skipped: "[3600, \"x\"]" gives 3600 in
// the first slot and zero in all the others. Malformed text gives all zeros.
WeekTargets secondsFromJson(const std::string& text) {
  WeekTargets out{};
  auto j = json::parse(text, nullptr, false);
  if (j.is_array())
    for (std::size_t i = 0; i < out.size() && i < j.size(); ++i)
      if (j[i].is_number_integer()) out[i] = j[i].get<std::int64_t>();
  return out;
}

// Writes only the fields that are set, so absent optionals leave no key at all and an empty
// branding serialises as "{}".
json proposalToJson(const ProposalBranding& p) {
  json j = json::object();
  const auto put = [&](const char* k, const OptString& v) { if (v) j[k] = *v; };
  put("businessName", p.businessName); put("logoDataUrl", p.logoDataUrl); put("label", p.label);
  put("accentColor", p.accentColor); put("address", p.address); put("email", p.email);
  put("phone", p.phone); put("website", p.website); put("footer", p.footer);
  put("defaultTerms", p.defaultTerms);
  return j;
}
// Empty text, "{}", malformed JSON and non-objects all yield a default branding. Each field is
// read on its own, so a missing key or a non-string value leaves just that field unset.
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

// Puts the prefix at the start and after every space, which suits ", "-separated column lists:
// "id, name" becomes "o.id, o.name". A column expression with a space inside it would be split
// wrongly.
std::string prefixed(const std::string& prefix, const std::string& columns) {
  std::string out = prefix;
  for (char c : columns) {
    out.push_back(c);
    if (c == ' ') out += prefix;
  }
  return out;
}

// Any status other than "archived" or "all" (for example "active", an empty string or an unknown
// word) falls through to the unarchived-only filter. The column name is pasted into the SQL text,
// so it must come from a literal, as it does in every caller here.
std::string statusClause(const std::string& status, const std::string& column) {
  if (status == "archived") return " AND " + column + " IS NOT NULL";
  if (status == "all") return "";
  return " AND " + column + " IS NULL";
}

// The order must match readOrg's offsets 0 to 14 and the column list of insertOrg;
// callerForAccessToken depends on it too, reading these columns from offset 13 of its own row.
const char* kOrgColumns =
    "id, name, default_currency, timezone, week_start_day, active_currencies, "
    "currency_management_enabled, default_capacity_seconds, default_hourly_rate_minor, timer_mode, "
    "gamification_enabled, onboarding_completed_at, onboarding_skipped_at, proposal, created_at";

// The offset c lets the same reader pull an org out of a wider joined row, as callerForAccessToken
// does. Absent values in non-optional fields arrive as empty text or zero.
Org readOrg(const Statement& q, int c = 0) {
  Org o;
  o.id = q.text(c); o.name = q.text(c + 1); o.defaultCurrency = q.text(c + 2);
  o.timezone = q.text(c + 3); o.weekStartDay = static_cast<int>(q.integer(c + 4));
  o.activeCurrencies = stringList(q.text(c + 5)); o.currencyManagementEnabled = q.boolean(c + 6);
  o.defaultCapacitySeconds = q.integer(c + 7); o.defaultHourlyRateMinor = q.optInt(c + 8);
  o.timerMode = q.text(c + 9); o.gamificationEnabled = q.boolean(c + 10);
  o.onboardingCompletedAt = q.optInt(c + 11); o.onboardingSkippedAt = q.optInt(c + 12);
  // When the proposal column comes back as '' (as in callerForAccessToken), proposalFromJson
  // returns a default branding instead of failing.
  o.proposal = proposalFromJson(q.text(c + 13)); o.createdAt = q.integer(c + 14);
  return o;
}

// Order must match readUser's offsets 0 to 5. Archived users are filtered out in the queries that
// use these columns, not here.
const char* kUserColumns = "id, email, name, timezone, weekly_capacity_seconds, is_platform_admin";
User readUser(const Statement& q, int c = 0) {
  User u;
  u.id = q.text(c); u.email = q.text(c + 1); u.name = q.text(c + 2); u.timezone = q.text(c + 3);
  u.weeklyCapacitySeconds = q.integer(c + 4); u.isPlatformAdmin = q.boolean(c + 5);
  return u;
}

// Order must match readMembership's offsets 0 to 4; people() reads a membership from offset 6 and
// callerForAccessToken from offset 8.
const char* kMembershipColumns = "org_id, user_id, role, has_access_to_all_future_projects, status";
Membership readMembership(const Statement& q, int c = 0) {
  Membership m;
  m.orgId = q.text(c); m.userId = q.text(c + 1); m.role = q.text(c + 2);
  m.accessToAllFutureProjects = q.boolean(c + 3); m.status = q.text(c + 4);
  return m;
}

const char* kSessionColumns =
    "id, user_id, org_id, kind, installation_id, device_name, user_agent, created_at, last_used_at, "
    "expires_at, revoked_at, client";
// Always reads from offset 0. insertSession uses kSessionColumns as its insert list, so one
// constant keeps the write and the read order the same.
AuthSession readSession(const Statement& q) {
  AuthSession s;
  s.id = q.text(0); s.userId = q.text(1); s.orgId = q.text(2); s.kind = q.text(3);
  s.installationId = q.optText(4); s.deviceName = q.optText(5); s.userAgent = q.optText(6);
  s.createdAt = q.integer(7); s.lastUsedAt = q.integer(8); s.expiresAt = q.integer(9);
  s.revokedAt = q.optInt(10); s.client = q.optText(11);
  return s;
}

// The last column is the effective currency: the project override, else the client's currency,
// else the organisation's default. With no override and a client in EUR it gives EUR; with no
// client the LEFT JOIN yields NULL and the org default wins. The p, c and o aliases require
// kProjectFrom.
const char* kProjectColumns =
    "p.id, p.org_id, p.client_id, p.name, p.code, p.type, p.bill_by, p.hourly_rate_minor, "
    "p.fee_minor, p.budget_by, p.budget_amount, p.budget_is_monthly, p.over_budget_pct, "
    "p.starts_on, p.ends_on, p.notes, p.currency_override, p.is_active, p.archived_at, "
    "COALESCE(p.currency_override, c.currency, o.default_currency)";
const char* kProjectFrom =
    " FROM projects p JOIN orgs o ON o.id = p.org_id LEFT JOIN clients c ON c.id = p.client_id";
// Column 19 is read as optional text, though the COALESCE only yields NULL if the org default
// itself is NULL.
Project readProject(const Statement& q) {
  Project p;
  p.id = q.text(0); p.orgId = q.text(1); p.clientId = q.optText(2); p.name = q.text(3);
  p.code = q.optText(4); p.type = q.text(5); p.billBy = q.text(6); p.hourlyRateMinor = q.optInt(7);
  p.feeMinor = q.optInt(8); p.budgetBy = q.text(9); p.budgetAmount = q.optInt(10);
  p.budgetIsMonthly = q.boolean(11); p.overBudgetPct = q.optReal(12); p.startsOn = q.optText(13);
  p.endsOn = q.optText(14); p.notes = q.optText(15); p.currencyOverride = q.optText(16);
  p.isActive = q.boolean(17); p.archivedAt = q.optInt(18); p.effectiveCurrency = q.optText(19);
  return p;
}

// The last column collects the task's phase ids with json_group_array, which returns "[]" when
// there are none. Because the subquery names tasks.id, the outer FROM must be the unaliased tasks
// table.
const char* kTaskColumns =
    "id, org_id, name, is_default, default_billable, default_hourly_rate_minor, entry_type_id, "
    "archived_at, (SELECT json_group_array(phase_id) FROM task_phases tp WHERE tp.task_id = tasks.id)";
Task readTask(const Statement& q) {
  Task t;
  t.id = q.text(0); t.orgId = q.text(1); t.name = q.text(2); t.isDefault = q.boolean(3);
  t.defaultBillable = q.boolean(4); t.defaultHourlyRateMinor = q.optInt(5);
  t.entryTypeId = q.optText(6); t.archivedAt = q.optInt(7); t.phaseIds = stringList(q.text(8));
  return t;
}

// As with tasks, assignees come back as a JSON array from a correlated subquery that names
// work_items.id, so the FROM clause must leave work_items unaliased.
const char* kWorkItemColumns =
    "id, org_id, project_id, phase_id, task_type_id, name, wbs_path, row_number, "
    "budget_hours_seconds, archived_at, region, sheet_id, row_id, quarantine_reason, "
    "(SELECT json_group_array(user_id) FROM work_item_assignees a WHERE a.work_item_id = work_items.id)";
// wbs_path is stored as a JSON array by insertWorkItem and split back into a list here.
WorkItem readWorkItem(const Statement& q) {
  WorkItem w;
  w.id = q.text(0); w.orgId = q.text(1); w.projectId = q.text(2); w.phaseId = q.optText(3);
  w.taskTypeId = q.optText(4); w.name = q.text(5); w.wbsPath = stringList(q.text(6));
  w.rowNumber = q.optInt(7); w.budgetHoursSeconds = q.optInt(8); w.archivedAt = q.optInt(9);
  w.region = q.text(10); w.sheetId = q.text(11); w.rowId = q.text(12);
  w.quarantineReason = q.optText(13); w.assigneeIds = stringList(q.text(14));
  return w;
}

// w.name comes from a LEFT JOIN, so it is NULL when the entry has no work item or the work item
// row is gone; readEntry reads it as optional.
const char* kEntryColumns =
    "e.id, e.org_id, e.user_id, e.project_id, e.phase_id, e.task_id, e.work_item_id, w.name, "
    "e.spent_date, e.hours_seconds, e.notes, e.billable, e.productive, e.paid, e.is_running, "
    "e.timer_started_at, e.started_time, e.ended_time, e.invoice_id, e.idempotency_key, "
    "e.created_at, e.updated_at";
const char* kEntryFrom = " FROM time_entries e LEFT JOIN work_items w ON w.id = e.work_item_id";
// Positions 0 to 21 follow kEntryColumns; the join in kEntryFrom, or the one spelled out in
// runningEntry, is what supplies column 7.
TimeEntry readEntry(const Statement& q) {
  TimeEntry e;
  e.id = q.text(0); e.orgId = q.text(1); e.userId = q.text(2); e.projectId = q.text(3);
  e.phaseId = q.optText(4); e.taskId = q.text(5); e.workItemId = q.optText(6);
  e.workItemName = q.optText(7); e.spentDate = q.text(8); e.hoursSeconds = q.integer(9);
  e.notes = q.optText(10); e.billable = q.boolean(11); e.productive = q.boolean(12);
  e.paid = q.boolean(13); e.isRunning = q.boolean(14); e.timerStartedAt = q.optInt(15);
  e.startedTime = q.optText(16); e.endedTime = q.optText(17); e.invoiceId = q.optText(18);
  e.idempotencyKey = q.optText(19); e.createdAt = q.integer(20); e.updatedAt = q.integer(21);
  return e;
}

// Ends with a space so callers append their WHERE clause directly. The three computed flags report
// an archived project, an archived task, and a phase that is set but no longer linked to the
// project through project_phases. The inner joins mean a favourite whose project or task row is
// missing is not returned at all.
const char* kFavouriteSelect =
    "SELECT f.id, f.org_id, f.user_id, f.project_id, f.phase_id, f.task_id, f.billable, "
    "f.default_duration_seconds, f.notes, f.label, f.sort_order, p.name, t.name, ph.name, "
    "p.archived_at IS NOT NULL, t.archived_at IS NOT NULL, "
    "f.phase_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM project_phases pp WHERE "
    "pp.project_id = f.project_id AND pp.phase_id = f.phase_id) "
    "FROM favourites f JOIN projects p ON p.id = f.project_id JOIN tasks t ON t.id = f.task_id "
    "LEFT JOIN phases ph ON ph.id = f.phase_id ";
// Positions 14 to 16 are the computed flags of kFavouriteSelect, read as booleans from SQLite's 0
// or 1.
Favourite readFavourite(const Statement& q) {
  Favourite f;
  f.id = q.text(0); f.orgId = q.text(1); f.userId = q.text(2); f.projectId = q.text(3);
  f.phaseId = q.optText(4); f.taskId = q.text(5); f.billable = q.boolean(6);
  f.defaultDurationSeconds = q.optInt(7); f.notes = q.optText(8); f.label = q.text(9);
  f.sortOrder = q.integer(10); f.projectName = q.text(11); f.taskName = q.text(12);
  f.phaseName = q.optText(13); f.projectArchived = q.boolean(14); f.taskArchived = q.boolean(15);
  f.phaseDetached = q.boolean(16);
  return f;
}

// Holds a reference to a leased connection and owns nothing. Every prepared statement comes from
// that connection's cache, and each Statement is reset when it goes out of scope, so a method can
// run the same SQL again after its earlier use has ended.
class SqliteRepo final : public Repo {
 public:
  explicit SqliteRepo(Connection& db) : db_(db) {}

  // The bind order must match the column list exactly. Both JSON fields are stored as text via
  // toJson and proposalToJson.
  void insertOrg(const Org& o) override {
    db_.query("INSERT INTO orgs (id, name, default_currency, timezone, week_start_day, "
              "active_currencies, currency_management_enabled, default_capacity_seconds, "
              "default_hourly_rate_minor, timer_mode, gamification_enabled, onboarding_completed_at, "
              "onboarding_skipped_at, proposal, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(o.id, o.name, o.defaultCurrency, o.timezone, o.weekStartDay, toJson(o.activeCurrencies),
              o.currencyManagementEnabled, o.defaultCapacitySeconds, o.defaultHourlyRateMinor,
              o.timerMode, o.gamificationEnabled, o.onboardingCompletedAt, o.onboardingSkippedAt,
              proposalToJson(o.proposal).dump(), o.createdAt)
        .run();
  }
  // A missing id returns nullopt; archived organisations are still returned here.
  std::optional<Org> org(const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kOrgColumns + " FROM orgs WHERE id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readOrg(q);
  }
  // created_at is not in the SET list, so it cannot change after insert. The id is bound last to
  // fill the WHERE placeholder.
  void updateOrg(const Org& o) override {
    db_.query("UPDATE orgs SET name=?, default_currency=?, timezone=?, week_start_day=?, "
              "active_currencies=?, currency_management_enabled=?, default_capacity_seconds=?, "
              "default_hourly_rate_minor=?, timer_mode=?, gamification_enabled=?, "
              "onboarding_completed_at=?, onboarding_skipped_at=?, proposal=? WHERE id=?")
        .bind(o.name, o.defaultCurrency, o.timezone, o.weekStartDay, toJson(o.activeCurrencies),
              o.currencyManagementEnabled, o.defaultCapacitySeconds, o.defaultHourlyRateMinor,
              o.timerMode, o.gamificationEnabled, o.onboardingCompletedAt, o.onboardingSkippedAt,
              proposalToJson(o.proposal).dump(), o.id)
        .run();
  }
  // EXISTS always yields exactly one row of 0 or 1; the step() check only guards a failed read.
  bool anyOrg() override {
    auto q = db_.query("SELECT EXISTS (SELECT 1 FROM orgs)");
    return q.step() && q.boolean(0);
  }
  void insertUser(const User& u) override {
    db_.query("INSERT INTO users (id, email, name, timezone, weekly_capacity_seconds, "
              "is_platform_admin) VALUES (?,?,?,?,?,?)")
        .bind(u.id, u.email, u.name, u.timezone, u.weeklyCapacitySeconds, u.isPlatformAdmin)
        .run();
  }
  // Archived users are treated as absent, the same as unknown ids.
  std::optional<User> user(const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ? AND archived_at IS NULL");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readUser(q);
  }
  // Like user(), but looked up by email; archived users are never returned.
  std::optional<User> userByEmail(const std::string& email) override {
    auto q = db_.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ? AND archived_at IS NULL");
    q.bind(email);
    if (!q.step()) return std::nullopt;
    return readUser(q);
  }
  void insertMembership(const Membership& m) override {
    db_.query("INSERT INTO memberships (org_id, user_id, role, has_access_to_all_future_projects, "
              "status) VALUES (?,?,?,?,?)")
        .bind(m.orgId, m.userId, m.role, m.accessToAllFutureProjects, m.status)
        .run();
  }
  // Returns memberships of any status; callers must check status themselves.
  std::optional<Membership> membership(const std::string& orgId, const std::string& userId) override {
    auto q = db_.query(std::string("SELECT ") + kMembershipColumns +
                       " FROM memberships WHERE org_id = ? AND user_id = ?");
    q.bind(orgId, userId);
    if (!q.step()) return std::nullopt;
    return readMembership(q);
  }
  // Chooses an active membership in an unarchived organisation. The ORDER BY org_id makes the
  // choice stable when a user belongs to several.
  std::optional<Membership> primaryMembership(const std::string& userId) override {
    auto q = db_.query(std::string("SELECT ") + kMembershipColumns +
                       " FROM memberships m WHERE user_id = ? AND status = 'active' AND EXISTS "
                       "(SELECT 1 FROM orgs o WHERE o.id = m.org_id AND o.archived_at IS NULL) "
                       "ORDER BY org_id LIMIT 1");
    q.bind(userId);
    if (!q.step()) return std::nullopt;
    return readMembership(q);
  }
  // Not limited to one organisation. User columns are 0 to 5 and membership columns 6 to 10, so a
  // user with several active memberships appears once per membership.
  std::vector<Person> people() override {
    auto q = db_.query(std::string("SELECT u.id, u.email, u.name, u.timezone, u.weekly_capacity_seconds, "
                                   "u.is_platform_admin, m.org_id, m.user_id, m.role, "
                                   "m.has_access_to_all_future_projects, m.status FROM users u JOIN "
                                   "memberships m ON m.user_id = u.id WHERE m.status = 'active' AND "
                                   "u.archived_at IS NULL ORDER BY u.name, u.email"));
    std::vector<Person> out;
    while (q.step()) out.push_back({readUser(q), readMembership(q, 6)});
    return out;
  }
  // Sorted by user id so the result is stable between calls.
  std::vector<std::string> activeMemberIds(const std::string& orgId) override {
    auto q = db_.query("SELECT user_id FROM memberships WHERE org_id = ? AND status = 'active' ORDER BY user_id");
    q.bind(orgId);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
  }

  void insertSignInAttempt(const SignInAttempt& a) override {
    db_.query("INSERT INTO signin_attempts (token_hash, client, challenge, region, expires_at) VALUES (?,?,?,?,?)")
        .bind(a.tokenHash, a.client, a.challenge, a.region, a.expiresAt)
        .run();
  }
  // A single-use read: the row, when found, is deleted in the same call, so the same token hash
  // never yields an attempt twice. The inner scope ends the SELECT statement, resetting it and
  // clearing its bindings, before the DELETE runs. expires_at is returned for the caller to judge.
  std::optional<SignInAttempt> takeSignInAttempt(const std::string& tokenHash) override {
    std::optional<SignInAttempt> out;
    {
      auto q = db_.query("SELECT token_hash, client, challenge, region, expires_at FROM signin_attempts WHERE token_hash = ?");
      q.bind(tokenHash);
      if (q.step())
        out = SignInAttempt{q.text(0), q.text(1), q.optText(2), q.text(3), q.integer(4)};
    }
    db_.query("DELETE FROM signin_attempts WHERE token_hash = ?").bind(tokenHash).run();
    return out;
  }
  void insertAuthCode(const AuthCode& c) override {
    db_.query("INSERT INTO auth_codes (code_hash, user_id, org_id, challenge, expires_at, client) VALUES (?,?,?,?,?,?)")
        .bind(c.codeHash, c.userId, c.orgId, c.challenge, c.expiresAt, c.client)
        .run();
  }
  // A NULL client is reported as 'desktop'. used_at and session_id stay empty until
  // markAuthCodeUsed fills them.
  std::optional<AuthCode> authCode(const std::string& codeHash) override {
    auto q = db_.query("SELECT code_hash, user_id, org_id, challenge, expires_at, used_at, session_id, "
                       "COALESCE(client, 'desktop') FROM auth_codes WHERE code_hash = ?");
    q.bind(codeHash);
    if (!q.step()) return std::nullopt;
    return AuthCode{q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4), q.optInt(5), q.optText(6), q.text(7)};
  }
  // Records when the code was used and which session it produced.
  void markAuthCodeUsed(const std::string& codeHash, std::int64_t at, const std::string& sessionId) override {
    db_.query("UPDATE auth_codes SET used_at = ?, session_id = ? WHERE code_hash = ?")
        .bind(at, sessionId, codeHash)
        .run();
  }
  // Columns come from kSessionColumns, so the bind order below must follow that constant.
  void insertSession(const AuthSession& s) override {
    db_.query(std::string("INSERT INTO sessions (") + kSessionColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(s.id, s.userId, s.orgId, s.kind, s.installationId, s.deviceName, s.userAgent,
              s.createdAt, s.lastUsedAt, s.expiresAt, s.revokedAt, s.client)
        .run();
  }
  std::optional<AuthSession> session(const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readSession(q);
  }
  // A session counts as active when it is not revoked and expires strictly after now; the most
  // recently used comes first.
  std::vector<AuthSession> activeSessions(const std::string& userId, std::int64_t now) override {
    auto q = db_.query(std::string("SELECT ") + kSessionColumns +
                       " FROM sessions WHERE user_id = ? AND revoked_at IS NULL AND expires_at > ? "
                       "ORDER BY last_used_at DESC");
    q.bind(userId, now);
    std::vector<AuthSession> out;
    while (q.step()) out.push_back(readSession(q));
    return out;
  }
  // The revoked_at IS NULL guard keeps the time of the first revocation. Deleting the session's
  // access tokens makes callerForAccessToken stop matching them at once, without waiting for their
  // expiry.
  void revokeSession(const std::string& id, std::int64_t at) override {
    db_.query("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL").bind(at, id).run();
    db_.query("DELETE FROM access_tokens WHERE session_id = ?").bind(id).run();
  }
  // Updates even revoked or expired sessions; there is no status guard here.
  void touchSession(const std::string& id, std::int64_t at) override {
    db_.query("UPDATE sessions SET last_used_at = ? WHERE id = ?").bind(at, id).run();
  }
  void insertRefreshToken(const RefreshToken& t) override {
    db_.query("INSERT INTO refresh_tokens (token_hash, session_id, created_at, rotated_at) VALUES (?,?,?,?)")
        .bind(t.tokenHash, t.sessionId, t.createdAt, t.rotatedAt)
        .run();
  }
  // rotated_at is empty until markRefreshRotated sets it.
  std::optional<RefreshToken> refreshToken(const std::string& tokenHash) override {
    auto q = db_.query("SELECT token_hash, session_id, created_at, rotated_at FROM refresh_tokens WHERE token_hash = ?");
    q.bind(tokenHash);
    if (!q.step()) return std::nullopt;
    return RefreshToken{q.text(0), q.text(1), q.integer(2), q.optInt(3)};
  }
  void markRefreshRotated(const std::string& tokenHash, std::int64_t at) override {
    db_.query("UPDATE refresh_tokens SET rotated_at = ? WHERE token_hash = ?").bind(at, tokenHash).run();
  }
  // Each access token points at one session; revokeSession and deleteExpiredRecords are the only
  // places here that remove them.
  void insertAccessToken(const std::string& tokenHash, const std::string& sessionId, std::int64_t expiresAt) override {
    db_.query("INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES (?,?,?)")
        .bind(tokenHash, sessionId, expiresAt)
        .run();
  }
  // Resolves a token to its caller in one query. The row is found only when the token, the
  // session, the user, the membership and the organisation are all live. Column 0 is the session
  // id and column 1 is the earlier of the token and session expiries (for a token at 1000 and a
  // session at 900, 900). The user follows at 2 to 7, the membership at 8 to 12 and the
  // organisation at 13 to 27.
  std::optional<Caller> callerForAccessToken(const std::string& tokenHash, std::int64_t now) override {
    // Every request authenticates: the statement text is built once, and the
    // organisation's large fields are left out.
    static const std::string kSql =
        std::string("SELECT s.id, MIN(a.expires_at, s.expires_at), u.id, u.email, u.name, u.timezone, u.weekly_capacity_seconds, "
                    "u.is_platform_admin, m.org_id, m.user_id, m.role, "
                    "m.has_access_to_all_future_projects, m.status, ") +
        std::regex_replace(prefixed("o.", kOrgColumns), std::regex("o\\.(active_currencies|proposal)\\b"), "''") +
        " FROM access_tokens a JOIN sessions s ON s.id = a.session_id JOIN users u ON u.id = s.user_id "
        "JOIN memberships m ON m.org_id = s.org_id AND m.user_id = s.user_id "
        "JOIN orgs o ON o.id = s.org_id WHERE a.token_hash = ? AND a.expires_at > ? "
        "AND s.revoked_at IS NULL AND s.expires_at > ? AND m.status = 'active' "
        "AND u.archived_at IS NULL AND o.archived_at IS NULL";
    // kSql is a function-local static, so C++ builds it once, even under concurrent first calls.
    // The regex swaps o.active_currencies and o.proposal for '' so that readOrg gets empty text in
    // those positions: an empty currency list and a default branding.
    auto q = db_.query(kSql);
    // now is bound twice, once for the token's expiry and once for the session's.
    q.bind(tokenHash, now, now);
    if (!q.step()) return std::nullopt;
    Caller c;
    c.sessionId = q.text(0);
    c.accessExpiresAt = q.integer(1);
    c.user = readUser(q, 2);
    c.membership = readMembership(q, 8);
    c.org = readOrg(q, 13);
    return c;
  }
  // Times here are milliseconds. Access tokens and sign-in attempts go once expired, auth codes
  // one day after expiry, and stored replies thirty days after creation. With now at 100,000,000,
  // auth codes expiring at or before 13,600,000 are deleted.
  void deleteExpiredRecords(std::int64_t now) override {
    db_.query("DELETE FROM access_tokens WHERE expires_at <= ?").bind(now).run();
    db_.query("DELETE FROM signin_attempts WHERE expires_at <= ?").bind(now).run();
    // Used codes stay a day so a replay can still be recognised and refused.
    db_.query("DELETE FROM auth_codes WHERE expires_at <= ?").bind(now - 86400000).run();
    // Outboxes replay within days; a month of remembered replies is ample.
    db_.query("DELETE FROM idempotent_replies WHERE created_at <= ?").bind(now - std::int64_t{30} * 86400000).run();
  }

  // Only switches stored for the organisation appear; a key absent from the map has never been
  // set.
  std::map<std::string, bool> featureSwitches(const std::string& orgId) override {
    auto q = db_.query("SELECT key, enabled FROM org_features WHERE org_id = ?");
    q.bind(orgId);
    std::map<std::string, bool> out;
    while (q.step()) out[q.text(0)] = q.boolean(1);
    return out;
  }
  // An upsert on (org_id, key): the first call inserts and later calls only flip enabled.
  void setFeatureSwitch(const std::string& orgId, const std::string& key, bool on) override {
    db_.query("INSERT INTO org_features (org_id, key, enabled) VALUES (?,?,?) "
              "ON CONFLICT (org_id, key) DO UPDATE SET enabled = excluded.enabled")
        .bind(orgId, key, on)
        .run();
  }

  void insertClient(const Client& c) override {
    db_.query("INSERT INTO clients (id, org_id, name, currency) VALUES (?,?,?,?)")
        .bind(c.id, c.orgId, c.name, c.currency)
        .run();
  }
  // For each client, column 4 is true while it is unarchived and column 5 counts its unarchived
  // projects. Names sort case-insensitively, with the id as tie-break for a stable order.
  std::vector<ClientSummary> clientSummaries(const std::string& orgId) override {
    auto q = db_.query("SELECT c.id, c.org_id, c.name, c.currency, c.archived_at IS NULL, "
                       "(SELECT count(*) FROM projects p WHERE p.client_id = c.id AND p.archived_at IS NULL) "
                       "FROM clients c WHERE c.org_id = ? ORDER BY c.name COLLATE NOCASE, c.id");
    q.bind(orgId);
    std::vector<ClientSummary> out;
    while (q.step())
      out.push_back({Client{q.text(0), q.text(1), q.text(2), q.text(3)}, q.boolean(4), q.integer(5)});
    return out;
  }
  // Bind order matches the nineteen listed columns; the effective currency is derived on read and
  // is not stored.
  void insertProject(const Project& p) override {
    db_.query("INSERT INTO projects (id, org_id, client_id, name, code, type, bill_by, "
              "hourly_rate_minor, fee_minor, budget_by, budget_amount, budget_is_monthly, "
              "over_budget_pct, starts_on, ends_on, notes, currency_override, is_active, archived_at) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(p.id, p.orgId, p.clientId, p.name, p.code, p.type, p.billBy, p.hourlyRateMinor,
              p.feeMinor, p.budgetBy, p.budgetAmount, p.budgetIsMonthly, p.overBudgetPct, p.startsOn,
              p.endsOn, p.notes, p.currencyOverride, p.isActive, p.archivedAt)
        .run();
  }
  // The assigned-user filter adds a clause and a placeholder only when given, which makes two
  // statement texts and so two cache entries. The bind below follows the placeholder order:
  // organisation first, then user.
  std::vector<Project> projects(const ProjectFilter& f) override {
    std::string sql = std::string("SELECT ") + kProjectColumns + kProjectFrom + " WHERE p.org_id = ?" +
                      statusClause(f.status, "p.archived_at");
    if (f.assignedUserId)
      sql += " AND EXISTS (SELECT 1 FROM user_assignments ua WHERE ua.project_id = p.id AND "
             "ua.user_id = ? AND ua.is_active = 1)";
    sql += " ORDER BY p.name COLLATE NOCASE, p.id";
    auto q = db_.query(sql);
    if (f.assignedUserId) q.bind(f.orgId, *f.assignedUserId); else q.bind(f.orgId);
    std::vector<Project> out;
    while (q.step()) out.push_back(readProject(q));
    return out;
  }
  // Scoped by org as well as id, so an id from another organisation returns nullopt.
  std::optional<Project> project(const std::string& orgId, const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kProjectColumns + kProjectFrom + " WHERE p.org_id = ? AND p.id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    return readProject(q);
  }
  void insertPhase(const Phase& p) override {
    db_.query("INSERT INTO phases (id, org_id, name, sort_order, archived_at) VALUES (?,?,?,?,?)")
        .bind(p.id, p.orgId, p.name, p.sortOrder, p.archivedAt)
        .run();
  }
  // statusClause picks active, archived or all; the order is sort_order, then name.
  std::vector<Phase> catalogPhases(const std::string& orgId, const std::string& status) override {
    auto q = db_.query("SELECT id, org_id, name, sort_order, archived_at FROM phases WHERE org_id = ?" +
                       statusClause(status, "archived_at") + " ORDER BY sort_order, name");
    q.bind(orgId);
    std::vector<Phase> out;
    while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.integer(3), q.optInt(4)});
    return out;
  }
  // Links a catalogue phase to a project at a given position; projectPhases and phaseOnProject
  // read these links.
  void attachPhase(const std::string& projectId, const std::string& phaseId, std::int64_t sortOrder) override {
    db_.query("INSERT INTO project_phases (project_id, phase_id, sort_order) VALUES (?,?,?)")
        .bind(projectId, phaseId, sortOrder)
        .run();
  }
  // Scoped to the organisation through the join on projects, since project_phases itself carries
  // no org column. The optional project filter adds its placeholder only when given.
  std::vector<ProjectPhase> projectPhases(const std::string& orgId, const OptString& projectId) override {
    std::string sql =
        "SELECT pp.project_id, pp.phase_id, ph.name, pp.sort_order FROM project_phases pp "
        "JOIN phases ph ON ph.id = pp.phase_id JOIN projects p ON p.id = pp.project_id WHERE p.org_id = ?";
    if (projectId) sql += " AND pp.project_id = ?";
    sql += " ORDER BY pp.project_id, pp.sort_order, ph.name";
    auto q = db_.query(sql);
    if (projectId) q.bind(orgId, *projectId); else q.bind(orgId);
    std::vector<ProjectPhase> out;
    while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.integer(3)});
    return out;
  }
  // Used as a membership test; the favourites query makes the same check inline to flag detached
  // phases.
  bool phaseOnProject(const std::string& projectId, const std::string& phaseId) override {
    auto q = db_.query("SELECT EXISTS (SELECT 1 FROM project_phases WHERE project_id = ? AND phase_id = ?)");
    q.bind(projectId, phaseId);
    return q.step() && q.boolean(0);
  }
  void insertEntryType(const EntryType& t) override {
    db_.query("INSERT INTO entry_types (id, org_id, name, billable, paid, productive, system_key, "
              "archived_at) VALUES (?,?,?,?,?,?,?,?)")
        .bind(t.id, t.orgId, t.name, t.billable, t.paid, t.productive, t.systemKey, t.archivedAt)
        .run();
  }
  // Same status filtering as catalogPhases, ordered by name only.
  std::vector<EntryType> entryTypes(const std::string& orgId, const std::string& status) override {
    auto q = db_.query("SELECT id, org_id, name, billable, paid, productive, system_key, archived_at "
                       "FROM entry_types WHERE org_id = ?" + statusClause(status, "archived_at") +
                       " ORDER BY name");
    q.bind(orgId);
    std::vector<EntryType> out;
    while (q.step())
      out.push_back({q.text(0), q.text(1), q.text(2), q.boolean(3), q.boolean(4), q.boolean(5),
                     q.optText(6), q.optInt(7)});
    return out;
  }
  // The task row goes in first, then one task_phases row per phase id. Both run inside the
  // caller's transaction, so a failed link insert rolls the task back with it.
  void insertTask(const Task& t) override {
    db_.query("INSERT INTO tasks (id, org_id, name, is_default, default_billable, "
              "default_hourly_rate_minor, entry_type_id, archived_at) VALUES (?,?,?,?,?,?,?,?)")
        .bind(t.id, t.orgId, t.name, t.isDefault, t.defaultBillable, t.defaultHourlyRateMinor,
              t.entryTypeId, t.archivedAt)
        .run();
    for (const auto& ph : t.phaseIds)
      db_.query("INSERT INTO task_phases (task_id, phase_id) VALUES (?,?)").bind(t.id, ph).run();
  }
  // Names sort case-insensitively, so "alpha" and "Beta" keep alphabetical order.
  std::vector<Task> tasks(const std::string& orgId, const std::string& status) override {
    auto q = db_.query(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE org_id = ?" +
                       statusClause(status, "archived_at") + " ORDER BY name COLLATE NOCASE");
    q.bind(orgId);
    std::vector<Task> out;
    while (q.step()) out.push_back(readTask(q));
    return out;
  }
  std::optional<Task> task(const std::string& orgId, const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    return readTask(q);
  }
  // The first unarchived default task; with no ORDER BY, which one is returned when several are
  // marked default is up to SQLite.
  std::optional<Task> defaultTask(const std::string& orgId) override {
    auto q = db_.query(std::string("SELECT ") + kTaskColumns +
                       " FROM tasks WHERE org_id = ? AND is_default = 1 AND archived_at IS NULL LIMIT 1");
    q.bind(orgId);
    if (!q.step()) return std::nullopt;
    return readTask(q);
  }
  void insertTaskAssignment(const TaskAssignment& a) override {
    db_.query("INSERT INTO task_assignments (id, org_id, project_id, phase_id, task_id, billable, "
              "hourly_rate_minor, budget_amount, is_active) VALUES (?,?,?,?,?,?,?,?,?)")
        .bind(a.id, a.orgId, a.projectId, a.phaseId, a.taskId, a.billable, a.hourlyRateMinor,
              a.budgetAmount, a.isActive)
        .run();
  }
  // The optional project filter adds its placeholder only when given; results are grouped by
  // project, then id.
  std::vector<TaskAssignment> taskAssignments(const std::string& orgId, const OptString& projectId) override {
    std::string sql = "SELECT id, org_id, project_id, phase_id, task_id, billable, hourly_rate_minor, "
                      "budget_amount, is_active FROM task_assignments WHERE org_id = ?";
    if (projectId) sql += " AND project_id = ?";
    sql += " ORDER BY project_id, id";
    auto q = db_.query(sql);
    if (projectId) q.bind(orgId, *projectId); else q.bind(orgId);
    std::vector<TaskAssignment> out;
    while (q.step())
      out.push_back({q.text(0), q.text(1), q.text(2), q.optText(3), q.text(4), q.boolean(5),
                     q.optInt(6), q.optInt(7), q.boolean(8)});
    return out;
  }
  void insertUserAssignment(const UserAssignment& a) override {
    db_.query("INSERT INTO user_assignments (id, org_id, project_id, user_id, is_project_manager, "
              "use_default_rates, hourly_rate_minor, cost_rate_minor, budget_amount, is_active) "
              "VALUES (?,?,?,?,?,?,?,?,?,?)")
        .bind(a.id, a.orgId, a.projectId, a.userId, a.isProjectManager, a.useDefaultRates,
              a.hourlyRateMinor, a.costRateMinor, a.budgetAmount, a.isActive)
        .run();
  }
  // All of a project's user assignments, active and inactive, in id order.
  std::vector<UserAssignment> userAssignments(const std::string& orgId, const std::string& projectId) override {
    auto q = db_.query("SELECT id, org_id, project_id, user_id, is_project_manager, use_default_rates, "
                       "hourly_rate_minor, cost_rate_minor, budget_amount, is_active FROM "
                       "user_assignments WHERE org_id = ? AND project_id = ? ORDER BY id");
    q.bind(orgId, projectId);
    std::vector<UserAssignment> out;
    while (q.step())
      out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.boolean(4), q.boolean(5),
                     q.optInt(6), q.optInt(7), q.optInt(8), q.boolean(9)});
    return out;
  }
  // Maps each project the user is actively assigned to onto whether they manage it.
  std::map<std::string, bool> allocationsOf(const std::string& orgId, const std::string& userId) override {
    auto q = db_.query("SELECT project_id, is_project_manager FROM user_assignments WHERE org_id = ? "
                       "AND user_id = ? AND is_active = 1");
    q.bind(orgId, userId);
    std::map<std::string, bool> out;
    while (q.step()) out[q.text(0)] = q.boolean(1);
    return out;
  }
  // wbsPath is stored as JSON text. Assignee rows follow the work item inside the same
  // transaction.
  void insertWorkItem(const WorkItem& w) override {
    db_.query("INSERT INTO work_items (id, org_id, project_id, phase_id, task_type_id, name, "
              "wbs_path, row_number, budget_hours_seconds, archived_at, region, sheet_id, row_id, "
              "quarantine_reason) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(w.id, w.orgId, w.projectId, w.phaseId, w.taskTypeId, w.name, toJson(w.wbsPath),
              w.rowNumber, w.budgetHoursSeconds, w.archivedAt, w.region, w.sheetId, w.rowId,
              w.quarantineReason)
        .run();
    for (const auto& u : w.assigneeIds)
      db_.query("INSERT INTO work_item_assignees (work_item_id, user_id) VALUES (?,?)").bind(w.id, u).run();
  }
  // "row_number IS NULL" sorts as 0 for numbered rows and 1 for unnumbered ones, so numbered rows
  // come first in their order and unnumbered ones follow by name.
  std::vector<WorkItem> workItems(const std::string& orgId, const OptString& projectId) override {
    std::string sql = std::string("SELECT ") + kWorkItemColumns + " FROM work_items WHERE org_id = ?";
    if (projectId) sql += " AND project_id = ?";
    sql += " ORDER BY project_id, row_number IS NULL, row_number, name";
    auto q = db_.query(sql);
    if (projectId) q.bind(orgId, *projectId); else q.bind(orgId);
    std::vector<WorkItem> out;
    while (q.step()) out.push_back(readWorkItem(q));
    return out;
  }
  std::optional<WorkItem> workItem(const std::string& orgId, const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kWorkItemColumns + " FROM work_items WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    return readWorkItem(q);
  }
  // Finds a work item by its (region, sheet, row) source coordinates within the organisation.
  std::optional<WorkItem> workItemForRow(const std::string& orgId, const std::string& region,
                                         const std::string& sheet, const std::string& row) override {
    auto q = db_.query(std::string("SELECT ") + kWorkItemColumns +
                       " FROM work_items WHERE org_id = ? AND region = ? AND sheet_id = ? AND row_id = ?");
    q.bind(orgId, region, sheet, row);
    if (!q.step()) return std::nullopt;
    return readWorkItem(q);
  }
  // True once any work item in the organisation, archived or not, comes from this sheet.
  bool sheetTracked(const std::string& orgId, const std::string& region, const std::string& sheet) override {
    auto q = db_.query("SELECT EXISTS (SELECT 1 FROM work_items WHERE org_id = ? AND region = ? AND sheet_id = ?)");
    q.bind(orgId, region, sheet);
    return q.step() && q.boolean(0);
  }

  // Bind order must follow the twenty-one listed columns; work_item name is not stored here but
  // joined on read.
  void insertEntry(const TimeEntry& e) override {
    db_.query("INSERT INTO time_entries (id, org_id, user_id, project_id, phase_id, task_id, "
              "work_item_id, spent_date, hours_seconds, notes, billable, productive, paid, "
              "is_running, timer_started_at, started_time, ended_time, invoice_id, idempotency_key, "
              "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(e.id, e.orgId, e.userId, e.projectId, e.phaseId, e.taskId, e.workItemId, e.spentDate,
              e.hoursSeconds, e.notes, e.billable, e.productive, e.paid, e.isRunning,
              e.timerStartedAt, e.startedTime, e.endedTime, e.invoiceId, e.idempotencyKey,
              e.createdAt, e.updatedAt)
        .run();
  }
  // user_id, invoice_id, idempotency_key and created_at are not in the SET list, so an update
  // never changes them. Matching on org_id as well as id means an entry in another organisation is
  // left alone.
  void updateEntry(const TimeEntry& e) override {
    db_.query("UPDATE time_entries SET project_id=?, phase_id=?, task_id=?, work_item_id=?, "
              "spent_date=?, hours_seconds=?, notes=?, billable=?, productive=?, paid=?, "
              "is_running=?, timer_started_at=?, started_time=?, ended_time=?, updated_at=? "
              "WHERE id=? AND org_id=?")
        .bind(e.projectId, e.phaseId, e.taskId, e.workItemId, e.spentDate, e.hoursSeconds, e.notes,
              e.billable, e.productive, e.paid, e.isRunning, e.timerStartedAt, e.startedTime,
              e.endedTime, e.updatedAt, e.id, e.orgId)
        .run();
  }
  // Matches on both org and id; an unknown id deletes nothing and raises no error.
  void deleteEntry(const std::string& orgId, const std::string& id) override {
    db_.query("DELETE FROM time_entries WHERE org_id = ? AND id = ?").bind(orgId, id).run();
  }
  // Reads through kEntryFrom so the work item's name comes back with the entry.
  std::optional<TimeEntry> entry(const std::string& orgId, const std::string& id) override {
    auto q = db_.query(std::string("SELECT ") + kEntryColumns + kEntryFrom + " WHERE e.org_id = ? AND e.id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    return readEntry(q);
  }
  // Each bit of the mask stands for one optional filter: bit 0 user, bit 1 project, bit 2 from and
  // bit 3 to. With a user and a from date, mask is 0b0101 = 5 and the statement adds the user_id
  // and spent_date >= clauses.
  std::vector<TimeEntry> entries(const EntryFilter& f) override {
    // Only the filters given appear in the statement, so SQLite can pick the
    // (org, user, day) or (org, project, day) index; each shape is cached.
    static const auto kVariants = [] {
      // All sixteen shapes are built once, on first use; index i of clauses matches bit i.
      std::array<std::string, 16> sql;
      const char* clauses[] = {" AND e.user_id = ?", " AND e.project_id = ?", " AND e.spent_date >= ?",
                               " AND e.spent_date <= ?"};
      for (std::size_t mask = 0; mask < sql.size(); ++mask) {
        sql[mask] = std::string("SELECT ") + kEntryColumns + kEntryFrom + " WHERE e.org_id = ?";
        for (std::size_t i = 0; i < 4; ++i)
          if (mask & (1u << i)) sql[mask] += clauses[i];
        sql[mask] += " ORDER BY e.spent_date, e.started_time IS NULL, e.started_time, e.created_at, e.id";
      }
      return sql;
    }();
    // The same order as the clause bits, so the bind loop below fills the placeholders in the
    // order they appear in the SQL.
    const OptString* filters[] = {&f.userId, &f.projectId, &f.from, &f.to};
    std::size_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i)
      if (*filters[i]) mask |= 1u << i;
    // The chosen text is a cache key, so each of the sixteen shapes is prepared at most once per
    // connection.
    auto q = db_.query(kVariants[mask]);
    // Placeholder 1 is always the organisation; the filters that are present follow from 2 on.
    int index = 1;
    q.bindAt(index++, f.orgId);
    for (const auto* v : filters)
      if (*v) q.bindAt(index++, **v);
    std::vector<TimeEntry> out;
    while (q.step()) out.push_back(readEntry(q));
    return out;
  }
  // INDEXED BY makes SQLite use the named index or fail to prepare the statement, so this query
  // depends on that index existing in the schema.
  std::optional<TimeEntry> runningEntry(const std::string& orgId, const std::string& userId) override {
    // The partial index holds only running entries: one row, not a history.
    auto q = db_.query(std::string("SELECT ") + kEntryColumns +
                       " FROM time_entries e INDEXED BY time_entries_one_running_per_org LEFT JOIN work_items w "
                       "ON w.id = e.work_item_id WHERE e.org_id = ? AND e.user_id = ? AND e.is_running = 1");
    q.bind(orgId, userId);
    if (!q.step()) return std::nullopt;
    return readEntry(q);
  }
  // One row per (project, phase, task) the user logged, most recent first, skipping archived
  // projects and tasks. Billable comes from the latest entry of that combination; "IS" matches a
  // NULL phase to a NULL phase, where "=" would not. The limit is bound as a 64-bit integer.
  std::vector<RecentCombination> recentCombinations(const std::string& orgId, const std::string& userId,
                                                    std::size_t limit) override {
    auto q = db_.query(
        "SELECT e.project_id, p.name, e.phase_id, ph.name, e.task_id, t.name, "
        "(SELECT e2.billable FROM time_entries e2 WHERE e2.user_id = e.user_id AND e2.project_id = "
        "e.project_id AND e2.task_id = e.task_id AND e2.phase_id IS e.phase_id ORDER BY e2.created_at "
        "DESC LIMIT 1), MAX(e.created_at) AS last_used FROM time_entries e JOIN projects p ON p.id = "
        "e.project_id JOIN tasks t ON t.id = e.task_id LEFT JOIN phases ph ON ph.id = e.phase_id "
        "WHERE e.org_id = ? AND e.user_id = ? AND p.archived_at IS NULL AND t.archived_at IS NULL "
        "GROUP BY e.project_id, e.phase_id, e.task_id ORDER BY last_used DESC LIMIT ?");
    q.bind(orgId, userId, static_cast<std::int64_t>(limit));
    std::vector<RecentCombination> out;
    while (q.step())
      out.push_back({q.text(0), q.text(1), q.optText(2), q.optText(3), q.text(4), q.text(5), q.boolean(6)});
    return out;
  }
  // The numbered placeholders ?1 to ?3 let the day be used twice with three binds. A day D matches
  // any approved week whose start lies between D minus six days and D itself.
  bool dayInApprovedWeek(const std::string& orgId, const std::string& userId, const std::string& day) override {
    // By dates, not by today's week start: the organisation may since have
    // moved the first day of its weeks.
    auto q = db_.query("SELECT EXISTS (SELECT 1 FROM timesheet_approvals WHERE org_id = ?1 AND "
                       "user_id = ?2 AND status = 'approved' AND week_start <= ?3 AND "
                       "week_start >= date(?3, '-6 days'))");
    q.bind(orgId, userId, day);
    return q.step() && q.boolean(0);
  }
  // A new row gets a random 32-character hex id. On conflict only the status changes, so the
  // existing id is kept.
  void setWeekApproval(const std::string& orgId, const std::string& userId, const std::string& weekStart,
                       const std::string& status) override {
    db_.query("INSERT INTO timesheet_approvals (org_id, user_id, week_start, status, id) "
              "VALUES (?,?,?,?,lower(hex(randomblob(16)))) "
              "ON CONFLICT (org_id, user_id, week_start) DO UPDATE SET status = excluded.status")
        .bind(orgId, userId, weekStart, status)
        .run();
  }
  // Ends with a space so callers append WHERE directly; approvalRow reads these eight columns by
  // position.
  static constexpr const char* kApprovalColumns =
      "SELECT id, org_id, user_id, week_start, status, submitted_at, reviewed_at, note FROM timesheet_approvals ";
  // A template so it takes the query by whatever type db_.query returns.
  template <typename Q>
  static WeekApproval approvalRow(Q& q) {
    return WeekApproval{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.optInt(5), q.optInt(6), q.optText(7)};
  }
  // Each optional filter is bound twice: when it is nullopt, "? IS NULL" is true and its clause
  // has no effect. That makes nine binds for nine placeholders, in order.
  std::vector<WeekApproval> listWeekApprovals(const std::string& orgId, const ApprovalFilter& f) override {
    auto q = db_.query(std::string(kApprovalColumns) +
                       "WHERE org_id = ? AND (? IS NULL OR user_id = ?) AND (? IS NULL OR status = ?) "
                       "AND (? IS NULL OR week_start >= ?) AND (? IS NULL OR week_start <= ?) "
                       "ORDER BY week_start DESC, submitted_at DESC");
    q.bind(orgId, f.userId, f.userId, f.status, f.status, f.from, f.from, f.to, f.to);
    std::vector<WeekApproval> out;
    while (q.step()) out.push_back(approvalRow(q));
    return out;
  }
  std::optional<WeekApproval> findWeekApproval(const std::string& orgId, const std::string& id) override {
    auto q = db_.query(std::string(kApprovalColumns) + "WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    return approvalRow(q);
  }
  // Submitting a week, new or decided before, sets it back to pending with the new time and clears
  // reviewed_at; the note is kept. The re-read in the same transaction sees the row the upsert
  // just wrote, so the step() result is not checked.
  WeekApproval submitWeekApproval(const std::string& orgId, const std::string& userId, const std::string& weekStart,
                                  std::int64_t at) override {
    db_.query("INSERT INTO timesheet_approvals (org_id, user_id, week_start, status, id, submitted_at) "
              "VALUES (?,?,?,'pending',lower(hex(randomblob(16))),?) "
              "ON CONFLICT (org_id, user_id, week_start) DO UPDATE SET status = 'pending', "
              "submitted_at = excluded.submitted_at, reviewed_at = NULL")
        .bind(orgId, userId, weekStart, at)
        .run();
    auto q = db_.query(std::string(kApprovalColumns) + "WHERE org_id = ? AND user_id = ? AND week_start = ?");
    q.bind(orgId, userId, weekStart);
    q.step();
    return approvalRow(q);
  }
  // Sets status, note and review time together; a nullopt note writes NULL over any earlier note.
  void decideWeekApproval(const std::string& orgId, const std::string& id, const std::string& status,
                          const std::optional<std::string>& note, std::int64_t at) override {
    db_.query("UPDATE timesheet_approvals SET status = ?, note = ?, reviewed_at = ? WHERE org_id = ? AND id = ?")
        .bind(status, note, at, orgId, id)
        .run();
  }

  // Replies are keyed by user and client key; request_hash lets a caller tell a true replay from a
  // reused key.
  std::optional<StoredReply> storedReply(const std::string& userId, const std::string& key) override {
    auto q = db_.query("SELECT request_hash, status, body FROM idempotent_replies WHERE user_id = ? AND key = ?");
    q.bind(userId, key);
    if (!q.step()) return std::nullopt;
    return StoredReply{q.text(0), static_cast<int>(q.integer(1)), q.text(2)};
  }
  // A plain INSERT with no conflict clause; what a repeated (user, key) does depends on the
  // table's constraints.
  void storeReply(const std::string& userId, const std::string& key, const StoredReply& r, std::int64_t at) override {
    db_.query("INSERT INTO idempotent_replies (user_id, key, request_hash, status, body, created_at) VALUES (?,?,?,?,?,?)")
        .bind(userId, key, r.requestHash, r.status, r.body, at)
        .run();
  }

  // Ties in sort_order fall back to rowid, which keeps insertion order.
  std::vector<Favourite> favourites(const std::string& orgId, const std::string& userId) override {
    auto q = db_.query(std::string(kFavouriteSelect) +
                       "WHERE f.org_id = ? AND f.user_id = ? ORDER BY f.sort_order, f.rowid");
    q.bind(orgId, userId);
    std::vector<Favourite> out;
    while (q.step()) out.push_back(readFavourite(q));
    return out;
  }
  // Scoped by org and user, so another user's favourite id returns nullopt.
  std::optional<Favourite> favourite(const std::string& orgId, const std::string& userId, const std::string& id) override {
    auto q = db_.query(std::string(kFavouriteSelect) + "WHERE f.org_id = ? AND f.user_id = ? AND f.id = ?");
    q.bind(orgId, userId, id);
    if (!q.step()) return std::nullopt;
    return readFavourite(q);
  }
  // The project, task and phase names and the three flags are derived on read, not stored.
  void insertFavourite(const Favourite& f) override {
    db_.query("INSERT INTO favourites (id, org_id, user_id, project_id, phase_id, task_id, billable, "
              "default_duration_seconds, notes, label, sort_order) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
        .bind(f.id, f.orgId, f.userId, f.projectId, f.phaseId, f.taskId, f.billable,
              f.defaultDurationSeconds, f.notes, f.label, f.sortOrder)
        .run();
  }
  // Matches on id alone, with no org or user condition.
  void setFavouriteLabel(const std::string& id, const std::string& label) override {
    db_.query("UPDATE favourites SET label = ? WHERE id = ?").bind(label, id).run();
  }
  // Matches on id alone; reordering several favourites means one call each.
  void setFavouriteOrder(const std::string& id, std::int64_t sortOrder) override {
    db_.query("UPDATE favourites SET sort_order = ? WHERE id = ?").bind(sortOrder, id).run();
  }
  // Matches on id alone; an unknown id deletes nothing.
  void deleteFavourite(const std::string& id) override {
    db_.query("DELETE FROM favourites WHERE id = ?").bind(id).run();
  }

  // nullopt means the user has never saved preferences in this organisation.
  std::optional<GamePrefs> gamePrefs(const std::string& orgId, const std::string& userId) override {
    auto q = db_.query("SELECT enabled, pet_type, pet_name, visibility FROM game_prefs WHERE org_id = ? AND user_id = ?");
    q.bind(orgId, userId);
    if (!q.step()) return std::nullopt;
    return GamePrefs{q.boolean(0), q.text(1), q.text(2), q.text(3)};
  }
  // An upsert on (org_id, user_id) that replaces all four preference fields.
  void setGamePrefs(const std::string& orgId, const std::string& userId, const GamePrefs& p) override {
    db_.query("INSERT INTO game_prefs (org_id, user_id, enabled, pet_type, pet_name, visibility) VALUES (?,?,?,?,?,?) "
              "ON CONFLICT (org_id, user_id) DO UPDATE SET enabled = excluded.enabled, pet_type = excluded.pet_type, "
              "pet_name = excluded.pet_name, visibility = excluded.visibility")
        .bind(orgId, userId, p.enabled, p.petType, p.petName, p.visibility)
        .run();
  }
  // Oldest effective date first, so the schedule in force on a day is the last one starting on or
  // before it.
  std::vector<TargetSchedule> targetSchedules(const std::string& orgId, const std::string& userId) override {
    auto q = db_.query("SELECT id, org_id, user_id, effective_from, seconds FROM daily_targets "
                       "WHERE org_id = ? AND user_id = ? ORDER BY effective_from");
    q.bind(orgId, userId);
    std::vector<TargetSchedule> out;
    while (q.step())
      out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), secondsFromJson(q.text(4))});
    return out;
  }
  // First removes any other schedule of the same user that starts on the same date under a
  // different id, so each date keeps a single schedule; then upserts by id. Saving B for a date
  // that A already holds deletes A, then inserts B. Updating an existing id may move its effective
  // date.
  void upsertTargetSchedule(const TargetSchedule& s) override {
    db_.query("DELETE FROM daily_targets WHERE org_id = ? AND user_id = ? AND effective_from = ? AND id <> ?")
        .bind(s.orgId, s.userId, s.effectiveFrom, s.id)
        .run();
    db_.query("INSERT INTO daily_targets (id, org_id, user_id, effective_from, seconds) VALUES (?,?,?,?,?) "
              "ON CONFLICT (id) DO UPDATE SET effective_from = excluded.effective_from, seconds = excluded.seconds")
        .bind(s.id, s.orgId, s.userId, s.effectiveFrom, secondsToJson(s.seconds))
        .run();
  }
  void deleteTargetSchedule(const std::string& id) override {
    db_.query("DELETE FROM daily_targets WHERE id = ?").bind(id).run();
  }
  // Only the date and targets are stored; id and userId stay empty in the result.
  std::optional<TargetSchedule> orgDefaultTargets(const std::string& orgId) override {
    auto q = db_.query("SELECT effective_from, seconds FROM org_daily_target_defaults WHERE org_id = ?");
    q.bind(orgId);
    if (!q.step()) return std::nullopt;
    TargetSchedule s;
    s.orgId = orgId;
    s.effectiveFrom = q.text(0);
    s.seconds = secondsFromJson(q.text(1));
    return s;
  }
  // One default per organisation, replaced in full on each call.
  void setOrgDefaultTargets(const TargetSchedule& s) override {
    db_.query("INSERT INTO org_daily_target_defaults (org_id, effective_from, seconds) VALUES (?,?,?) "
              "ON CONFLICT (org_id) DO UPDATE SET effective_from = excluded.effective_from, seconds = excluded.seconds")
        .bind(s.orgId, s.effectiveFrom, secondsToJson(s.seconds))
        .run();
  }
  // Only productive entries count, and spent_date BETWEEN includes both ends. Days without entries
  // are absent from the map. Each value is (total seconds, billable seconds).
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> dailyTotals(
      const std::string& orgId, const std::string& userId, const std::string& from,
      const std::string& to, std::int64_t now) override {
    // A running timer counts with its live elapsed time, up to the one-day
    // limit it would be stopped at.
    auto q = db_.query(
        "SELECT spent_date, SUM(secs), SUM(CASE WHEN billable = 1 THEN secs ELSE 0 END) FROM ("
        "SELECT spent_date, billable, CASE WHEN is_running = 1 AND timer_started_at IS NOT NULL THEN "
        "MIN(?6, MAX(0, (?1 - timer_started_at) / 1000)) ELSE hours_seconds END AS secs FROM time_entries "
        "WHERE org_id = ?2 AND user_id = ?3 AND spent_date BETWEEN ?4 AND ?5 AND productive = 1) "
        "GROUP BY spent_date");
    // Binds fill ?1 to ?6 in order. timer_started_at and now are milliseconds, hence the division
    // by 1000: a timer started 5,400,500 ms ago counts 5400 s, within the range of 0 to
    // kMaxEntrySeconds.
    q.bind(now, orgId, userId, from, to, kMaxEntrySeconds);
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
    while (q.step()) out[q.text(0)] = {q.integer(1), q.integer(2)};
    return out;
  }

 private:
  // Borrowed from the lease held by the caller; the repo must not outlive it.
  Connection& db_;
};

}  // namespace

// A connection count of 0 is raised to 1 so a pool can be formed. Migration runs on one leased
// connection before the store is used, and that lease goes back to the pool when the constructor
// ends.
SqliteStore::SqliteStore(const std::string& path, std::size_t connections,
                         std::chrono::milliseconds writeWait)
    : pool_(path, connections < 1 ? 1 : connections), writeWait_(writeWait) {
  auto lease = pool_.acquire();
  sqlite::migrate(*lease);
}

namespace {
// Transaction control through cached statements: no parsing per request.
// waitedElsewhere, when given, is cleared once the transaction has begun
// (or failed to): the wait for another program is over either way.
void inTransaction(Connection& db, const char* begin, const std::function<void(Repo&)>& fn,
                   std::atomic<bool>* waitedElsewhere = nullptr) {
  // If BEGIN itself fails, no transaction is open, so there is nothing to roll back; the flag is
  // still cleared before the error is passed on.
  try {
    db.query(begin).run();
  } catch (...) {
    if (waitedElsewhere) *waitedElsewhere = false;
    throw;
  }
  // From here the database lock is held, so writers waiting on writeLock_ should no longer treat
  // the database as held by another program.
  if (waitedElsewhere) *waitedElsewhere = false;
  try {
    // The repo exists only for this one transaction, so every call fn makes runs between BEGIN and
    // COMMIT.
    SqliteRepo repo(db);
    fn(repo);
    db.query("COMMIT").run();
  } catch (...) {
    // sqlite3_get_autocommit returns non-zero when no transaction is open, as after an error that
    // SQLite has already rolled back itself. Issuing ROLLBACK then would fail, so it is sent only
    // while a transaction is still active.
    if (!sqlite3_get_autocommit(db.handle())) db.query("ROLLBACK").run();
    throw;
  }
}
}  // namespace

// Writers in this process queue on writeLock_ until the deadline. The lock is tried in 20 ms
// slices so a waiter notices heldElsewhere_ and fails at once with StoreBusy, instead of waiting
// out the full time behind a holder that is itself stuck.
void SqliteStore::write(const std::function<void(Repo&)>& fn) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + writeWait_;
  std::unique_lock guard(writeLock_, std::defer_lock);
  while (!guard.try_lock_for(std::chrono::milliseconds(20)))
    if (heldElsewhere_ || Clock::now() >= deadline) throw StoreBusy("the database is held by another writer");
  // Leased after the lock, so at most one connection from this store is writing at a time.
  auto lease = pool_.acquire();
  // SQLite's own wait for another program gets what is left of the deadline,
  // and the connection goes back to the pool with the usual wait.
  struct BusyWaitReset {
    Connection& db;
    std::atomic<bool>& heldElsewhere;
    ~BusyWaitReset() {
      db.setBusyWait(sqlite::kDefaultBusyTimeout);
      heldElsewhere = false;
    }
  } reset{*lease, heldElsewhere_};
  // The rest of the deadline is rounded up, so 0.4 ms left becomes 1 ms, not zero. heldElsewhere_
  // is passed so the busy handler can raise it while SQLite waits.
  lease->setBusyWait(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), &heldElsewhere_);
  // BEGIN IMMEDIATE takes the write lock at the start, so any wait for another program happens
  // here, within the deadline, not midway through fn.
  inTransaction(*lease, "BEGIN IMMEDIATE", fn, &heldElsewhere_);
}

// Reads skip writeLock_ entirely. A plain BEGIN is deferred: it takes no lock until fn's first
// statement runs.
void SqliteStore::read(const std::function<void(Repo&)>& fn) {
  auto lease = pool_.acquire();
  inTransaction(*lease, "BEGIN", fn);
}

}  // namespace velmora
