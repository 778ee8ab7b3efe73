#pragma once
// Customer authorisation of time-and-materials limits: the pools a
// project's T&M scopes get, the requests that propose increases to them,
// the one-time decision links sent to the customer's approvers, and the
// rules that say which action each status allows. Pure: callers load the
// records and store the outcome.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/clients.h"
#include "domain/commercial.h"
#include "domain/records.h"
#include "util/dates.h"

namespace velmora {

// The fee limit the customer authorised for one T&M scope.
struct AuthorisationPool {
  std::string id, orgId, clientId, projectId, scopeId;
  std::string topology;  // shared_project or independent_phase
  std::string currency;
  std::int64_t currentLimitMinor = 0;
  Millis createdAt = 0, updatedAt = 0;
};

// One proposed increase, frozen with the pool's figures when it was made.
struct AuthorisationLine {
  std::string id, requestId, poolId, scopeId, currency;
  std::int64_t currentLimitMinor = 0, feesUsedMinor = 0, requestedIncreaseMinor = 0, proposedLimitMinor = 0;
  OptInt forecastMinor;
  std::int64_t position = 0;
};

// A designated approver as they were when the request was made: the
// contact may be renamed or deleted later.
struct AuthorisationApprover {
  std::string id, requestId, contactId, name;
  OptString email;
};

struct AuthorisationRequest {
  std::string id, orgId, clientId, projectId;
  std::string status = "draft";  // as stored; see effectiveStatus
  std::int64_t revisionNumber = 1;
  OptString supersedesRequestId;
  std::string reason;
  OptString message, purchaseOrderReference;
  std::vector<std::string> evidenceUrls;
  OptInt expiresAt;
  std::string createdBy;
  Millis createdAt = 0;
  OptInt sentAt, viewedAt, decidedAt;
  OptString decisionReason;
  OptString sendKey;  // the idempotency key of the send that issued the links
  std::vector<AuthorisationLine> lines;
  std::vector<AuthorisationApprover> approvers;
};

// A decision link as stored: only the token's digest, never the token.
struct DecisionLink {
  std::string id, orgId, requestId, approverContactId, tokenSha256;
  Millis createdAt = 0;
  std::string state = "active";  // active, used or void
  OptInt closedAt;
};

struct CommercialEvent {
  std::string id, orgId, clientId;
  OptString projectId, requestId;
  std::string eventType, summary;
  OptString actorName;
  Millis occurredAt = 0;
};

inline constexpr const char* kApproverCapability = "authorisation_approver";
// A request sent without an expiry lapses this long after sending.
inline constexpr Millis kDefaultExpiry = 30LL * 24 * 3600 * 1000;
// Sent requests expiring within this window need the firm's attention.
inline constexpr Millis kExpirySoon = 7LL * 24 * 3600 * 1000;

// The open statuses; every other one is a closed outcome.
bool isOpenStatus(const std::string& status);

// When the request lapses: its own expiry, else 30 days after sending;
// none for an unsent draft without one.
OptInt expiryOf(const AuthorisationRequest& r);

// The status as callers see it: an open request (draft, sent or viewed)
// past its expiry reads "expired" even before anything stored it.
std::string effectiveStatus(const AuthorisationRequest& r, Millis now);

// What the firm and the customer can do to a request.
enum class RequestAction { Revise, Send, Withdraw, View, Approve, Decline, RequestChanges };

// Whether `action` is allowed in `status` (an effective status).
bool actionAllowed(const std::string& status, RequestAction action);

// The status a customer's decision action sets ("approve", "decline",
// "request-changes"); none for anything else.
std::optional<std::string> decisionOutcome(const std::string& action);
RequestAction decisionAction(const std::string& action);

// Whether the grant lets the contact approve on the project now: it names
// the project and the approver capability, and effectiveFrom <= now <
// expiresAt (no expiry: open-ended).
bool holdsCurrentApproverGrant(const Contact& c, const std::string& projectId, Millis now);

// Why a decision link no longer works (the readable 410 text), or none.
// `request` is the link's request; `approverStillAuthorised` whether its
// contact still exists and holds a current approver grant.
std::optional<std::string> linkRefusal(const DecisionLink& link, const std::string& effectiveRequestStatus,
                                       bool approverStillAuthorised);

// The customer's page for a token: the configured web origin (without a
// trailing slash) and the token, which is already URL-safe.
std::string decisionUrl(const std::string& webOrigin, const std::string& token);

// A pool's topology for a scope whose terms in force are time and
// materials: "shared_project" for the root, "independent_phase" for a phase
// priced on its own; none for a scope that is not T&M or that shares the
// root's terms (its time counts in the root's pool).
std::optional<std::string> poolTopologyOf(const ScopeBook& book, const CommercialScope& scope);

// The rated value of the billable time counted in the scope (entries of an
// inheriting phase count in the root). Time without a rate adds nothing.
std::int64_t feesUsedOf(const ScopeBook& book, const CommercialScope& scope, const std::vector<TimeEntry>& entries,
                        const RatingContext& rating, Millis now);

// The body of a create or revise call, already read.
struct RequestLineInput {
  std::string poolId;
  std::int64_t requestedIncreaseMinor = 0;
  OptInt forecastMinor;
};

struct RequestInput {
  std::string projectId;
  std::string reason;  // trimmed
  OptString message, purchaseOrderReference;
  std::vector<std::string> approverContactIds, evidenceUrls;
  OptInt expiresAt;
  std::vector<RequestLineInput> lines;
};

struct InputFault {
  std::string field, message;
};

// The faults a request body has on its own (before its pools and approvers
// are looked up): blank reason, no lines, increases not above zero,
// negative forecasts, a pool twice, an approver twice, an expiry in the past.
std::optional<InputFault> requestInputFault(const RequestInput& in, Millis now);

}  // namespace velmora
