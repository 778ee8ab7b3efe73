/*
 * Declares the SQL-backed project repository, which holds a reference to a connection that must
 * outlive it.
 */
#pragma once
#include "storage/projects/project_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlProjectRepo final : public ProjectRepo {
 public:
  explicit SqlProjectRepo(sql::Connection& db) : db_(db) {}
  void update(const Project& p) override;
  void setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
