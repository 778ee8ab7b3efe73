#pragma once
// Editing a project's activity allocations (task assignments) and people
// allocations (user assignments). Lists and inserts are the work
// structure's; these are the single-row reads and changes the editors make.
#include <optional>
#include <string>

#include "domain/records.h"

namespace velmora {

class AllocationRepo {
 public:
  virtual ~AllocationRepo() = default;
  virtual std::optional<TaskAssignment> taskAssignment(const std::string& orgId, const std::string& id) = 0;
  // Another allocation of this activity for the same phase (or for no phase).
  virtual bool taskAllocated(const std::string& projectId, const std::string& taskId, const OptString& phaseId,
                             const std::string& exceptId) = 0;
  virtual void updateTaskAssignment(const TaskAssignment& a) = 0;
  virtual void removeTaskAssignment(const std::string& orgId, const std::string& id) = 0;

  virtual std::optional<UserAssignment> userAssignment(const std::string& orgId, const std::string& id) = 0;
  virtual bool userAllocated(const std::string& projectId, const std::string& userId) = 0;
  virtual void updateUserAssignment(const UserAssignment& a) = 0;
  virtual void removeUserAssignment(const std::string& orgId, const std::string& id) = 0;
};

}  // namespace velmora
