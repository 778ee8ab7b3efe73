#pragma once
#include "storage/clients/client_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlClientRepo final : public ClientRepo {
 public:
  explicit SqlClientRepo(sql::Connection& db) : db_(db) {}
  void insert(const Client& c) override;
  std::vector<Client> list(const std::string& orgId, bool includeArchived) override;
  std::optional<Client> find(const std::string& orgId, const std::string& id) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
