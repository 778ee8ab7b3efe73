/*
 * Validates where the caller may log time and builds new time entries from the result. It also
 * refuses edits in approved weeks and replays idempotent writes. resolveEntryTarget checks the
 * project, the activity, the phase and the work item in that order, then the caller's allocation.
 * It then takes the flags from decideBillable and from the activity's entry type. newEntry copies
 * that target into a fresh entry owned by the caller. idempotent wraps a write inside the caller's
 * transaction and stores successful replies per user and key.
 */
#include "api/entry_support.h"

#include "util/crypto.h"

namespace velmora::api {

void ensureCanLogTo(Tx& tx, const Caller& caller, const Project& project) {
  // Managers and members with access to all future projects skip the allocation lookup. Everyone
  // else needs an allocation for this project.
  if (caller.isManager() || caller.membership.accessToAllFutureProjects) return;
  const auto allocations = tx.work().allocationsOf(caller.org.id, caller.user.id);
  if (!allocations.count(project.id))
    throw forbidden("You are not assigned to this project", "NOT_ASSIGNED");
}

EntryTarget resolveEntryTarget(Tx& tx, const Caller& caller, const std::string& projectId,
                               const std::string& taskId, const OptString& phaseId,
                               const OptString& workItemId) {
  const std::string& orgId = caller.org.id;
  auto project = tx.work().project(orgId, projectId);
  if (!project) throw notFound("Project");
  // Either an archive time or an inactive project refuses with 409.
  if (project->archivedAt || !project->isActive)
    throw conflict("PROJECT_ARCHIVED", "This project is archived; time can no longer be logged to it.");
  auto task = tx.work().task(orgId, taskId);
  if (!task) throw notFound("Activity");
  if (task->archivedAt) throw conflict("TASK_ARCHIVED", "This activity is archived.");
  if (phaseId && !tx.work().phaseOnProject(projectId, *phaseId))
    throw badRequest("phase_id is not a phase of this project");
  std::optional<WorkItem> workItem;
  if (workItemId) {
    workItem = tx.work().workItem(orgId, *workItemId);
    // A missing work item and one from another project give the same 400.
    if (!workItem || workItem->projectId != projectId)
      throw badRequest("work_item_id is not a work item of this project");
    if (workItem->archivedAt) throw conflict("WORK_ITEM_ARCHIVED", "This work item has been archived.");
  }
  // Access is checked after the existence checks. A missing or archived target therefore reports
  // 404 or 409 even to an unallocated caller.
  ensureCanLogTo(tx, caller, *project);

  std::optional<TaskAssignment> assignment;
  // Phases must match exactly, and two absent phases count as equal. If several assignments match,
  // the last one wins.
  for (const auto& a : tx.work().taskAssignments(orgId, projectId))
    if (a.taskId == taskId && a.phaseId == phaseId) assignment = a;

  EntryTarget t{*project, *task, phaseId, workItem};
  t.billable = decideBillable(*project, assignment, *task);
  if (task->entryTypeId)
    for (const auto& type : tx.work().entryTypes(orgId, "all"))
      if (type.id == *task->entryTypeId) {
        // An entry type can turn billable off but never on. Productive and paid come from the
        // type, and stay true when the activity has no type or no type matches.
        t.billable = t.billable && type.billable;
        t.productive = type.productive;
        t.paid = type.paid;
      }
  return t;
}

bool weekIsApproved(Tx& tx, const Caller& caller, const std::string& userId,
                    const std::string& spentDate) {
  // An unparsable date counts as not approved, so lockRefusal judges it as an open week.
  if (!parseDate(spentDate)) return false;
  return tx.approvals().dayInApprovedWeek(caller.org.id, userId, spentDate);
}

void refuseIfLocked(Tx& tx, const Caller& caller, const TimeEntry& entry) {
  if (auto refusal = lockRefusal(entry, weekIsApproved(tx, caller, entry.userId, entry.spentDate)))
    throw conflict(refusal->code, refusal->message);
}

bool applyBillableChoice(bool decided, const std::optional<bool>& requested) {
  // Examples: decided false with requested true gives false, and decided true with no request
  // gives true.
  return decided && requested.value_or(true);
}

http::Response idempotent(Tx& tx, const Ctx& ctx, const OptString& key,
                          const std::function<http::Response()>& write) {
  // Without a key the write runs on every call and nothing is stored.
  if (!key) return write();
  // A retry resends the same bytes; hashing them avoids re-serialising
  // (and so recursing through) whatever the body nests.
  const std::string fingerprint = sha256Hex(ctx.req.method + " " + ctx.req.path + " " + ctx.req.body);
  const std::string& userId = ctx.me().user.id;
  // Replies are stored per user, so two people may use the same key independently.
  if (auto stored = tx.replies().storedReply(userId, *key)) {
    if (stored->requestHash != fingerprint)
      throw ApiError(422, "IDEMPOTENCY_KEY_REUSED", "This idempotency key was already used for a different request");
    http::Response r;
    r.status = stored->status;
    r.set("Content-Type", "application/json; charset=utf-8");
    r.set("Idempotent-Replay", "true");
    r.body = stored->body;
    return r;
  }
  http::Response r = write();
  // Only 2xx replies are stored, so a retry after a failed write runs the write again.
  if (r.status >= 200 && r.status < 300) tx.replies().storeReply(userId, *key, {fingerprint, r.status, r.body}, ctx.now);
  return r;
}

TimeEntry newEntry(const Ctx& ctx, const EntryTarget& target, const std::string& spentDate) {
  TimeEntry e;
  e.id = newUuid();
  e.orgId = ctx.me().org.id;
  e.userId = ctx.me().user.id;
  e.projectId = target.project.id;
  e.phaseId = target.phaseId;
  e.taskId = target.task.id;
  if (target.workItem) {
    e.workItemId = target.workItem->id;
    e.workItemName = target.workItem->name;
  }
  e.spentDate = spentDate;
  e.billable = target.billable;
  e.productive = target.productive;
  e.paid = target.paid;
  // Both timestamps take the same request time.
  e.createdAt = e.updatedAt = ctx.now;
  return e;
}

}  // namespace velmora::api
