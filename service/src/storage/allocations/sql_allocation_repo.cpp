/*
 * Runs the allocation editors' single-row reads and changes, each as one statement on the
 * connection the repo holds. Reads, updates and deletes by id also match org_id, so an id from
 * another organisation finds or changes nothing; the two checks for an existing allocation filter
 * by project instead.
 */
#include "storage/allocations/sql_allocation_repo.h"

namespace velmora {

std::optional<TaskAssignment> SqlAllocationRepo::taskAssignment(const std::string& orgId, const std::string& id) {
  auto q = db_.query("SELECT id, org_id, project_id, phase_id, task_id, billable, hourly_rate_minor, "
                     "budget_amount, is_active FROM task_assignments WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  // Columns map to the record's fields by position, so the SELECT list and these braces must
  // change together.
  return TaskAssignment{q.text(0), q.text(1), q.text(2), q.optText(3), q.text(4),
                        q.boolean(5), q.optInt(6), q.optInt(7), q.boolean(8)};
}

bool SqlAllocationRepo::taskAllocated(const std::string& projectId, const std::string& taskId,
                                      const OptString& phaseId, const std::string& exceptId) {
  // The same comparison as the unique index: no phase counts as one value.
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM task_assignments WHERE project_id = ? AND task_id = ? "
                     "AND COALESCE(phase_id, '') = ? AND id <> ?)");
  // A missing phase becomes '', so a phaseless allocation clashes only with another phaseless one
  // of the same activity; exceptId leaves out the row being edited so it never clashes with
  // itself.
  q.bind(projectId, taskId, phaseId.value_or(""), exceptId);
  return q.step() && q.boolean(0);
}

void SqlAllocationRepo::updateTaskAssignment(const TaskAssignment& a) {
  // project_id and task_id are not in the SET list, so an update cannot move an allocation to
  // another project or activity.
  db_.query("UPDATE task_assignments SET phase_id = ?, billable = ?, hourly_rate_minor = ?, budget_amount = ?, "
            "is_active = ? WHERE org_id = ? AND id = ?")
      .bind(a.phaseId, a.billable, a.hourlyRateMinor, a.budgetAmount, a.isActive, a.orgId, a.id)
      .run();
}

void SqlAllocationRepo::removeTaskAssignment(const std::string& orgId, const std::string& id) {
  db_.query("DELETE FROM task_assignments WHERE org_id = ? AND id = ?").bind(orgId, id).run();
}

std::optional<UserAssignment> SqlAllocationRepo::userAssignment(const std::string& orgId, const std::string& id) {
  auto q = db_.query("SELECT id, org_id, project_id, user_id, is_project_manager, use_default_rates, "
                     "hourly_rate_minor, cost_rate_minor, budget_amount, is_active FROM user_assignments "
                     "WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return UserAssignment{q.text(0), q.text(1), q.text(2), q.text(3), q.boolean(4),
                        q.boolean(5), q.optInt(6), q.optInt(7), q.optInt(8), q.boolean(9)};
}

bool SqlAllocationRepo::userAllocated(const std::string& projectId, const std::string& userId) {
  // Any allocation of the person in the project counts, active or not, and none is left out.
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM user_assignments WHERE project_id = ? AND user_id = ?)");
  q.bind(projectId, userId);
  return q.step() && q.boolean(0);
}

void SqlAllocationRepo::updateUserAssignment(const UserAssignment& a) {
  db_.query("UPDATE user_assignments SET is_project_manager = ?, use_default_rates = ?, hourly_rate_minor = ?, "
            "cost_rate_minor = ?, budget_amount = ?, is_active = ? WHERE org_id = ? AND id = ?")
      .bind(a.isProjectManager, a.useDefaultRates, a.hourlyRateMinor, a.costRateMinor, a.budgetAmount,
            a.isActive, a.orgId, a.id)
      .run();
}

void SqlAllocationRepo::removeUserAssignment(const std::string& orgId, const std::string& id) {
  db_.query("DELETE FROM user_assignments WHERE org_id = ? AND id = ?").bind(orgId, id).run();
}

}  // namespace velmora
