#pragma once
// Changes to projects after they are made: their details and archiving.
// Reads and the first insert stay with the work structure they belong to.
#include <string>

#include "domain/records.h"

namespace velmora {

class ProjectRepo {
 public:
  virtual ~ProjectRepo() = default;
  // Writes every editable field of the project (identity and archive state
  // are left alone).
  virtual void update(const Project& p) = 0;
  // Archives at `at`, or restores with no time.
  virtual void setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) = 0;
};

}  // namespace velmora
