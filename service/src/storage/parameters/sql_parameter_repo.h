/*
 * Declares the SQL-backed parameter repository, which keeps a reference to a connection owned
 * elsewhere; that connection must outlive the repository.
 */
#pragma once
#include "storage/parameters/parameter_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlParameterRepo final : public ParameterRepo {
 public:
  explicit SqlParameterRepo(sql::Connection& db) : db_(db) {}
  std::vector<RuntimeParameter> parameters() override;
  std::optional<RuntimeParameter> parameter(const std::string& name) override;
  void putParameter(const RuntimeParameter& p) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
