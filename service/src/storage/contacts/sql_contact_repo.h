/*
 * Declares the ContactRepo implementation that works over a sql::Connection held by reference, so
 * the connection must outlive the repo. A private helper adds grants to contacts already read from
 * the same connection.
 */
#pragma once
#include "storage/contacts/contact_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlContactRepo final : public ContactRepo {
 public:
  explicit SqlContactRepo(sql::Connection& db) : db_(db) {}
  void insert(const Contact& c) override;
  void update(const Contact& c) override;
  void remove(const std::string& orgId, const std::string& id) override;
  std::optional<Contact> find(const std::string& orgId, const std::string& id) override;
  std::vector<Contact> ofClient(const std::string& orgId, const std::string& clientId) override;
  std::vector<Contact> ofOrg(const std::string& orgId) override;
  void clearPrimary(const std::string& orgId, const std::string& clientId, const std::string& exceptId) override;
  void replaceAccess(const Contact& c, const std::vector<std::string>& roles, const std::vector<ProjectGrant>& grants,
                     Millis now) override;

 private:
  // Adds grants to contacts of one client, matched by contact id. A null clientId or an empty list
  // adds nothing.
  void attachGrants(std::vector<Contact>& contacts, const std::string& orgId, const std::string* clientId);
  sql::Connection& db_;
};

}  // namespace velmora
