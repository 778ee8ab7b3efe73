/*
 * TemplateRepo backed by a borrowed sql::Connection held by reference, which must outlive it. Each
 * override issues its statements directly on that connection and keeps no other state.
 */
#pragma once
#include "storage/sql/sql.h"
#include "storage/templates/template_repo.h"

namespace velmora {

class SqlTemplateRepo final : public TemplateRepo {
 public:
  explicit SqlTemplateRepo(sql::Connection& db) : db_(db) {}
  void insert(const ProjectTemplate& t) override;
  std::vector<ProjectTemplate> visibleTo(const std::string& orgId, const std::string& userId,
                                         const std::string& status) override;
  std::optional<ProjectTemplate> find(const std::string& orgId, const std::string& id) override;
  void update(const ProjectTemplate& t) override;
  void setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) override;
  void markUsed(const std::string& orgId, const std::string& id, std::int64_t at) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
