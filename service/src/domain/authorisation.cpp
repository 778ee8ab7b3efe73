/*
 * Decides the lifecycle rules of customer authorisation requests from stored records and the
 * caller's clock, keeping no state. effectiveStatus derives a status that includes lapsing, and
 * actionAllowed and linkRefusal are meant to read that derived status rather than the stored one.
 * decisionOutcome and decisionAction turn a customer's action text into the status it sets and the
 * action to check. The remaining functions check a request body, find the scope that holds a T&M
 * pool and value the billable time counted against it.
 */
#include "domain/authorisation.h"

#include <algorithm>
#include <set>

#include "domain/budget.h"

namespace velmora {

bool isOpenStatus(const std::string& status) {
  return status == "draft" || status == "sent" || status == "viewed" || status == "changes_requested";
}

// With sentAt S and no expiresAt of its own, the request lapses at S plus kDefaultExpiry, thirty
// days in milliseconds; its own expiresAt is used whenever present.
OptInt expiryOf(const AuthorisationRequest& r) {
  if (r.expiresAt) return r.expiresAt;
  if (r.sentAt) return *r.sentAt + kDefaultExpiry;
  return std::nullopt;
}

std::string effectiveStatus(const AuthorisationRequest& r, Millis now) {
  // A request waiting on the customer lapses; one the customer sent back
  // waits on the firm, so it does not.
  if (r.status == "draft" || r.status == "sent" || r.status == "viewed")
    if (const auto at = expiryOf(r); at && now >= *at) return "expired";
  return r.status;
}

// Given the effective status, an expired request allows no action at all; the trailing false
// covers values outside the enum.
bool actionAllowed(const std::string& status, RequestAction action) {
  switch (action) {
    case RequestAction::Revise:
      return status == "changes_requested";
    case RequestAction::Send:
      return status == "draft";
    case RequestAction::Withdraw:
      return status == "draft" || status == "sent" || status == "viewed";
    case RequestAction::View:
    case RequestAction::Approve:
    case RequestAction::Decline:
    case RequestAction::RequestChanges:
      return status == "sent" || status == "viewed";
  }
  return false;
}

std::optional<std::string> decisionOutcome(const std::string& action) {
  if (action == "approve") return "approved";
  if (action == "decline") return "declined";
  if (action == "request-changes") return "changes_requested";
  return std::nullopt;
}

// Any text other than approve or decline maps to RequestChanges, unknown text included; only
// decisionOutcome tells unknown text apart.
RequestAction decisionAction(const std::string& action) {
  if (action == "approve") return RequestAction::Approve;
  if (action == "decline") return RequestAction::Decline;
  return RequestAction::RequestChanges;
}

// Only the first grant naming the project is consulted: if it lacks the approver capability or is
// outside its time window, later grants for the same project are not tried.
bool holdsCurrentApproverGrant(const Contact& c, const std::string& projectId, Millis now) {
  for (const auto& g : c.grants) {
    if (g.projectId != projectId) continue;
    if (std::find(g.capabilities.begin(), g.capabilities.end(), kApproverCapability) == g.capabilities.end())
      return false;
    return g.effectiveFrom <= now && (!g.expiresAt || now < *g.expiresAt);
  }
  return false;
}

std::optional<std::string> linkRefusal(const DecisionLink& link, const std::string& status,
                                       bool approverStillAuthorised) {
  // Ordered so the request's own fate explains the refusal first: a withdrawn request reports
  // withdrawal even when its link was already used or voided.
  if (status == "withdrawn") return "This authorisation request was withdrawn and its link no longer works.";
  if (status == "superseded") return "This authorisation request was replaced by a newer revision.";
  if (status == "expired") return "This authorisation request has expired.";
  if (status == "approved" || status == "declined" || status == "changes_requested" || link.state == "used")
    return "A decision has already been recorded for this authorisation request.";
  if (link.state != "active") return "This link is no longer valid.";
  if (!approverStillAuthorised) return "This link's approver is no longer authorised to decide on this request.";
  return std::nullopt;
}

std::string decisionUrl(const std::string& webOrigin, const std::string& token) {
  std::string origin = webOrigin;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin + "/customer-authorisations/" + token;
}

std::optional<std::string> poolTopologyOf(const ScopeBook& book, const CommercialScope& scope) {
  // Only a scope that is its own owner gets a pool; a phase owned by the root returns none here,
  // since its time counts in the root's pool. It reads the latest terms, not the terms on a given
  // day.
  if (book.owner(scope)->id != scope.id) return std::nullopt;
  const auto* terms = book.latestTerms(scope);
  if (!terms || terms->pricingModel != "time_and_materials") return std::nullopt;
  return scope.phaseId ? "independent_phase" : "shared_project";
}

std::int64_t feesUsedOf(const ScopeBook& book, const CommercialScope& scope, const std::vector<TimeEntry>& entries,
                        const RatingContext& rating, Millis now) {
  std::int64_t used = 0;
  for (const auto& e : entries) {
    if (!e.billable) continue;
    const auto* counted = book.scopeOfEntry(e);
    // An entry counts only when its pricing scope is this one, which is how an inheriting phase's
    // time lands in the root's pool.
    if (!counted || counted->id != scope.id) continue;
    if (const auto rate = scopeRateOf(book, *counted, e, rating)) used += valueOfTime(countedSeconds(e, now), *rate);
  }
  return used;
}

// Returns the first fault found, checking reason, lines, approvers, then expiry. Field paths carry
// the index: a third line repeating an earlier pool yields "lines.2.poolId".
std::optional<InputFault> requestInputFault(const RequestInput& in, Millis now) {
  if (in.reason.empty()) return InputFault{"reason", "A reason is required"};
  if (in.lines.empty()) return InputFault{"lines", "Select at least one scope and enter a positive increase"};
  std::set<std::string> pools;
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& l = in.lines[i];
    const std::string at = "lines." + std::to_string(i);
    if (l.requestedIncreaseMinor <= 0) return InputFault{at + ".requestedIncreaseMinor", "Increases must be positive"};
    if (l.forecastMinor && *l.forecastMinor < 0)
      return InputFault{at + ".forecastMinor", "A forecast cannot be negative"};
    if (!pools.insert(l.poolId).second) return InputFault{at + ".poolId", "A pool can be increased once per request"};
  }
  std::set<std::string> approvers;
  for (std::size_t i = 0; i < in.approverContactIds.size(); ++i)
    if (!approvers.insert(in.approverContactIds[i]).second)
      return InputFault{"approverContactIds." + std::to_string(i), "An approver is listed twice"};
  // An expiry equal to now is refused as not in the future.
  if (in.expiresAt && *in.expiresAt <= now) return InputFault{"expiresAt", "The expiry must be in the future"};
  return std::nullopt;
}

}  // namespace velmora
