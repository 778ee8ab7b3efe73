// Time entries and the running timer.
#include "api/commands.h"
#include "api/entry_support.h"
#include "api/serialize.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

OptString dateQuery(const Ctx& ctx, const std::string& key) {
  const auto* v = ctx.query(key);
  if (!v || v->empty()) return std::nullopt;
  if (!parseDate(*v)) throw badRequest(key + " must be a date (YYYY-MM-DD)");
  return *v;
}

OptString uuidQuery(const Ctx& ctx, const std::string& key) {
  const auto* v = ctx.query(key);
  if (!v || v->empty()) return std::nullopt;
  if (!isUuid(*v)) throw badRequest(key + " must be a UUID");
  return *v;
}

http::Response listEntries(Ctx& ctx) {
  EntryFilter f;
  f.orgId = ctx.me().org.id;
  f.from = dateQuery(ctx, "from");
  f.to = dateQuery(ctx, "to");
  // Dates are validated as YYYY-MM-DD, so comparing the strings orders them as dates: from
  // 2024-03-10 with to 2024-03-09 is refused.
  if (f.from && f.to && *f.from > *f.to) throw badRequest("from must not be after to");
  f.projectId = uuidQuery(ctx, "project_id");
  const auto userId = uuidQuery(ctx, "user_id");
  const bool manager = ctx.me().isManager();
  // A member may name only their own user_id. With no user_id, a manager who gives project_id sees
  // every user's entries on that project, and without project_id sees only their own.
  if (userId && *userId != ctx.me().user.id && !manager)
    throw forbidden("You can only see your own time entries");
  // Managers looking at a project see everyone's time on it.
  if (userId) f.userId = userId;
  else if (!(manager && f.projectId)) f.userId = ctx.me().user.id;

  std::vector<TimeEntry> list;
  ctx.store.read([&](Tx& tx) { list = tx.time().entries(f); });
  return jsonTextReply(200, timeEntryListText(list));
}

http::Response createEntry(Ctx& ctx) {
  // The body is parsed before the transaction opens, so a malformed request fails without touching
  // the store.
  const auto cmd = parseCreateEntry(ctx.body());
  http::Response r;
  ctx.store.write([&](Tx& tx) {
    // Everything inside idempotent runs under the command's key, so a retried request carrying the
    // same key can receive the stored reply instead of creating a second entry.
    r = idempotent(tx, ctx, cmd.idempotencyKey, [&] {
      const auto target = resolveEntryTarget(tx, ctx.me(), cmd.projectId, cmd.taskId, cmd.phaseId, cmd.workItemId);
      // New entries go on the caller's own week, so the approval check uses the caller's id for
      // the spent date.
      if (weekIsApproved(tx, ctx.me(), ctx.me().user.id, cmd.spentDate)) {
        const auto refusal = approvalRefusal();
        throw conflict(refusal.code, refusal.message);
      }
      auto e = newEntry(ctx, target, cmd.spentDate);
      e.hoursSeconds = cmd.hoursSeconds;
      e.notes = cmd.notes;
      e.idempotencyKey = cmd.idempotencyKey;
      tx.time().insertEntry(e);
      return jsonTextReply(201, timeEntryText(e));
    });
  });
  return r;
}

// Members change only their own entries; managers any in the organisation.
TimeEntry entryForWrite(Tx& tx, const Ctx& ctx) {
  const std::string& id = ctx.param("id");
  // An id that is not a UUID gives the same 404 as an unknown entry.
  if (!isUuid(id)) throw notFound("Time entry");
  auto e = tx.time().entry(ctx.me().org.id, id);
  // Another person's entry looks missing to a non-manager, rather than forbidden.
  if (!e || (e->userId != ctx.me().user.id && !ctx.me().isManager())) throw notFound("Time entry");
  return *e;
}

http::Response updateEntry(Ctx& ctx) {
  const auto cmd = parseUpdateEntry(ctx.body());
  std::string j;
  ctx.store.write([&](Tx& tx) {
    auto e = entryForWrite(tx, ctx);
    // The lock check runs on the entry as stored, before any field changes, so the original week's
    // state decides whether editing is allowed at all.
    refuseIfLocked(tx, ctx.me(), e);
    if (cmd.spentDate.value && *cmd.spentDate.value != e.spentDate) {
      // The target week is checked only when the date actually moves, and it is the entry owner's
      // week (e.userId), which matters when a manager edits someone else's entry.
      if (weekIsApproved(tx, ctx.me(), e.userId, *cmd.spentDate.value)) {
        const auto refusal = approvalRefusal();
        throw conflict(refusal.code, refusal.message);
      }
      e.spentDate = *cmd.spentDate.value;
    }
    // Any one of the four target fields re-resolves the whole target, and billable, productive and
    // paid are re-derived from it.
    if (cmd.projectId.present || cmd.taskId.present || cmd.phaseId.present || cmd.workItemId.present) {
      const std::string projectId = cmd.projectId.value.value_or(e.projectId);
      const std::string taskId = cmd.taskId.value.value_or(e.taskId);
      // When only the project changes, the old phase and work item are dropped unless given, since
      // they belonged to the previous project.
      const OptString phaseId = cmd.phaseId.present ? cmd.phaseId.value
                                : projectId == e.projectId ? e.phaseId : std::nullopt;
      const OptString workItemId = cmd.workItemId.present ? cmd.workItemId.value
                                   : projectId == e.projectId ? e.workItemId : std::nullopt;
      const auto target = resolveEntryTarget(tx, ctx.me(), projectId, taskId, phaseId, workItemId);
      e.projectId = projectId;
      e.taskId = taskId;
      e.phaseId = phaseId;
      e.workItemId = workItemId;
      e.billable = target.billable;
      e.productive = target.productive;
      e.paid = target.paid;
    }
    if (cmd.hoursSeconds.value) {
      // For a running entry, hours move the start back instead: 5400 seconds puts timerStartedAt
      // 5,400,000 ms before now, so the timer reads 1h30m.
      if (e.isRunning) e.timerStartedAt = ctx.now - *cmd.hoursSeconds.value * 1000;
      else e.hoursSeconds = *cmd.hoursSeconds.value;
    }
    if (cmd.notes.present) e.notes = cmd.notes.value;
    e.updatedAt = ctx.now;
    tx.time().updateEntry(e);
    // The entry is read back so the reply shows the row as stored.
    j = timeEntryText(*tx.time().entry(e.orgId, e.id));
  });
  return jsonTextReply(200, std::move(j));
}

http::Response deleteEntry(Ctx& ctx) {
  ctx.store.write([&](Tx& tx) {
    const auto e = entryForWrite(tx, ctx);
    refuseIfLocked(tx, ctx.me(), e);
    tx.time().deleteEntry(e.orgId, e.id);
  });
  return noContent();
}

http::Response startTimer(Ctx& ctx) {
  const auto cmd = parseStartTimer(ctx.body());
  http::Response r;
  ctx.store.write([&](Tx& tx) {
    r = idempotent(tx, ctx, cmd.idempotencyKey, [&] {
      // Each user has at most one running timer in the organisation. Since the check sits inside
      // idempotent, a replayed start is not refused by the timer it created.
      if (tx.time().runningEntry(ctx.me().org.id, ctx.me().user.id))
        throw conflict("TIMER_ALREADY_RUNNING", "A timer is already running");
      const auto target = resolveEntryTarget(tx, ctx.me(), cmd.projectId, cmd.taskId, cmd.phaseId, cmd.workItemId);
      if (weekIsApproved(tx, ctx.me(), ctx.me().user.id, cmd.spentDate)) {
        const auto refusal = approvalRefusal();
        throw conflict(refusal.code, refusal.message);
      }
      auto e = newEntry(ctx, target, cmd.spentDate);
      e.billable = applyBillableChoice(target.billable, cmd.billable);
      e.notes = cmd.notes;
      e.isRunning = true;
      // initialSeconds back-dates the start, so a timer can begin already showing elapsed time.
      e.timerStartedAt = ctx.now - cmd.initialSeconds * 1000;
      e.idempotencyKey = cmd.idempotencyKey;
      tx.time().insertEntry(e);
      return jsonTextReply(201, timeEntryText(e));
    });
  });
  return r;
}

// A timer forgotten over a weekend ends at the one-day limit, so the entry
// can still be saved from the entry forms; it ends that long after its start.
TimeEntry stopRunning(Tx& tx, const Ctx& ctx, TimeEntry e) {
  // A running entry with no start time is measured from now.
  e.hoursSeconds = timerSeconds(e.timerStartedAt.value_or(ctx.now), ctx.now);
  e.isRunning = false;
  e.updatedAt = ctx.now;
  tx.time().updateEntry(e);
  return e;
}

http::Response stopTimer(Ctx& ctx) {
  Body::parse(ctx.req.body, true);  // the body is an empty object; anything else is still JSON
  std::string j;
  ctx.store.write([&](Tx& tx) {
    auto running = tx.time().runningEntry(ctx.me().org.id, ctx.me().user.id);
    if (!running) throw ApiError(404, "NO_RUNNING_TIMER", "No timer is running");
    // Only the caller's own running timer can be stopped here.
    j = timeEntryText(stopRunning(tx, ctx, *running));
  });
  return jsonTextReply(200, std::move(j));
}

http::Response currentTimer(Ctx& ctx) {
  std::string j = "null";
  ctx.store.read([&](Tx& tx) {
    // With no running timer the reply is the JSON literal null, with status 200.
    if (auto e = tx.time().runningEntry(ctx.me().org.id, ctx.me().user.id)) j = timeEntryText(*e);
  });
  return jsonTextReply(200, std::move(j));
}

http::Response recent(Ctx& ctx) {
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // The ten most recent combinations for the caller are returned.
    for (const auto& r : tx.time().recentCombinations(ctx.me().org.id, ctx.me().user.id, 10))
      list.push_back(recentJson(r));
  });
  return jsonReply(200, list);
}

}  // namespace

// Shared with the sheet-row timer, which replaces a running timer.
TimeEntry stopRunningTimer(Tx& tx, const Ctx& ctx, const TimeEntry& running) {
  // This gives code outside this file a way to stop the caller's timer while keeping stopRunning
  // private.
  return stopRunning(tx, ctx, running);
}

void addTimeEntryRoutes(RouteTable& t) {
  t.add("GET", "/time-entries", Access::Signed, listEntries);
  t.add("POST", "/time-entries", Access::Signed, createEntry);
  t.add("PATCH", "/time-entries/:id", Access::Signed, updateEntry);
  t.add("DELETE", "/time-entries/:id", Access::Signed, deleteEntry);
  t.add("POST", "/time-entries/timer/start", Access::Signed, startTimer);
  t.add("POST", "/time-entries/timer/stop", Access::Signed, stopTimer);
  t.add("GET", "/time-entries/timer/current", Access::Signed, currentTimer);
  t.add("GET", "/time-entries/recent", Access::Signed, recent);
}

}  // namespace velmora::api
