/*
 * SQL implementations of the people and session repositories over a borrowed connection. People
 * queries reuse the column lists and row readers from rows, so in joined rows the user fills
 * columns 0–5 and the membership 6–10, and user reads filter out archived users. The session side
 * stores sign-in attempts, authorisation codes, sessions and tokens by hash. callerForAccessToken
 * resolves a bearer token to its person, membership and organisation in one join. Revoking marks
 * sessions and deletes their access tokens.
 */
#include "storage/people/sql_people_repo.h"

#include <regex>

#include "storage/rows.h"

namespace velmora {

using namespace rows;
using sql::Statement;

// Archive state is not written here; the six columns follow the order of kUserColumns.
void SqlPeopleRepo::insertUser(const User& u) {
  db_.query("INSERT INTO users (id, email, name, timezone, weekly_capacity_seconds, "
            "is_platform_admin) VALUES (?,?,?,?,?,?)")
      .bind(u.id, u.email, u.name, u.timezone, u.weeklyCapacitySeconds, u.isPlatformAdmin)
      .run();
}

// An archived user reads as absent, the same as an unknown id.
std::optional<User> SqlPeopleRepo::user(const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ? AND archived_at IS NULL");
  q.bind(id);
  if (!q.step()) return std::nullopt;
  return readUser(q);
}

std::optional<User> SqlPeopleRepo::userByEmail(const std::string& email) {
  // The unique index is on lower(email), so this is an index lookup.
  auto q = db_.query(std::string("SELECT ") + kUserColumns +
                     " FROM users WHERE lower(email) = lower(?) AND archived_at IS NULL");
  q.bind(email);
  if (!q.step()) return std::nullopt;
  return readUser(q);
}

// Email and archive time are not written; an unknown id updates no row and raises nothing here.
void SqlPeopleRepo::updateUser(const User& u) {
  db_.query("UPDATE users SET name = ?, timezone = ?, weekly_capacity_seconds = ?, is_platform_admin = ? "
            "WHERE id = ?")
      .bind(u.name, u.timezone, u.weeklyCapacitySeconds, u.isPlatformAdmin, u.id)
      .run();
}

// Bind order follows kMembershipColumns; contractor terms are written separately by
// setMemberTerms.
void SqlPeopleRepo::insertMembership(const Membership& m) {
  db_.query(std::string("INSERT INTO memberships (") + kMembershipColumns + ") VALUES (?,?,?,?,?)")
      .bind(m.orgId, m.userId, m.role, m.accessToAllFutureProjects, m.status)
      .run();
}

// Changes role, access flag and status of the (org, user) pair and leaves contractor terms alone.
void SqlPeopleRepo::updateMembership(const Membership& m) {
  db_.query("UPDATE memberships SET role = ?, has_access_to_all_future_projects = ?, status = ? "
            "WHERE org_id = ? AND user_id = ?")
      .bind(m.role, m.accessToAllFutureProjects, m.status, m.orgId, m.userId)
      .run();
}

// Touches only the contractor flag and rate, so a role edit and a terms edit do not overwrite each
// other's columns.
void SqlPeopleRepo::setMemberTerms(const std::string& orgId, const std::string& userId, const MemberTerms& t) {
  db_.query("UPDATE memberships SET is_contractor = ?, default_billable_rate_minor = ? "
            "WHERE org_id = ? AND user_id = ?")
      .bind(t.isContractor, t.defaultBillableRateMinor, orgId, userId)
      .run();
}

// Archived users are excluded, so an archived admin does not count toward keeping one; COUNT
// always yields a row, so the 0 is only a fallback.
std::int64_t SqlPeopleRepo::activeAdminCount(const std::string& orgId) {
  auto q = db_.query("SELECT COUNT(*) FROM memberships m JOIN users u ON u.id = m.user_id "
                     "WHERE m.org_id = ? AND m.role = 'admin' AND m.status = 'active' AND u.archived_at IS NULL");
  q.bind(orgId);
  return q.step() ? q.integer(0) : 0;
}

std::vector<Member> SqlPeopleRepo::members(const std::string& orgId, const std::string& status, const OptString& userId) {
  std::string sql = "SELECT " + prefixed("u.", kUserColumns) + ", " + prefixed("m.", kMembershipColumns) +
                    ", m.is_contractor, m.default_billable_rate_minor FROM users u JOIN memberships m ON "
                    "m.user_id = u.id WHERE m.org_id = ? AND u.archived_at IS NULL";
  // Placeholder 1 is always orgId, and the optional filters take the next numbers in the order
  // they were appended. With status all and a userId, the id goes to 2; with active and a userId,
  // status is 2 and the id is 3.
  int next = 2;
  if (status != "all") sql += " AND m.status = ?";
  if (userId) sql += " AND u.id = ?";
  sql += " ORDER BY u.name, u.email";
  auto q = db_.query(sql);
  q.bind(orgId);
  if (status != "all") q.bindAt(next++, status);
  if (userId) q.bindAt(next++, *userId);
  std::vector<Member> out;
  while (q.step()) out.push_back({readUser(q), readMembership(q, 6), MemberTerms{q.boolean(11), q.optInt(12)}});
  return out;
}

// Sorted by lowered email so letter case does not change the order.
std::vector<User> SqlPeopleRepo::platformAdmins() {
  auto q = db_.query(std::string("SELECT ") + kUserColumns +
                     " FROM users WHERE is_platform_admin = 1 AND archived_at IS NULL ORDER BY lower(email)");
  std::vector<User> out;
  while (q.step()) out.push_back(readUser(q));
  return out;
}

void SqlPeopleRepo::setPlatformAdmin(const std::string& userId, bool on) {
  db_.query("UPDATE users SET is_platform_admin = ? WHERE id = ?").bind(on, userId).run();
}

// Returns the membership whatever its status and whether or not the user is archived.
std::optional<Membership> SqlPeopleRepo::membership(const std::string& orgId, const std::string& userId) {
  auto q = db_.query(std::string("SELECT ") + kMembershipColumns +
                     " FROM memberships WHERE org_id = ? AND user_id = ?");
  q.bind(orgId, userId);
  if (!q.step()) return std::nullopt;
  return readMembership(q);
}

// Only active memberships in organisations that are not archived count; with several, the lowest
// org_id wins, so the choice is stable between calls.
std::optional<Membership> SqlPeopleRepo::primaryMembership(const std::string& userId) {
  auto q = db_.query(std::string("SELECT ") + kMembershipColumns +
                     " FROM memberships m WHERE user_id = ? AND status = 'active' AND EXISTS "
                     "(SELECT 1 FROM orgs o WHERE o.id = m.org_id AND o.archived_at IS NULL) "
                     "ORDER BY org_id LIMIT 1");
  q.bind(userId);
  if (!q.step()) return std::nullopt;
  return readMembership(q);
}

// One entry per active membership, so a person active in two organisations appears twice; archived
// organisations are not filtered out.
std::vector<Person> SqlPeopleRepo::people() {
  auto q = db_.query("SELECT " + prefixed("u.", kUserColumns) + ", " + prefixed("m.", kMembershipColumns) +
                     " FROM users u JOIN memberships m ON m.user_id = u.id WHERE m.status = 'active' AND "
                     "u.archived_at IS NULL ORDER BY u.name, u.email");
  std::vector<Person> out;
  while (q.step()) out.push_back({readUser(q), readMembership(q, 6)});
  return out;
}

// No join with users, so the ids of archived users are included; results are ordered by id.
std::vector<std::string> SqlPeopleRepo::activeMemberIds(const std::string& orgId) {
  auto q = db_.query("SELECT user_id FROM memberships WHERE org_id = ? AND status = 'active' ORDER BY user_id");
  q.bind(orgId);
  std::vector<std::string> out;
  while (q.step()) out.push_back(q.text(0));
  return out;
}

namespace {
// Twelve columns; the indexes in readSession and the twelve placeholders in insertSession follow
// this order.
const char* const kSessionColumns =
    "id, user_id, org_id, kind, installation_id, device_name, user_agent, created_at, last_used_at, "
    "expires_at, revoked_at, client";

// Nullable columns are read through optText and optInt, so NULL becomes an empty optional.
AuthSession readSession(const Statement& q) {
  AuthSession s;
  s.id = q.text(0); s.userId = q.text(1); s.orgId = q.text(2); s.kind = q.text(3);
  s.installationId = q.optText(4); s.deviceName = q.optText(5); s.userAgent = q.optText(6);
  s.createdAt = q.integer(7); s.lastUsedAt = q.integer(8); s.expiresAt = q.integer(9);
  s.revokedAt = q.optInt(10); s.client = q.optText(11);
  return s;
}
}  // namespace

void SqlSessionRepo::insertSignInAttempt(const SignInAttempt& a) {
  db_.query("INSERT INTO signin_attempts (token_hash, client, challenge, region, expires_at) VALUES (?,?,?,?,?)")
      .bind(a.tokenHash, a.client, a.challenge, a.region, a.expiresAt)
      .run();
}

std::optional<SignInAttempt> SqlSessionRepo::takeSignInAttempt(const std::string& tokenHash) {
  // DELETE ... RETURNING: of two requests racing with one page, only the one
  // whose delete removed the row gets it.
  auto q = db_.query("DELETE FROM signin_attempts WHERE token_hash = ? "
                     "RETURNING token_hash, client, challenge, region, expires_at");
  q.bind(tokenHash);
  std::optional<SignInAttempt> out;
  // The challenge is the only nullable column; an unknown or already taken hash leaves out empty.
  if (q.step()) out = SignInAttempt{q.text(0), q.text(1), q.optText(2), q.text(3), q.integer(4)};
  q.run();
  return out;
}

void SqlSessionRepo::insertAuthCode(const AuthCode& c) {
  db_.query("INSERT INTO auth_codes (code_hash, user_id, org_id, challenge, expires_at, client) VALUES (?,?,?,?,?,?)")
      .bind(c.codeHash, c.userId, c.orgId, c.challenge, c.expiresAt, c.client)
      .run();
}

std::optional<AuthCode> SqlSessionRepo::authCode(const std::string& codeHash) {
  // Rows stored without a client read as desktop.
  auto q = db_.query("SELECT code_hash, user_id, org_id, challenge, expires_at, used_at, session_id, "
                     "COALESCE(client, 'desktop') FROM auth_codes WHERE code_hash = ?");
  q.bind(codeHash);
  if (!q.step()) return std::nullopt;
  return AuthCode{q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4), q.optInt(5), q.optText(6), q.text(7)};
}

// The code row is kept, so authCode still finds it along with used_at and the session it produced.
void SqlSessionRepo::markAuthCodeUsed(const std::string& codeHash, std::int64_t at, const std::string& sessionId) {
  db_.query("UPDATE auth_codes SET used_at = ?, session_id = ? WHERE code_hash = ?")
      .bind(at, sessionId, codeHash)
      .run();
}

void SqlSessionRepo::insertSession(const AuthSession& s) {
  db_.query(std::string("INSERT INTO sessions (") + kSessionColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(s.id, s.userId, s.orgId, s.kind, s.installationId, s.deviceName, s.userAgent, s.createdAt,
            s.lastUsedAt, s.expiresAt, s.revokedAt, s.client)
      .run();
}

// Returns revoked and expired sessions too; the caller decides whether the row is still usable.
std::optional<AuthSession> SqlSessionRepo::session(const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id = ?");
  q.bind(id);
  if (!q.step()) return std::nullopt;
  return readSession(q);
}

// A session expiring exactly at now already counts as inactive; the most recently used come first.
std::vector<AuthSession> SqlSessionRepo::activeSessions(const std::string& userId, std::int64_t now) {
  auto q = db_.query(std::string("SELECT ") + kSessionColumns +
                     " FROM sessions WHERE user_id = ? AND revoked_at IS NULL AND expires_at > ? "
                     "ORDER BY last_used_at DESC");
  q.bind(userId, now);
  std::vector<AuthSession> out;
  while (q.step()) out.push_back(readSession(q));
  return out;
}

// The revoked_at IS NULL guard keeps the first revocation time if called twice. The session's
// access tokens are deleted as well, so none outlives it in the table.
void SqlSessionRepo::revokeSession(const std::string& id, std::int64_t at) {
  db_.query("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL").bind(at, id).run();
  db_.query("DELETE FROM access_tokens WHERE session_id = ?").bind(id).run();
}

// Tokens go first because the subquery picks sessions not yet revoked; running the UPDATE before
// it would leave the subquery empty and the tokens in place.
void SqlSessionRepo::revokeMemberSessions(const std::string& orgId, const std::string& userId, std::int64_t at) {
  db_.query("DELETE FROM access_tokens WHERE session_id IN "
            "(SELECT id FROM sessions WHERE org_id = ? AND user_id = ? AND revoked_at IS NULL)")
      .bind(orgId, userId)
      .run();
  db_.query("UPDATE sessions SET revoked_at = ? WHERE org_id = ? AND user_id = ? AND revoked_at IS NULL")
      .bind(at, orgId, userId)
      .run();
}

void SqlSessionRepo::touchSession(const std::string& id, std::int64_t at) {
  db_.query("UPDATE sessions SET last_used_at = ? WHERE id = ?").bind(at, id).run();
}

void SqlSessionRepo::insertRefreshToken(const RefreshToken& t) {
  db_.query("INSERT INTO refresh_tokens (token_hash, session_id, created_at, rotated_at) VALUES (?,?,?,?)")
      .bind(t.tokenHash, t.sessionId, t.createdAt, t.rotatedAt)
      .run();
}

// rotated_at stays empty until markRefreshRotated records it, and no method in this file deletes
// the row.
std::optional<RefreshToken> SqlSessionRepo::refreshToken(const std::string& tokenHash) {
  auto q = db_.query("SELECT token_hash, session_id, created_at, rotated_at FROM refresh_tokens WHERE token_hash = ?");
  q.bind(tokenHash);
  if (!q.step()) return std::nullopt;
  return RefreshToken{q.text(0), q.text(1), q.integer(2), q.optInt(3)};
}

void SqlSessionRepo::markRefreshRotated(const std::string& tokenHash, std::int64_t at) {
  db_.query("UPDATE refresh_tokens SET rotated_at = ? WHERE token_hash = ?").bind(at, tokenHash).run();
}

void SqlSessionRepo::insertAccessToken(const std::string& tokenHash, const std::string& sessionId,
                                       std::int64_t expiresAt) {
  db_.query("INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES (?,?,?)")
      .bind(tokenHash, sessionId, expiresAt)
      .run();
}

std::optional<Caller> SqlSessionRepo::callerForAccessToken(const std::string& tokenHash, std::int64_t now) {
  // Every request authenticates: the statement text is built once, and the
  // organisation's large fields are left out.
  static const std::string kSql =
      std::string("SELECT s.id, CASE WHEN a.expires_at < s.expires_at THEN a.expires_at ELSE s.expires_at END, "
                  "u.id, u.email, u.name, u.timezone, u.weekly_capacity_seconds, "
                  "u.is_platform_admin, ") +
      prefixed("m.", kMembershipColumns) + ", " +
      std::regex_replace(prefixed("o.", kOrgColumns), std::regex("o\\.(active_currencies|proposal)\\b"), "''") +
      " FROM access_tokens a JOIN sessions s ON s.id = a.session_id JOIN users u ON u.id = s.user_id "
      "JOIN memberships m ON m.org_id = s.org_id AND m.user_id = s.user_id "
      "JOIN orgs o ON o.id = s.org_id WHERE a.token_hash = ?1 AND a.expires_at > ?2 "
      "AND s.revoked_at IS NULL AND s.expires_at > ?2 AND m.status = 'active' "
      "AND u.archived_at IS NULL AND o.archived_at IS NULL";
  auto q = db_.query(kSql);
  q.bind(tokenHash, now);
  if (!q.step()) return std::nullopt;
  Caller c;
  c.sessionId = q.text(0);
  // The earlier of the token's and the session's expiry: a token expiring at 5000 on a session
  // expiring at 4000 reports 4000.
  c.accessExpiresAt = q.integer(1);
  // Offsets: session 0, expiry 1, user 2–7, membership 8–12, organisation from 13 on.
  c.user = readUser(q, 2);
  c.membership = readMembership(q, 8);
  c.org = readOrg(q, 13);
  return c;
}

// Access tokens and sign-in attempts go once expires_at <= now; codes are kept 86400000 ms, one
// day, longer.
void SqlSessionRepo::deleteExpired(std::int64_t now) {
  db_.query("DELETE FROM access_tokens WHERE expires_at <= ?").bind(now).run();
  db_.query("DELETE FROM signin_attempts WHERE expires_at <= ?").bind(now).run();
  // Used codes stay a day so a replay can still be recognised and refused.
  db_.query("DELETE FROM auth_codes WHERE expires_at <= ?").bind(now - 86400000).run();
}

}  // namespace velmora
