// Adding, changing and removing a project's activity and people
// allocations. Writes are for admins and managers; removing an allocation
// keeps the time logged under it.
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/budget.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Shared by add and patch so both report a duplicate in the same words.
const char* const kDuplicateActivity = "This activity has already been added to the selected phase.";
const char* const kDuplicatePerson = "This person is already allocated to this project.";

// Scoped to the caller's organisation, so another organisation's project reads as not found.
Project projectOf(Tx& tx, const Ctx& ctx, const std::string& id) {
  auto p = tx.work().project(ctx.me().org.id, id);
  if (!p) throw notFound("Project");
  return *p;
}

// A phase of another organisation names nothing here; one of ours that is
// not on the project is a mistake in the body.
void checkPhase(Tx& tx, const Ctx& ctx, const Project& p, const OptString& phaseId) {
  // An absent phase_id is allowed and skips both checks.
  if (!phaseId) return;
  bool ours = false;
  // Scans every catalog phase, archived ones included, so a foreign id gives not found before a
  // phase missing from the project gives invalid field.
  for (const auto& ph : tx.work().catalogPhases(ctx.me().org.id, "all")) ours = ours || ph.id == *phaseId;
  if (!ours) throw notFound("Phase");
  if (!tx.work().phaseOnProject(p.id, *phaseId))
    throw invalidField("phase_id", "phase_id is not a phase of this project");
}

json taskAllocationReply(Tx& tx, const Ctx& ctx, const Project& p, const TaskAssignment& a) {
  // Money fields are shown only if the caller may see this project's money; whether the project
  // budgets by money is also passed on.
  const bool showMoney = Visibility::of(tx, ctx.me()).projectMoney(p.id);
  return taskAssignmentJson(a, showMoney, isMoneyBudget(p.budgetBy));
}

// With the "budgets" switch off an allocation keeps its budget, and no
// write may set or change one.
void setBudgetAmount(Tx& tx, const Ctx& ctx, const Body& body, OptInt& amount) {
  // Example with the budgets feature off and 500 stored: sending 500 changes nothing and needs no
  // feature; sending 600 or null requires it.
  auto f = body.integer("budget_amount", 0, kMoneyMax);
  if (!f.present || f.value == amount) return;
  requireFeature(tx, ctx.me(), "budgets");
  amount = f.value;
}

http::Response addTaskAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& projectId = idParam(ctx, "id", "Project");
  const Body body = ctx.body();
  body.allowOnly({"task_id", "phase_id", "billable", "hourly_rate_minor", "budget_amount"});
  TaskAssignment a;
  a.id = newUuid();
  a.orgId = ctx.me().org.id;
  a.projectId = projectId;
  a.taskId = body.requiredUuid("task_id");
  a.phaseId = body.uuid("phase_id").value;
  a.billable = body.boolean("billable").value.value_or(true);
  a.hourlyRateMinor = body.integer("hourly_rate_minor", 0, kMoneyMax).value;
  a.budgetAmount = body.integer("budget_amount", 0, kMoneyMax).value;
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto p = projectOf(tx, ctx, projectId);
    // On add there is no stored amount to match, so any non-null budget needs the feature.
    if (a.budgetAmount) requireFeature(tx, ctx.me(), "budgets");
    if (!tx.work().task(a.orgId, a.taskId)) throw notFound("Activity");
    checkPhase(tx, ctx, p, a.phaseId);
    // The check is for the same task with the same phase on this project; the allocation's own id
    // is passed, as on patch where the row already exists.
    if (tx.allocations().taskAllocated(p.id, a.taskId, a.phaseId, a.id))
      throw conflict("DUPLICATE_ALLOCATION", kDuplicateActivity);
    tx.work().insertTaskAssignment(a);
    reply = taskAllocationReply(tx, ctx, p, a);
  });
  return jsonReply(201, reply);
}

http::Response patchTaskAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& id = idParam(ctx, "id", "Activity allocation");
  const Body body = ctx.body();
  body.allowOnly({"phase_id", "billable", "hourly_rate_minor", "budget_amount"});
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto a = tx.allocations().taskAssignment(ctx.me().org.id, id);
    if (!a) throw notFound("Activity allocation");
    const auto p = projectOf(tx, ctx, a->projectId);
    // A phase_id present as null clears the phase, and checkPhase lets a null through.
    if (auto f = body.uuid("phase_id"); f.present) {
      checkPhase(tx, ctx, p, f.value);
      a->phaseId = f.value;
    }
    // An explicit null falls back to true, matching the add default.
    if (auto f = body.boolean("billable"); f.present) a->billable = f.value.value_or(true);
    if (auto f = body.integer("hourly_rate_minor", 0, kMoneyMax); f.present) a->hourlyRateMinor = f.value;
    setBudgetAmount(tx, ctx, body, a->budgetAmount);
    // Rechecked after a possible phase change, since moving to a phase where the task already sits
    // would create a duplicate.
    if (tx.allocations().taskAllocated(p.id, a->taskId, a->phaseId, a->id))
      throw conflict("DUPLICATE_ALLOCATION", kDuplicateActivity);
    tx.allocations().updateTaskAssignment(*a);
    reply = taskAllocationReply(tx, ctx, p, *a);
  });
  return jsonReply(200, reply);
}

http::Response removeTaskAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& id = idParam(ctx, "id", "Activity allocation");
  ctx.store.write([&](Tx& tx) {
    // Checked inside the same write, so a missing or foreign id gives not found instead of a
    // silent no-op.
    if (!tx.allocations().taskAssignment(ctx.me().org.id, id)) throw notFound("Activity allocation");
    tx.allocations().removeTaskAssignment(ctx.me().org.id, id);
  });
  return noContent();
}

// Default rates leave the person's own rates in force: nothing is stored.
void applyRates(UserAssignment& a) {
  // Rates sent with use_default_rates true are discarded: an hourly 5000 with defaults on stores
  // no rate.
  if (!a.useDefaultRates) return;
  a.hourlyRateMinor.reset();
  a.costRateMinor.reset();
}

json userAllocationReply(Tx& tx, const Ctx& ctx, const UserAssignment& a) {
  const auto sees = Visibility::of(tx, ctx.me());
  return userAssignmentJson(a, sees.projectMoney(a.projectId), sees.costs());
}

http::Response addUserAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& projectId = idParam(ctx, "id", "Project");
  const Body body = ctx.body();
  body.allowOnly({"user_id", "is_project_manager", "use_default_rates", "hourly_rate_minor", "cost_rate_minor",
                  "budget_amount"});
  UserAssignment a;
  a.id = newUuid();
  a.orgId = ctx.me().org.id;
  a.projectId = projectId;
  a.userId = body.requiredUuid("user_id");
  a.isProjectManager = body.boolean("is_project_manager").value.value_or(false);
  // Defaults to true, so rates in a body that omits use_default_rates are dropped by applyRates.
  a.useDefaultRates = body.boolean("use_default_rates").value.value_or(true);
  a.hourlyRateMinor = body.integer("hourly_rate_minor", 0, kMoneyMax).value;
  a.costRateMinor = body.integer("cost_rate_minor", 0, kMoneyMax).value;
  a.budgetAmount = body.integer("budget_amount", 0, kMoneyMax).value;
  applyRates(a);
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto p = projectOf(tx, ctx, projectId);
    if (a.budgetAmount) requireFeature(tx, ctx.me(), "budgets");
    // The user must hold a membership in this organisation.
    if (!tx.people().membership(a.orgId, a.userId)) throw notFound("Member");
    // Unlike activities, a person can be allocated to a project only once, whatever the phase.
    if (tx.allocations().userAllocated(p.id, a.userId)) throw conflict("DUPLICATE_ALLOCATION", kDuplicatePerson);
    tx.work().insertUserAssignment(a);
    reply = userAllocationReply(tx, ctx, a);
  });
  return jsonReply(201, reply);
}

http::Response patchUserAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& id = idParam(ctx, "id", "People allocation");
  const Body body = ctx.body();
  body.allowOnly({"is_project_manager", "use_default_rates", "hourly_rate_minor", "cost_rate_minor", "budget_amount"});
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto a = tx.allocations().userAssignment(ctx.me().org.id, id);
    if (!a) throw notFound("People allocation");
    // An explicit null falls back to the add defaults: false for project manager, true for default
    // rates.
    if (auto f = body.boolean("is_project_manager"); f.present) a->isProjectManager = f.value.value_or(false);
    if (auto f = body.boolean("use_default_rates"); f.present) a->useDefaultRates = f.value.value_or(true);
    if (auto f = body.integer("hourly_rate_minor", 0, kMoneyMax); f.present) a->hourlyRateMinor = f.value;
    if (auto f = body.integer("cost_rate_minor", 0, kMoneyMax); f.present) a->costRateMinor = f.value;
    setBudgetAmount(tx, ctx, body, a->budgetAmount);
    // Applied after every field, so switching default rates on clears stored rates, even those
    // sent in the same body.
    applyRates(*a);
    tx.allocations().updateUserAssignment(*a);
    reply = userAllocationReply(tx, ctx, *a);
  });
  return jsonReply(200, reply);
}

http::Response removeUserAllocation(Ctx& ctx) {
  requireManager(ctx, "allocations");
  const auto& id = idParam(ctx, "id", "People allocation");
  ctx.store.write([&](Tx& tx) {
    if (!tx.allocations().userAssignment(ctx.me().org.id, id)) throw notFound("People allocation");
    tx.allocations().removeUserAssignment(ctx.me().org.id, id);
  });
  return noContent();
}

}  // namespace

// Allocations are created under their project's path but changed and removed by their own id.
void addAllocationRoutes(RouteTable& t) {
  t.add("POST", "/projects/:id/task-assignments", Access::Signed, addTaskAllocation);
  t.add("PATCH", "/task-assignments/:id", Access::Signed, patchTaskAllocation);
  t.add("DELETE", "/task-assignments/:id", Access::Signed, removeTaskAllocation);
  t.add("POST", "/projects/:id/user-assignments", Access::Signed, addUserAllocation);
  t.add("PATCH", "/user-assignments/:id", Access::Signed, patchUserAllocation);
  t.add("DELETE", "/user-assignments/:id", Access::Signed, removeUserAllocation);
}

}  // namespace velmora::api
