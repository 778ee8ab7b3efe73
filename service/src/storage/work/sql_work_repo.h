/*
 * Declares the SQL-backed implementation of the WorkRepo interface, which runs every
 * work-structure read and write against one sql::Connection that it borrows rather than owns.
 * Callers construct it around an open connection and then use it only through the overridden
 * WorkRepo methods. Two private helpers take an already-loaded vector of tasks or work items by
 * non-const reference, together with the organisation id, so they can amend those records in place
 * instead of returning new ones.
 */
#pragma once
#include "storage/sql/sql.h"
#include "storage/work/work_repo.h"

namespace velmora {

// Marked final, so no subclass can override these methods or add state to them.
class SqlWorkRepo final : public WorkRepo {
 public:
  // The connection is held by reference, so it must outlive this repository. Explicit stops a bare
  // connection from converting implicitly into a repository.
  explicit SqlWorkRepo(sql::Connection& db) : db_(db) {}
  void insertClient(const Client& c) override;
  std::vector<ClientSummary> clientSummaries(const std::string& orgId) override;
  void insertProject(const Project& p) override;
  std::vector<Project> projects(const ProjectFilter& f) override;
  std::optional<Project> project(const std::string& orgId, const std::string& id) override;
  void insertPhase(const Phase& p) override;
  std::vector<Phase> catalogPhases(const std::string& orgId, const std::string& status) override;
  void attachPhase(const std::string& projectId, const std::string& phaseId, std::int64_t sortOrder) override;
  std::vector<ProjectPhase> projectPhases(const std::string& orgId, const OptString& projectId) override;
  bool phaseOnProject(const std::string& projectId, const std::string& phaseId) override;
  void insertEntryType(const EntryType& t) override;
  std::vector<EntryType> entryTypes(const std::string& orgId, const std::string& status) override;
  void insertTask(const Task& t) override;
  std::vector<Task> tasks(const std::string& orgId, const std::string& status) override;
  std::optional<Task> task(const std::string& orgId, const std::string& id) override;
  std::optional<Task> defaultTask(const std::string& orgId) override;
  void insertTaskAssignment(const TaskAssignment& a) override;
  std::vector<TaskAssignment> taskAssignments(const std::string& orgId, const OptString& projectId) override;
  void insertUserAssignment(const UserAssignment& a) override;
  std::vector<UserAssignment> userAssignments(const std::string& orgId, const std::string& projectId) override;
  std::map<std::string, bool> allocationsOf(const std::string& orgId, const std::string& userId) override;
  void insertWorkItem(const WorkItem& w) override;
  std::vector<WorkItem> workItems(const std::string& orgId, const OptString& projectId) override;
  std::optional<WorkItem> workItem(const std::string& orgId, const std::string& id) override;
  // A work item is found by the region, sheet and row together, and only within the given
  // organisation.
  std::optional<WorkItem> workItemForRow(const std::string& orgId, const std::string& region,
                                         const std::string& sheet, const std::string& row) override;
  bool sheetTracked(const std::string& orgId, const std::string& region, const std::string& sheet) override;

  std::optional<EntryType> entryType(const std::string& orgId, const std::string& id) override;
  void updateEntryType(const EntryType& t) override;
  void setEntryTypeArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) override;
  void updateTask(const Task& t) override;
  void setTaskArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) override;

 private:
  // Both helpers work on vectors the caller already holds, scoped to one organisation.
  void addPhaseIds(std::vector<Task>& tasks, const std::string& orgId);
  void addAssignees(std::vector<WorkItem>& items, const std::string& orgId);
  // A reference member also makes the class impossible to copy-assign. The class never opens or
  // closes the connection itself.
  sql::Connection& db_;
};

}  // namespace velmora
