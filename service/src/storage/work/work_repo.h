#pragma once
// The work structure people log time to: clients, projects and their phases,
// entry types, activities (tasks) and their allocations, people's
// allocations, and sheet-row work items.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

struct ProjectFilter {
  std::string orgId;
  std::string status = "active";  // active, archived, all
  OptString assignedUserId;       // only projects this person is allocated to
};

class WorkRepo {
 public:
  virtual ~WorkRepo() = default;
  virtual void insertClient(const Client& c) = 0;
  virtual std::vector<ClientSummary> clientSummaries(const std::string& orgId) = 0;
  virtual void insertProject(const Project& p) = 0;
  virtual std::vector<Project> projects(const ProjectFilter& f) = 0;
  virtual std::optional<Project> project(const std::string& orgId, const std::string& id) = 0;
  virtual void insertPhase(const Phase& p) = 0;
  virtual std::vector<Phase> catalogPhases(const std::string& orgId, const std::string& status) = 0;
  virtual void attachPhase(const std::string& projectId, const std::string& phaseId, std::int64_t sortOrder) = 0;
  virtual std::vector<ProjectPhase> projectPhases(const std::string& orgId, const OptString& projectId) = 0;
  virtual bool phaseOnProject(const std::string& projectId, const std::string& phaseId) = 0;
  virtual void insertEntryType(const EntryType& t) = 0;
  virtual std::vector<EntryType> entryTypes(const std::string& orgId, const std::string& status) = 0;
  virtual void insertTask(const Task& t) = 0;
  virtual std::vector<Task> tasks(const std::string& orgId, const std::string& status) = 0;
  virtual std::optional<Task> task(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<Task> defaultTask(const std::string& orgId) = 0;
  virtual void insertTaskAssignment(const TaskAssignment& a) = 0;
  virtual std::vector<TaskAssignment> taskAssignments(const std::string& orgId, const OptString& projectId) = 0;
  virtual void insertUserAssignment(const UserAssignment& a) = 0;
  virtual std::vector<UserAssignment> userAssignments(const std::string& orgId, const std::string& projectId) = 0;
  // Active allocations of one person: project id -> is project manager.
  virtual std::map<std::string, bool> allocationsOf(const std::string& orgId, const std::string& userId) = 0;
  virtual void insertWorkItem(const WorkItem& w) = 0;
  virtual std::vector<WorkItem> workItems(const std::string& orgId, const OptString& projectId) = 0;
  virtual std::optional<WorkItem> workItem(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<WorkItem> workItemForRow(const std::string& orgId, const std::string& region,
                                                 const std::string& sheet, const std::string& row) = 0;
  virtual bool sheetTracked(const std::string& orgId, const std::string& region, const std::string& sheet) = 0;

  // Activity and entry-type edits. An activity with an entry type keeps its
  // legacy billable default equal to the type's billable flag, so every
  // reader of the default (entry forms, sheet rows) agrees with the type.
  virtual std::optional<EntryType> entryType(const std::string& orgId, const std::string& id) = 0;
  // Name and flags; the activities of the type follow its billable flag.
  virtual void updateEntryType(const EntryType& t) = 0;
  virtual void setEntryTypeArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) = 0;
  // Name, entry type, legacy billable default, default rate and phases.
  virtual void updateTask(const Task& t) = 0;
  virtual void setTaskArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) = 0;
};

}  // namespace velmora
