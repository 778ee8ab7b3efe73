#pragma once
// Customer authorisation: the pools of T&M scopes, the requests that
// propose increases to them (with their frozen lines and approvers), the
// decision links sent to the customer, and the commercial activity log of
// a client.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/authorisation.h"

namespace velmora {

// A status change made only while the request is still in one of `from`,
// so of two concurrent changes the second finds nothing to change. The
// stamps are set when given and kept otherwise.
struct RequestTransition {
  std::string requestId;
  std::vector<std::string> from;
  std::string to;
  OptInt sentAt, viewedAt, decidedAt;
  OptString decisionReason, sendKey;
};

// The open requests of one client, as the portfolio summary counts them.
struct ClientRequestFigures {
  std::int64_t attentionCount = 0;  // changes requested, drafts, and sent ones expiring soon
  std::int64_t sentCount = 0;       // sent or viewed
  OptInt oldestOpenAt;              // createdAt of the oldest open request
};

class AuthorisationRepo {
 public:
  virtual ~AuthorisationRepo() = default;

  virtual void insertPool(const AuthorisationPool& p) = 0;
  virtual std::vector<AuthorisationPool> projectPools(const std::string& orgId, const std::string& projectId) = 0;
  virtual std::vector<AuthorisationPool> clientPools(const std::string& orgId, const std::string& clientId) = 0;
  virtual std::optional<AuthorisationPool> pool(const std::string& orgId, const std::string& id) = 0;
  virtual void setPoolCurrency(const std::string& id, const std::string& currency, Millis now) = 0;
  virtual void raisePoolLimit(const std::string& id, std::int64_t increaseMinor, Millis now) = 0;

  // The request with its lines and approvers.
  virtual void insertRequest(const AuthorisationRequest& r) = 0;
  virtual std::optional<AuthorisationRequest> request(const std::string& orgId, const std::string& id) = 0;
  // Newest first.
  virtual std::vector<AuthorisationRequest> clientRequests(const std::string& orgId, const std::string& clientId) = 0;
  // False when the request was no longer in a `from` status: nothing changed.
  virtual bool transition(const RequestTransition& t) = 0;

  virtual void insertLink(const DecisionLink& l) = 0;
  virtual std::optional<DecisionLink> linkByTokenHash(const std::string& tokenSha256) = 0;
  // Every still-active link of the request becomes `state`.
  virtual void closeLinks(const std::string& requestId, const std::string& state, Millis at) = 0;
  // One link becomes `state` (the one a decision was made through).
  virtual void closeLink(const std::string& linkId, const std::string& state, Millis at) = 0;

  virtual void insertEvent(const CommercialEvent& e) = 0;
  // Newest first, at most `limit`.
  virtual std::vector<CommercialEvent> clientEvents(const std::string& orgId, const std::string& clientId,
                                                    std::size_t limit) = 0;

  // Every client of the organisation with open requests, by client id, from
  // one grouped query.
  virtual std::map<std::string, ClientRequestFigures> openRequestFigures(const std::string& orgId, Millis now) = 0;
  // Each client's newest event, from one grouped query.
  virtual std::map<std::string, Millis> lastEventAt(const std::string& orgId) = 0;
};

}  // namespace velmora
