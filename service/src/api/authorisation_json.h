#pragma once
// Customer authorisation as replies carry it: pools with their fees used,
// requests with their frozen lines, the commercial activity log, the client
// dashboard's and the portfolio summary's members, and the customer's
// public view of a request.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/authorisation.h"
#include "storage/store.h"

namespace velmora::api {

// A pool as it stands: its scope's name, the rated value of the time
// counted in it, and whether its scope is still T&M on its own (a pool
// that stopped being so keeps its limit but is no longer offered).
struct PoolView {
  AuthorisationPool pool;
  std::string scopeName;
  std::int64_t feesUsedMinor = 0;
  bool eligible = false;
};

// Every pool of the project, valued at the terms that price each entry.
std::vector<PoolView> projectPoolViews(Tx& tx, const Project& project, const std::string& timezone, Millis now);

nlohmann::json poolJson(const PoolView& v);
// `scopeNames`: by scope id, for the lines.
nlohmann::json requestJson(const AuthorisationRequest& r, const std::map<std::string, std::string>& scopeNames,
                           Millis now);
nlohmann::json eventJson(const CommercialEvent& e);

// Fills `authorisationPools`, `authorisationRequests` and
// `commercialActivity` of a client dashboard; empty lists for callers who
// may not see money.
void addAuthorisationMembers(Tx& tx, const Client& client, const Caller& caller, Millis now, nlohmann::json& reply);

// The portfolio summary's authorisation figures of every client, read with
// one grouped query per table.
class AuthorisationSummary {
 public:
  static AuthorisationSummary load(Tx& tx, const std::string& orgId, Millis now);
  // Sets the counts (for callers who see money; zero otherwise) and moves
  // `lastActivityAt` to the client's newest commercial event when later.
  void addTo(const std::string& clientId, const OptInt& lastTimeActivity, bool showMoney,
             nlohmann::json& row) const;
  // The client's requests that need the firm's attention.
  std::int64_t attentionOf(const std::string& clientId) const;

 private:
  std::map<std::string, ClientRequestFigures> figures_;
  std::map<std::string, Millis> lastEvent_;
};

}  // namespace velmora::api
