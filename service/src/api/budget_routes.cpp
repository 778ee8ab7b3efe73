// Budget use of a project, read by the time-entry forms to warn while typing.
#include "api/budget_report.h"
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/budget.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Money is shown only to those who may see the project's rates; hours are
// for everyone who logs time.
json budgetLineJson(const BudgetLine& l, bool showMoney) {
  // A single null stands in for every money field the caller may not see, so the keys stay in the
  // reply either way.
  const json hidden = nullptr;
  // Hours, percentages and flags go to every caller. excludedCurrencies is always empty and
  // missingBillableCurrencyCount is always 0 here.
  json j = {{"budgetSeconds", optional(l.budgetSeconds)},
            {"spentSeconds", optional(l.spentSeconds)},
            {"remainingSeconds", optional(l.remainingSeconds)},
            {"pctUsed", optional(l.pctUsed)},
            {"isOverBudget", l.isOverBudget},
            {"warnLevel", l.warnLevel},
            {"dataStatus", l.dataStatus},
            {"excludedCurrencies", json::array()},
            {"missingBillableRateCount", l.missingBillableRateCount},
            {"missingBillableCurrencyCount", 0}};
  j["budgetMinor"] = showMoney ? optional(l.budgetMinor) : hidden;
  j["spentMinor"] = showMoney ? optional(l.spentMinor) : hidden;
  j["remainingMinor"] = showMoney ? optional(l.remainingMinor) : hidden;
  j["currency"] = showMoney ? optional(l.currency) : hidden;
  // taskId and phaseId appear only on lines that carry a task id.
  if (l.taskId) {
    j["taskId"] = *l.taskId;
    j["phaseId"] = optional(l.phaseId);
  }
  return j;
}

http::Response budgetStatus(Ctx& ctx) {
  const std::string& id = idParam(ctx, "id", "Project");
  // The day defaults to today in the organisation's timezone, and an empty on query keeps that
  // default.
  DayNumber on = localDateIn(ctx.me().org.timezone, ctx.now);
  if (const auto* text = ctx.query("on"); text && !text->empty()) {
    const auto parsed = parseDate(*text);
    if (!parsed) throw badRequest("on must be a date (YYYY-MM-DD)");
    on = *parsed;
  }
  json reply;
  // The project lookup, the money visibility check and the report all run inside one read
  // transaction. The lookup is scoped by org id, so an id from another organisation also gives not
  // found.
  ctx.store.read([&](Tx& tx) {
    const auto project = tx.work().project(ctx.me().org.id, id);
    if (!project) throw notFound("Project");
    const bool showMoney = Visibility::of(tx, ctx.me()).projectMoney(project->id);
    reply = budgetStatusJson(tx, *project, on, ctx.now, showMoney);
  });
  return jsonReply(200, reply);
}

}  // namespace

json budgetStatusJson(Tx& tx, const Project& project, DayNumber on, Millis now, bool showMoney,
                      const std::vector<TimeEntry>* projectEntries) {
  const auto& orgId = project.orgId;
  const auto assignments = tx.work().taskAssignments(orgId, project.id);
  std::map<std::string, Task> tasks;
  for (auto& t : tx.work().tasks(orgId, "all")) tasks[t.id] = t;
  std::map<std::string, UserAssignment> people;
  for (auto& u : tx.work().userAssignments(orgId, project.id))
    if (u.isActive) people[u.userId] = u;
  // from and to may each be empty, which means no bound on that side.
  const auto [from, to] = budgetWindow(project, on);
  std::vector<TimeEntry> loaded;
  const std::vector<TimeEntry>* entries = projectEntries;
  // Without entries from the caller, the store is queried with the window as its filter.
  if (!entries) {
    EntryFilter filter;
    filter.orgId = orgId;
    filter.projectId = project.id;
    filter.from = from;
    filter.to = to;
    loaded = tx.time().entries(filter);
    entries = &loaded;
  } else if (from || to) {
    for (const auto& e : *projectEntries)
      if ((!from || e.spentDate >= *from) && (!to || e.spentDate <= *to)) loaded.push_back(e);
    entries = &loaded;
  }
  // entries points either at the caller's vector or at loaded, and both outlive this call.
  const BudgetStatus status = computeBudgetStatus({project, assignments, tasks, people, *entries, now});
  json lines = json::array();
  for (const auto& l : status.assignments) lines.push_back(budgetLineJson(l, showMoney));
  return {{"budgetBy", status.budgetBy},
          {"budgetIsMonthly", status.budgetIsMonthly},
          {"overBudgetPct", status.overBudgetPct ? json(*status.overBudgetPct) : json(nullptr)},
          {"project", budgetLineJson(status.project, showMoney)},
          {"assignments", lines}};
}

// Any signed-in caller may call this route; the handler decides who sees money.
void addBudgetRoutes(RouteTable& t) {
  t.add("GET", "/projects/:id/budget-status", Access::Signed, budgetStatus);
}

}  // namespace velmora::api
