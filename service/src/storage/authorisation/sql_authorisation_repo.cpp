/*
 * Stores customer authorisation in SQL: pools, requests with their lines and approvers, decision
 * links and commercial events. Reads use fixed column lists whose order matches the index-based
 * read helpers. Requests are read in two steps: request() or clientRequests() load the request
 * rows, then attachParts adds every line and approver with two more queries, whether for one
 * request or all of a client's. Status changes go through transition, which updates only from the
 * listed statuses and reports whether a row matched. openRequestFigures and lastEventAt each fold
 * one grouped query into a per-client map.
 */
#include "storage/authorisation/sql_authorisation_repo.h"

#include <unordered_map>

#include "storage/rows.h"

namespace velmora {

using sql::Statement;

namespace {

// The order here must match readPool's indexes and the binds in insertPool.
const char* const kPoolColumns =
    "id, org_id, client_id, project_id, scope_id, topology, currency, current_limit_minor, created_at, updated_at";

// Reads by position, so it suits any SELECT that lists kPoolColumns first, with or without a table
// alias.
AuthorisationPool readPool(const Statement& q) {
  AuthorisationPool p;
  p.id = q.text(0); p.orgId = q.text(1); p.clientId = q.text(2); p.projectId = q.text(3); p.scopeId = q.text(4);
  p.topology = q.text(5); p.currency = q.text(6); p.currentLimitMinor = q.integer(7);
  p.createdAt = q.integer(8); p.updatedAt = q.integer(9);
  return p;
}

// Qualified with the alias r, so every query using this list must name authorisation_requests as
// r.
const char* const kRequestColumns =
    "r.id, r.org_id, r.client_id, r.project_id, r.status, r.revision_number, r.supersedes_request_id, r.reason, "
    "r.message, r.purchase_order_reference, r.evidence_urls, r.expires_at, r.created_by, r.created_at, r.sent_at, "
    "r.viewed_at, r.decided_at, r.decision_reason, r.send_key";

AuthorisationRequest readRequest(const Statement& q) {
  AuthorisationRequest r;
  r.id = q.text(0); r.orgId = q.text(1); r.clientId = q.text(2); r.projectId = q.text(3); r.status = q.text(4);
  r.revisionNumber = q.integer(5); r.supersedesRequestId = q.optText(6); r.reason = q.text(7);
  // evidence_urls is held as JSON text, written by rows::toJson in insertRequest and split back
  // into a list here.
  r.message = q.optText(8); r.purchaseOrderReference = q.optText(9); r.evidenceUrls = rows::stringList(q.text(10));
  r.expiresAt = q.optInt(11); r.createdBy = q.text(12); r.createdAt = q.integer(13); r.sentAt = q.optInt(14);
  r.viewedAt = q.optInt(15); r.decidedAt = q.optInt(16); r.decisionReason = q.optText(17); r.sendKey = q.optText(18);
  return r;
}

// Qualified with l; it is used only in attachParts, where the lines are joined to their requests.
const char* const kLineColumns =
    "l.id, l.request_id, l.pool_id, l.scope_id, l.currency, l.current_limit_minor, l.fees_used_minor, "
    "l.requested_increase_minor, l.proposed_limit_minor, l.forecast_minor, l.position";

AuthorisationLine readLine(const Statement& q) {
  AuthorisationLine l;
  l.id = q.text(0); l.requestId = q.text(1); l.poolId = q.text(2); l.scopeId = q.text(3); l.currency = q.text(4);
  l.currentLimitMinor = q.integer(5); l.feesUsedMinor = q.integer(6); l.requestedIncreaseMinor = q.integer(7);
  l.proposedLimitMinor = q.integer(8); l.forecastMinor = q.optInt(9); l.position = q.integer(10);
  return l;
}

const char* const kApproverColumns = "a.id, a.request_id, a.contact_id, a.name, a.email";

AuthorisationApprover readApprover(const Statement& q) {
  // Fields in declaration order: id, request id, contact id, name, optional email. The stored
  // position is not read; the ORDER BY in attachParts gives the order.
  return {q.text(0), q.text(1), q.text(2), q.text(3), q.optText(4)};
}

const char* const kLinkColumns = "id, org_id, request_id, approver_contact_id, token_sha256, created_at, state, closed_at";

DecisionLink readLink(const Statement& q) {
  // closed_at is the only optional column; a link that is still active has none.
  return {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.integer(5), q.text(6), q.optInt(7)};
}

}  // namespace

// Binds in kPoolColumns order, so the ten placeholders line up with that list.
void SqlAuthorisationRepo::insertPool(const AuthorisationPool& p) {
  db_.query(std::string("INSERT INTO authorisation_pools (") + kPoolColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?)")
      .bind(p.id, p.orgId, p.clientId, p.projectId, p.scopeId, p.topology, p.currency, p.currentLimitMinor,
            p.createdAt, p.updatedAt)
      .run();
}

// Ordered by creation, with id breaking ties, so repeated reads give the same order.
std::vector<AuthorisationPool> SqlAuthorisationRepo::projectPools(const std::string& orgId,
                                                                  const std::string& projectId) {
  // Returns an empty vector when the project has no pools.
  auto q = db_.query(std::string("SELECT ") + kPoolColumns +
                     " FROM authorisation_pools WHERE org_id = ? AND project_id = ? ORDER BY created_at, id");
  q.bind(orgId, projectId);
  std::vector<AuthorisationPool> out;
  while (q.step()) out.push_back(readPool(q));
  return out;
}

std::vector<AuthorisationPool> SqlAuthorisationRepo::clientPools(const std::string& orgId,
                                                                 const std::string& clientId) {
  // By the project's client now: a project moved to another client takes
  // its pools along.
  auto q = db_.query(std::string("SELECT ") + rows::prefixed("a.", kPoolColumns) +
                     " FROM authorisation_pools a JOIN projects p ON p.id = a.project_id "
                     "WHERE a.org_id = ? AND p.client_id = ? ORDER BY a.project_id, a.created_at, a.id");
  q.bind(orgId, clientId);
  std::vector<AuthorisationPool> out;
  while (q.step()) out.push_back(readPool(q));
  return out;
}

std::optional<AuthorisationPool> SqlAuthorisationRepo::pool(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kPoolColumns + " FROM authorisation_pools WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readPool(q);
}

// Matches on id alone and changes only currency and updated_at; the limit is left untouched.
void SqlAuthorisationRepo::setPoolCurrency(const std::string& id, const std::string& currency, Millis now) {
  db_.query("UPDATE authorisation_pools SET currency = ?, updated_at = ? WHERE id = ?").bind(currency, now, id).run();
}

void SqlAuthorisationRepo::raisePoolLimit(const std::string& id, std::int64_t increaseMinor, Millis now) {
  // Added in the database, so an increase never overwrites another one.
  db_.query("UPDATE authorisation_pools SET current_limit_minor = current_limit_minor + ?, updated_at = ? WHERE id = ?")
      .bind(increaseMinor, now, id)
      .run();
}

// Writes the request row, then one row per line and one per approver. Lines keep the position they
// carry; approvers are numbered 0, 1, 2 in vector order, so they read back in that order.
void SqlAuthorisationRepo::insertRequest(const AuthorisationRequest& r) {
  db_.query("INSERT INTO authorisation_requests (id, org_id, client_id, project_id, status, revision_number, "
            "supersedes_request_id, reason, message, purchase_order_reference, evidence_urls, expires_at, created_by, "
            "created_at, sent_at, viewed_at, decided_at, decision_reason, send_key) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(r.id, r.orgId, r.clientId, r.projectId, r.status, r.revisionNumber, r.supersedesRequestId, r.reason,
            r.message, r.purchaseOrderReference, rows::toJson(r.evidenceUrls), r.expiresAt, r.createdBy, r.createdAt,
            r.sentAt, r.viewedAt, r.decidedAt, r.decisionReason, r.sendKey)
      .run();
  for (const auto& l : r.lines)
    db_.query("INSERT INTO authorisation_request_lines (id, request_id, pool_id, scope_id, currency, "
              "current_limit_minor, fees_used_minor, requested_increase_minor, proposed_limit_minor, forecast_minor, "
              "position) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
        .bind(l.id, r.id, l.poolId, l.scopeId, l.currency, l.currentLimitMinor, l.feesUsedMinor,
              l.requestedIncreaseMinor, l.proposedLimitMinor, l.forecastMinor, l.position)
        .run();
  // Approver positions start at 0 for each request.
  std::int64_t position = 0;
  for (const auto& a : r.approvers)
    db_.query("INSERT INTO authorisation_request_approvers (id, request_id, contact_id, name, email, position) "
              "VALUES (?,?,?,?,?,?)")
        .bind(a.id, r.id, a.contactId, a.name, a.email, position++)
        .run();
}

// Maps each id to its element so that query rows can be routed to their request; the vector must
// not grow while the pointers are in use. With several requests, all are assumed to share the
// first one's org and client, as clientRequests supplies.
void SqlAuthorisationRepo::attachParts(std::vector<AuthorisationRequest>& requests) {
  if (requests.empty()) return;
  std::unordered_map<std::string, AuthorisationRequest*> byId;
  for (auto& r : requests) byId[r.id] = &r;
  const auto& first = requests.front();
  // One request, or every request of its client: two reads either way.
  const bool one = requests.size() == 1;
  const std::string where = one ? " WHERE r.id = ?" : " WHERE r.org_id = ? AND r.client_id = ?";
  {
    // The block ends the line statement before the approver statement is prepared.
    auto q = db_.query(std::string("SELECT ") + kLineColumns +
                       " FROM authorisation_request_lines l JOIN authorisation_requests r ON r.id = l.request_id" +
                       where + " ORDER BY l.request_id, l.position");
    // Binds the same values as the WHERE chosen above: one id, or an org and client.
    if (one) q.bind(first.id);
    else q.bind(first.orgId, first.clientId);
    while (q.step()) {
      auto l = readLine(q);
      if (const auto it = byId.find(l.requestId); it != byId.end()) it->second->lines.push_back(std::move(l));
    }
  }
  // Same filter and binds as the line query, ordered by approver position.
  auto q = db_.query(std::string("SELECT ") + kApproverColumns +
                     " FROM authorisation_request_approvers a JOIN authorisation_requests r ON r.id = a.request_id" +
                     where + " ORDER BY a.request_id, a.position");
  if (one) q.bind(first.id);
  else q.bind(first.orgId, first.clientId);
  while (q.step()) {
    auto a = readApprover(q);
    if (const auto it = byId.find(a.requestId); it != byId.end()) it->second->approvers.push_back(std::move(a));
  }
}

std::optional<AuthorisationRequest> SqlAuthorisationRepo::request(const std::string& orgId, const std::string& id) {
  // Held in a vector so that attachParts can serve a single request too.
  std::vector<AuthorisationRequest> found;
  {
    auto q = db_.query(std::string("SELECT ") + kRequestColumns +
                       " FROM authorisation_requests r WHERE r.org_id = ? AND r.id = ?");
    q.bind(orgId, id);
    if (q.step()) found.push_back(readRequest(q));
  }
  // An unknown id, or one from another organisation, gives nullopt without reading any lines.
  if (found.empty()) return std::nullopt;
  attachParts(found);
  return std::move(found.front());
}

std::vector<AuthorisationRequest> SqlAuthorisationRepo::clientRequests(const std::string& orgId,
                                                                       const std::string& clientId) {
  std::vector<AuthorisationRequest> out;
  {
    // Newest first; requests created at the same moment put the higher revision first, then order
    // by id.
    auto q = db_.query(std::string("SELECT ") + kRequestColumns +
                       " FROM authorisation_requests r WHERE r.org_id = ? AND r.client_id = ? "
                       "ORDER BY r.created_at DESC, r.revision_number DESC, r.id");
    q.bind(orgId, clientId);
    while (q.step()) out.push_back(readRequest(q));
  }
  // With no requests, attachParts returns at once without querying.
  attachParts(out);
  return out;
}

bool SqlAuthorisationRepo::transition(const RequestTransition& t) {
  // A null stamp binds to COALESCE's first argument, so the stored value stays; only the given
  // stamps are overwritten.
  std::string sql =
      "UPDATE authorisation_requests SET status = ?, sent_at = COALESCE(?, sent_at), viewed_at = COALESCE(?, "
      "viewed_at), decided_at = COALESCE(?, decided_at), decision_reason = COALESCE(?, decision_reason), "
      "send_key = COALESCE(?, send_key) WHERE id = ? AND status IN (";
  // One placeholder per allowed status; for example, from {"draft","sent"} gives IN (?,?).
  for (std::size_t i = 0; i < t.from.size(); ++i) sql += i ? ",?" : "?";
  // RETURNING yields a row only when the update matched, which is how step() reports whether
  // anything changed.
  sql += ") RETURNING id";
  auto q = db_.query(sql);
  q.bind(t.to, t.sentAt, t.viewedAt, t.decidedAt, t.decisionReason, t.sendKey, t.requestId);
  // The seven values bound above take positions 1 to 7, so the from statuses start at 8.
  int index = 8;
  for (const auto& s : t.from) q.bindAt(index++, s);
  const bool changed = q.step();
  if (changed) q.run();  // let the statement finish before it is reset
  return changed;
}

void SqlAuthorisationRepo::insertLink(const DecisionLink& l) {
  db_.query(std::string("INSERT INTO authorisation_links (") + kLinkColumns + ") VALUES (?,?,?,?,?,?,?,?)")
      .bind(l.id, l.orgId, l.requestId, l.approverContactId, l.tokenSha256, l.createdAt, l.state, l.closedAt)
      .run();
}

// Looks up by the stored hash, not by org, and returns the first match.
std::optional<DecisionLink> SqlAuthorisationRepo::linkByTokenHash(const std::string& tokenSha256) {
  auto q = db_.query(std::string("SELECT ") + kLinkColumns + " FROM authorisation_links WHERE token_sha256 = ?");
  q.bind(tokenSha256);
  if (!q.step()) return std::nullopt;
  return readLink(q);
}

// Links already closed keep their earlier state and closed_at.
void SqlAuthorisationRepo::closeLinks(const std::string& requestId, const std::string& state, Millis at) {
  db_.query("UPDATE authorisation_links SET state = ?, closed_at = ? WHERE request_id = ? AND state = 'active'")
      .bind(state, at, requestId)
      .run();
}

// Overwrites state and closed_at whatever the link's current state is.
void SqlAuthorisationRepo::closeLink(const std::string& linkId, const std::string& state, Millis at) {
  db_.query("UPDATE authorisation_links SET state = ?, closed_at = ? WHERE id = ?").bind(state, at, linkId).run();
}

void SqlAuthorisationRepo::insertEvent(const CommercialEvent& e) {
  db_.query("INSERT INTO commercial_events (id, org_id, client_id, project_id, request_id, event_type, summary, "
            "actor_name, occurred_at) VALUES (?,?,?,?,?,?,?,?,?)")
      .bind(e.id, e.orgId, e.clientId, e.projectId, e.requestId, e.eventType, e.summary, e.actorName, e.occurredAt)
      .run();
}

std::vector<CommercialEvent> SqlAuthorisationRepo::clientEvents(const std::string& orgId, const std::string& clientId,
                                                                std::size_t limit) {
  // Newest first, with id as the tie-break, cut to limit rows.
  auto q = db_.query("SELECT id, org_id, client_id, project_id, request_id, event_type, summary, actor_name, "
                     "occurred_at FROM commercial_events WHERE org_id = ? AND client_id = ? "
                     "ORDER BY occurred_at DESC, id LIMIT ?");
  // The limit is converted to a signed 64-bit value for binding.
  q.bind(orgId, clientId, static_cast<std::int64_t>(limit));
  std::vector<CommercialEvent> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.text(2), q.optText(3), q.optText(4), q.text(5), q.text(6), q.optText(7),
                   q.integer(8)});
  return out;
}

std::map<std::string, ClientRequestFigures> SqlAuthorisationRepo::openRequestFigures(const std::string& orgId,
                                                                                     Millis now) {
  // ?1 the default expiry after sending, ?2 now, ?3 the end of the "soon"
  // window. A request past its expiry is not open, whatever it stored.
  auto q = db_.query(
      "SELECT client_id, status, COUNT(*), MIN(created_at), "
      "COUNT(CASE WHEN COALESCE(expires_at, sent_at + ?1) <= ?3 THEN 1 END) FROM authorisation_requests "
      "WHERE org_id = ?4 AND (status = 'changes_requested' OR (status IN ('draft','sent','viewed') AND "
      "(COALESCE(expires_at, sent_at + ?1) IS NULL OR COALESCE(expires_at, sent_at + ?1) > ?2))) "
      "GROUP BY client_id, status");
  // Bound in the order ?1 to ?4, matching the numbered placeholders, which are reused within the
  // query.
  q.bind(kDefaultExpiry, now, now + kExpirySoon, orgId);
  std::map<std::string, ClientRequestFigures> out;
  // Each client yields up to four rows, one per open status, which are folded into one entry here.
  while (q.step()) {
    auto& f = out[q.text(0)];
    const std::string status = q.text(1);
    const auto count = q.integer(2);
    const auto oldest = q.integer(3);
    // Keeps the earliest createdAt across the client's status rows.
    if (!f.oldestOpenAt || oldest < *f.oldestOpenAt) f.oldestOpenAt = oldest;
    // For example, 2 drafts plus 3 sent requests, 1 of them expiring soon, give attentionCount 3
    // and sentCount 3. The expiring column is ignored for other statuses.
    if (status == "sent" || status == "viewed") {
      f.sentCount += count;
      f.attentionCount += q.integer(4);
    } else {
      f.attentionCount += count;  // drafts to send and changes to answer
    }
  }
  return out;
}

// Clients with no events are absent from the map.
std::map<std::string, Millis> SqlAuthorisationRepo::lastEventAt(const std::string& orgId) {
  auto q = db_.query("SELECT client_id, MAX(occurred_at) FROM commercial_events WHERE org_id = ? GROUP BY client_id");
  q.bind(orgId);
  std::map<std::string, Millis> out;
  while (q.step()) out[q.text(0)] = q.integer(1);
  return out;
}

}  // namespace velmora
