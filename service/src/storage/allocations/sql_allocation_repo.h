/*
 * AllocationRepo backed by SQL statements, each run on the connection passed to the constructor.
 */
#pragma once
#include "storage/allocations/allocation_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlAllocationRepo final : public AllocationRepo {
 public:
  explicit SqlAllocationRepo(sql::Connection& db) : db_(db) {}
  std::optional<TaskAssignment> taskAssignment(const std::string& orgId, const std::string& id) override;
  bool taskAllocated(const std::string& projectId, const std::string& taskId, const OptString& phaseId,
                     const std::string& exceptId) override;
  void updateTaskAssignment(const TaskAssignment& a) override;
  void removeTaskAssignment(const std::string& orgId, const std::string& id) override;
  std::optional<UserAssignment> userAssignment(const std::string& orgId, const std::string& id) override;
  bool userAllocated(const std::string& projectId, const std::string& userId) override;
  void updateUserAssignment(const UserAssignment& a) override;
  void removeUserAssignment(const std::string& orgId, const std::string& id) override;

 private:
  // Borrowed, not owned: the connection must outlive this repo.
  sql::Connection& db_;
};

}  // namespace velmora
