// Logging against a tracked sheet row: the links in the sheet and the
// companion's outbox replays land here.
#include "api/commands.h"
#include "api/entry_support.h"
#include "api/serialize.h"

namespace velmora::api {

namespace {

// The row's work item, or the refusal the log-time page turns into words.
WorkItem loggableRow(Tx& tx, const Ctx& ctx, const SheetRow& row) {
  const auto& orgId = ctx.me().org.id;
  // The row is looked up by region, sheet and row number within the caller's organisation.
  auto item = tx.work().workItemForRow(orgId, row.region, row.sheet, row.row);
  if (!item) {
    // A missing mapping is split in two: on a tracked sheet only the row is unlinked, while
    // otherwise the whole sheet is unknown.
    if (tx.work().sheetTracked(orgId, row.region, row.sheet))
      throw ApiError(404, "ROW_NOT_MAPPED", "This Smartsheet row is not linked to a work item yet.");
    throw ApiError(404, "SHEET_NOT_MAPPED", "Smartsheet row is not mapped to any Orvane work item");
  }
  // Quarantined and archived items share the ROW_NOT_MAPPED code but come as 409, and a quarantine
  // carries its reason.
  if (item->quarantineReason)
    throw ApiError(409, "ROW_NOT_MAPPED", "This row is quarantined: " + *item->quarantineReason);
  if (item->archivedAt) throw ApiError(409, "ROW_NOT_MAPPED", "This work item has been archived.");
  const auto& me = ctx.me().user.id;
  // An empty assignee list lets anyone log; otherwise the caller must be one of the assignees.
  if (!item->assigneeIds.empty() &&
      std::find(item->assigneeIds.begin(), item->assigneeIds.end(), me) == item->assigneeIds.end())
    throw forbidden("This Smartsheet row is assigned to someone else.", "ROW_ASSIGNED_TO_SOMEONE_ELSE");
  return *item;
}

std::string activityFor(Tx& tx, const Ctx& ctx, const WorkItem& item) {
  // The row's own task type wins, then the organisation's default task, and with neither the
  // request is refused with 409.
  if (item.taskTypeId) return *item.taskTypeId;
  if (auto task = tx.work().defaultTask(ctx.me().org.id)) return task->id;
  throw conflict("NO_DEFAULT_TASK_TYPE",
                 "This row names no activity and the organisation has no default activity.");
}

EntryTarget targetForRow(Tx& tx, const Ctx& ctx, const SheetRow& row, const std::string& spentDate) {
  const auto item = loggableRow(tx, ctx, row);
  const auto target = resolveEntryTarget(tx, ctx.me(), item.projectId, activityFor(tx, ctx, item),
                                         item.phaseId, item.id);
  // The approved-week check comes after the row and target checks, so row problems are reported
  // first.
  if (weekIsApproved(tx, ctx.me(), ctx.me().user.id, spentDate)) {
    const auto refusal = approvalRefusal();
    throw conflict(refusal.code, refusal.message);
  }
  return target;
}

http::Response resolve(Ctx& ctx) {
  nlohmann::json j;
  const auto q = [&](const char* k) { const auto* v = ctx.query(k); return v ? *v : std::string(); };
  // The query values are shaped into a body so the row is parsed and checked the same way as a
  // start request; only cmd.row is used below.
  nlohmann::json asBody = {{"region", q("region")}, {"sheet", q("sheet")}, {"row", q("row")},
                           {"spent_date", "2000-01-01"}};
  const auto cmd = parseTrackStart(Body(asBody));
  ctx.store.read([&](Tx& tx) {
    auto item = tx.work().workItemForRow(ctx.me().org.id, cmd.row.region, cmd.row.sheet, cmd.row.row);
    // Quarantined or archived rows return 200 with a status instead of an error, so the page can
    // describe them.
    if (item && (item->quarantineReason || item->archivedAt)) {
      j = {{"status", item->quarantineReason ? "quarantined" : "archived"},
           {"reason", optional(item->quarantineReason)}};
      return;
    }
    // From here the row must be loggable, and any other refusal from loggableRow propagates as an
    // error.
    const auto live = loggableRow(tx, ctx, cmd.row);
    const auto project = tx.work().project(ctx.me().org.id, live.projectId);
    if (!project) throw notFound("Project");
    ensureCanLogTo(tx, ctx.me(), *project);
    nlohmann::json phase = nullptr, taskType = nullptr;
    if (live.phaseId)
      for (const auto& p : tx.work().projectPhases(ctx.me().org.id, live.projectId))
        if (p.phaseId == *live.phaseId) phase = {{"name", p.name}};
    if (live.taskTypeId)
      if (auto t = tx.work().task(ctx.me().org.id, *live.taskTypeId)) taskType = {{"name", t->name}};
    nlohmann::json assignees = nlohmann::json::array();
    for (const auto& id : live.assigneeIds)
      if (auto u = tx.people().user(id)) assignees.push_back({{"userId", u->id}, {"name", u->name}});
    std::optional<TaskAssignment> allocation;
    // The task follows the same order as activityFor, but yields an empty id instead of throwing
    // when neither a task type nor a default exists.
    const std::string taskId = live.taskTypeId ? *live.taskTypeId : (tx.work().defaultTask(ctx.me().org.id) ? tx.work().defaultTask(ctx.me().org.id)->id : "");
    for (const auto& a : tx.work().taskAssignments(ctx.me().org.id, live.projectId))
      if (a.taskId == taskId && a.phaseId == live.phaseId) allocation = a;
    const auto task = tx.work().task(ctx.me().org.id, taskId);
    // With no task found, billable defaults to true unless the project is non_billable or bills by
    // none.
    const bool billable = task ? decideBillable(*project, allocation, *task)
                               : !(project->type == "non_billable" || project->billBy == "none");
    j = {{"workItem", {{"name", live.name}, {"budgetHoursSeconds", optional(live.budgetHoursSeconds)}}},
         {"project", {{"id", project->id}, {"name", project->name}}},
         {"phase", phase},
         {"taskType", taskType},
         {"assignees", assignees},
         {"billableDefault", billable}};
  });
  return jsonReply(200, j);
}

http::Response startOnRow(Ctx& ctx) {
  const auto cmd = parseTrackStart(ctx.body());
  http::Response r;
  ctx.store.write([&](Tx& tx) {
    r = idempotent(tx, ctx, cmd.idempotencyKey, [&] {
      const auto target = targetForRow(tx, ctx, cmd.row, cmd.spentDate);
      // Starting here replaces whatever timer was running.
      if (auto running = tx.time().runningEntry(ctx.me().org.id, ctx.me().user.id))
        stopRunningTimer(tx, ctx, *running);
      auto e = newEntry(ctx, target, cmd.spentDate);
      e.notes = cmd.notes;
      e.isRunning = true;
      // Unlike the plain timer start, a row timer always starts at the current time.
      e.timerStartedAt = ctx.now;
      e.idempotencyKey = cmd.idempotencyKey;
      tx.time().insertEntry(e);
      return jsonTextReply(201, timeEntryText(e));
    });
  });
  return r;
}

http::Response logOnRow(Ctx& ctx) {
  const auto cmd = parseTrackLog(ctx.body());
  http::Response r;
  ctx.store.write([&](Tx& tx) {
    r = idempotent(tx, ctx, cmd.idempotencyKey, [&] {
      const auto target = targetForRow(tx, ctx, cmd.row, cmd.spentDate);
      auto e = newEntry(ctx, target, cmd.spentDate);
      // The caller's billable choice is applied on top of the default derived from the row's
      // target.
      e.billable = applyBillableChoice(target.billable, cmd.billable);
      e.hoursSeconds = cmd.hoursSeconds;
      e.startedTime = cmd.startedTime;
      e.endedTime = cmd.endedTime;
      e.notes = cmd.notes;
      e.idempotencyKey = cmd.idempotencyKey;
      tx.time().insertEntry(e);
      return jsonTextReply(201, timeEntryText(e));
    });
  });
  return r;
}

}  // namespace

void addTrackRoutes(RouteTable& t) {
  t.add("GET", "/track/resolve", Access::Signed, resolve);
  t.add("POST", "/track/timer/start", Access::Signed, startOnRow);
  t.add("POST", "/track/log", Access::Signed, logOnRow);
}

}  // namespace velmora::api
