/*
 * Builds the JSON members that show customer authorisation: pools valued by the fees their time
 * entries have used, requests with their lines, and commercial events. projectPoolViews reads a
 * project's pools and rates its time entries against the commercial book, and poolJson renders the
 * result. addAuthorisationMembers gathers these for one client's dashboard. AuthorisationSummary
 * loads figures for a whole organisation once, so each portfolio row can then be filled by looking
 * up its client.
 */
#include "api/authorisation_json.h"

#include <algorithm>
#include <set>

#include "api/commercial_report.h"
#include "api/serialize.h"

namespace velmora::api {

namespace {

// The count passed to clientEvents for a dashboard's commercial activity list.
constexpr std::size_t kActivityShown = 50;

}  // namespace

std::vector<PoolView> projectPoolViews(Tx& tx, const Project& project, const std::string& timezone, Millis now) {
  std::vector<PoolView> out;
  auto pools = tx.authorisation().projectPools(project.orgId, project.id);
  // Returning early skips the commercial view, entry and assignment reads for projects without
  // pools.
  if (pools.empty()) return out;
  const auto view = loadCommercialView(tx, project, timezone);
  EntryFilter filter;
  filter.orgId = project.orgId;
  filter.projectId = project.id;
  const auto entries = tx.time().entries(filter);
  const auto assignments = tx.work().taskAssignments(project.orgId, project.id);
  std::map<std::string, Task> tasks;
  for (auto& t : tx.work().tasks(project.orgId, "all")) tasks.emplace(t.id, std::move(t));
  std::map<std::string, UserAssignment> allocated;
  for (auto& u : tx.work().userAssignments(project.orgId, project.id))
    if (u.isActive) allocated[u.userId] = u;
  // Built once per project and shared by every pool's fee calculation below.
  const RatingContext rating{assignments, tasks, allocated};
  for (auto& p : pools) {
    PoolView v;
    // A pool whose scope is not in the book keeps an empty name, eligible false and zero fees, so
    // callers that filter on eligible drop it.
    for (const auto& s : view.book.scopes())
      if (s.id == p.scopeId) {
        v.scopeName = s.name;
        // A pool is eligible only when poolTopologyOf finds a topology for its scope; the pool
        // keeps its limit either way.
        v.eligible = poolTopologyOf(view.book, s).has_value();
        v.feesUsedMinor = feesUsedOf(view.book, s, entries, rating, now);
      }
    // Moved last because the scope loop above still reads p.scopeId.
    v.pool = std::move(p);
    out.push_back(std::move(v));
  }
  return out;
}

json poolJson(const PoolView& v) {
  const auto& p = v.pool;
  return {{"id", p.id},
          {"projectId", p.projectId},
          {"scopeId", p.scopeId},
          {"scopeName", v.scopeName},
          {"topology", p.topology},
          {"currency", p.currency},
          {"currentLimitMinor", p.currentLimitMinor},
          {"feesUsedMinor", v.feesUsedMinor},
          {"remainingMinor", p.currentLimitMinor - v.feesUsedMinor}};
}

json requestJson(const AuthorisationRequest& r, const std::map<std::string, std::string>& scopeNames, Millis now) {
  json approvers = json::array();
  for (const auto& a : r.approvers)
    approvers.push_back({{"id", a.id}, {"contactId", a.contactId}, {"name", a.name}, {"email", optional(a.email)}});
  json lines = json::array();
  for (const auto& l : r.lines) {
    // A line whose scope is not in the map gets a null scopeName rather than an error.
    const auto name = scopeNames.find(l.scopeId);
    lines.push_back({{"id", l.id},
                     {"poolId", l.poolId},
                     {"scopeId", l.scopeId},
                     {"scopeName", name == scopeNames.end() ? json(nullptr) : json(name->second)},
                     {"currency", l.currency},
                     {"currentLimitMinor", l.currentLimitMinor},
                     {"requestedIncreaseMinor", l.requestedIncreaseMinor},
                     {"proposedLimitMinor", l.proposedLimitMinor},
                     {"feesUsedMinor", l.feesUsedMinor},
                     {"forecastMinor", optional(l.forecastMinor)}});
  }
  return {{"id", r.id},
          {"projectId", r.projectId},
          {"status", effectiveStatus(r, now)},
          {"revisionNumber", r.revisionNumber},
          {"supersedesRequestId", optional(r.supersedesRequestId)},
          {"reason", r.reason},
          {"message", optional(r.message)},
          {"purchaseOrderReference", optional(r.purchaseOrderReference)},
          {"evidenceUrls", r.evidenceUrls},
          {"expiresAt", instantOrNull(r.expiresAt)},
          {"approvers", std::move(approvers)},
          {"lines", std::move(lines)},
          {"createdAt", formatInstant(r.createdAt)},
          {"sentAt", instantOrNull(r.sentAt)},
          {"viewedAt", instantOrNull(r.viewedAt)},
          {"decidedAt", instantOrNull(r.decidedAt)},
          {"decisionReason", optional(r.decisionReason)}};
}

json eventJson(const CommercialEvent& e) {
  return {{"id", e.id},
          {"eventType", e.eventType},
          {"summary", e.summary},
          {"actorName", optional(e.actorName)},
          {"projectId", optional(e.projectId)},
          {"requestId", optional(e.requestId)},
          {"occurredAt", formatInstant(e.occurredAt)}};
}

void addAuthorisationMembers(Tx& tx, const Client& client, const Caller& caller, Millis now, json& reply) {
  json pools = json::array(), requests = json::array(), activity = json::array();
  // Non-managers still get all three members, each an empty array.
  if (caller.isManager()) {
    std::map<std::string, std::string> scopeNames;
    std::set<std::string> withPools;
    for (const auto& p : tx.authorisation().clientPools(client.orgId, client.id)) withPools.insert(p.projectId);
    const auto requestList = tx.authorisation().clientRequests(client.orgId, client.id);
    // The union of projects with pools and projects with requests; request projects are needed
    // only for scope names.
    std::set<std::string> projectIds = withPools;
    for (const auto& r : requestList) projectIds.insert(r.projectId);
    for (const auto& projectId : projectIds) {
      const auto project = tx.work().project(client.orgId, projectId);
      // A project that no longer exists is skipped, so its requests' lines show null scope names.
      if (!project) continue;
      for (const auto& s : tx.commercial().scopes(client.orgId, projectId)) scopeNames[s.id] = s.name;
      // Scope names are collected first so that projects with requests but no pools still name
      // their lines.
      if (!withPools.count(projectId)) continue;
      for (const auto& v : projectPoolViews(tx, *project, caller.org.timezone, now))
        if (v.eligible) pools.push_back(poolJson(v));
    }
    // Runs after the loop because scopeNames must hold every project's scopes first.
    for (const auto& r : requestList) requests.push_back(requestJson(r, scopeNames, now));
    for (const auto& e : tx.authorisation().clientEvents(client.orgId, client.id, kActivityShown))
      activity.push_back(eventJson(e));
  }
  reply["authorisationPools"] = std::move(pools);
  reply["authorisationRequests"] = std::move(requests);
  reply["commercialActivity"] = std::move(activity);
}

AuthorisationSummary AuthorisationSummary::load(Tx& tx, const std::string& orgId, Millis now) {
  AuthorisationSummary s;
  s.figures_ = tx.authorisation().openRequestFigures(orgId, now);
  s.lastEvent_ = tx.authorisation().lastEventAt(orgId);
  return s;
}

// When showMoney is false, lastActivityAt stays the time activity and every count is zero.
void AuthorisationSummary::addTo(const std::string& clientId, const OptInt& lastTimeActivity, bool showMoney,
                                 json& row) const {
  OptInt last = lastTimeActivity;
  // The newer of the two wins: time activity 1000 and an event at 1500 give 1500, and with no time
  // activity the event's instant is used.
  if (const auto it = lastEvent_.find(clientId); showMoney && it != lastEvent_.end() && (!last || it->second > *last))
    last = it->second;
  row["lastActivityAt"] = instantOrNull(last);
  const auto it = figures_.find(clientId);
  const bool known = showMoney && it != figures_.end();
  row["authorisationAttentionCount"] = known ? it->second.attentionCount : 0;
  row["sentAuthorisationRequestCount"] = known ? it->second.sentCount : 0;
  // A null oldest instant rather than zero, matching a client with no open requests.
  row["oldestAuthorisationRequestAt"] = known ? instantOrNull(it->second.oldestOpenAt) : json(nullptr);
}

// Unlike addTo, this ignores showMoney and returns 0 only for clients with no figures.
std::int64_t AuthorisationSummary::attentionOf(const std::string& clientId) const {
  const auto it = figures_.find(clientId);
  return it == figures_.end() ? 0 : it->second.attentionCount;
}

}  // namespace velmora::api
