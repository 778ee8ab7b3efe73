/*
 * Declares the SQL implementation of AuthorisationRepo. Every override runs on one borrowed
 * sql::Connection, and the private attachParts fills in lines and approvers for request() and
 * clientRequests() after their request rows are read.
 */
#pragma once
#include "storage/authorisation/authorisation_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlAuthorisationRepo final : public AuthorisationRepo {
 public:
  // The repo keeps only a reference, so the connection must outlive it.
  explicit SqlAuthorisationRepo(sql::Connection& db) : db_(db) {}
  void insertPool(const AuthorisationPool& p) override;
  std::vector<AuthorisationPool> projectPools(const std::string& orgId, const std::string& projectId) override;
  std::vector<AuthorisationPool> clientPools(const std::string& orgId, const std::string& clientId) override;
  std::optional<AuthorisationPool> pool(const std::string& orgId, const std::string& id) override;
  void setPoolCurrency(const std::string& id, const std::string& currency, Millis now) override;
  void raisePoolLimit(const std::string& id, std::int64_t increaseMinor, Millis now) override;
  void insertRequest(const AuthorisationRequest& r) override;
  std::optional<AuthorisationRequest> request(const std::string& orgId, const std::string& id) override;
  std::vector<AuthorisationRequest> clientRequests(const std::string& orgId, const std::string& clientId) override;
  bool transition(const RequestTransition& t) override;
  void insertLink(const DecisionLink& l) override;
  std::optional<DecisionLink> linkByTokenHash(const std::string& tokenSha256) override;
  void closeLinks(const std::string& requestId, const std::string& state, Millis at) override;
  void closeLink(const std::string& linkId, const std::string& state, Millis at) override;
  void insertEvent(const CommercialEvent& e) override;
  std::vector<CommercialEvent> clientEvents(const std::string& orgId, const std::string& clientId,
                                            std::size_t limit) override;
  std::map<std::string, ClientRequestFigures> openRequestFigures(const std::string& orgId, Millis now) override;
  std::map<std::string, Millis> lastEventAt(const std::string& orgId) override;

 private:
  // Fills in the lines and approvers of requests read without them.
  void attachParts(std::vector<AuthorisationRequest>& requests);
  // Every query and statement is prepared on this borrowed connection.
  sql::Connection& db_;
};

}  // namespace velmora
