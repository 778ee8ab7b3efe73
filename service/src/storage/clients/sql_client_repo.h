/*
 * Declares the ClientRepo implementation that works over a sql::Connection. Every override runs
 * its queries through the one connection passed to the constructor. The repo holds that connection
 * by reference and does not own it, so the connection must outlive the repo.
 */
#pragma once
#include "storage/clients/client_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlClientRepo final : public ClientRepo {
 public:
  explicit SqlClientRepo(sql::Connection& db) : db_(db) {}
  void insert(const Client& c) override;
  void update(const Client& c) override;
  std::vector<Client> list(const std::string& orgId, bool includeArchived) override;
  std::optional<Client> find(const std::string& orgId, const std::string& id) override;
  std::vector<UserAssignment> peopleAllocations(const std::string& orgId) override;
  void uninvoicedTime(const std::string& orgId, const OptString& clientId,
                      const std::function<void(const EntryGroup&)>& each) override;
  bool hasInvoicedTime(const std::string& orgId, const std::string& clientId) override;
  std::vector<std::pair<std::string, Millis>> lastEntryChanges(const std::string& orgId,
                                                               const OptString& clientId) override;

 private:
  // This is a reference member, so the class has no copy assignment. Any copy of the repo shares
  // the same connection.
  sql::Connection& db_;
};

}  // namespace velmora
