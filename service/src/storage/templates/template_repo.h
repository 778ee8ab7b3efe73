#pragma once
// Project templates: reusable project structures, personal or shared.
#include <optional>
#include <string>
#include <vector>

#include "domain/project_template.h"

namespace velmora {

class TemplateRepo {
 public:
  virtual ~TemplateRepo() = default;
  virtual void insert(const ProjectTemplate& t) = 0;
  // The organisation's shared templates and the person's own, by name.
  virtual std::vector<ProjectTemplate> visibleTo(const std::string& orgId, const std::string& userId,
                                                 const std::string& status) = 0;
  virtual std::optional<ProjectTemplate> find(const std::string& orgId, const std::string& id) = 0;
  // Name, description, visibility, definition and version.
  virtual void update(const ProjectTemplate& t) = 0;
  virtual void setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) = 0;
  virtual void markUsed(const std::string& orgId, const std::string& id, std::int64_t at) = 0;
};

}  // namespace velmora
