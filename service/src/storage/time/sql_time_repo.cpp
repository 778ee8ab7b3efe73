/*
 * Persists time entries and answers the timesheet queries over them: single lookups, filtered
 * lists, the running timer, recently used project/phase/task combinations and per-day totals.
 * Entry reads share kEntryColumns and kEntryFrom, which left-join the work item so its name comes
 * back with the entry. They decode through readEntryInto, whose indices must follow the column
 * list. entries() picks from sixteen prebuilt count/select pairs according to which filters are
 * set.
 */
#include "storage/time/sql_time_repo.h"

#include <array>

#include "domain/limits.h"

namespace velmora {

using sql::Statement;

namespace {

const char* const kEntryColumns =
    "e.id, e.org_id, e.user_id, e.project_id, e.phase_id, e.task_id, e.work_item_id, w.name, "
    "e.spent_date, e.hours_seconds, e.notes, e.billable, e.productive, e.paid, e.is_running, "
    "e.timer_started_at, e.started_time, e.ended_time, e.invoice_id, e.idempotency_key, "
    "e.created_at, e.updated_at";
const char* const kEntryFrom = " FROM time_entries e LEFT JOIN work_items w ON w.id = e.work_item_id";

// Fills an existing object so entries() can decode straight into a slot made by emplace_back.
// Column 7 is the joined work item name, null when the entry has no work item.
void readEntryInto(const Statement& q, TimeEntry& e) {
  e.id = q.text(0); e.orgId = q.text(1); e.userId = q.text(2); e.projectId = q.text(3);
  e.phaseId = q.optText(4); e.taskId = q.text(5); e.workItemId = q.optText(6);
  e.workItemName = q.optText(7); e.spentDate = q.text(8); e.hoursSeconds = q.integer(9);
  e.notes = q.optText(10); e.billable = q.boolean(11); e.productive = q.boolean(12);
  e.paid = q.boolean(13); e.isRunning = q.boolean(14); e.timerStartedAt = q.optInt(15);
  e.startedTime = q.optText(16); e.endedTime = q.optText(17); e.invoiceId = q.optText(18);
  e.idempotencyKey = q.optText(19); e.createdAt = q.integer(20); e.updatedAt = q.integer(21);
}

TimeEntry readEntry(const Statement& q) {
  TimeEntry e;
  readEntryInto(q, e);
  return e;
}

}  // namespace

// The work item name is not stored; it comes from the join on read.
void SqlTimeRepo::insertEntry(const TimeEntry& e) {
  db_.query("INSERT INTO time_entries (id, org_id, user_id, project_id, phase_id, task_id, "
            "work_item_id, spent_date, hours_seconds, notes, billable, productive, paid, "
            "is_running, timer_started_at, started_time, ended_time, invoice_id, idempotency_key, "
            "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(e.id, e.orgId, e.userId, e.projectId, e.phaseId, e.taskId, e.workItemId, e.spentDate, e.hoursSeconds,
            e.notes, e.billable, e.productive, e.paid, e.isRunning, e.timerStartedAt, e.startedTime, e.endedTime,
            e.invoiceId, e.idempotencyKey, e.createdAt, e.updatedAt)
      .run();
}

void SqlTimeRepo::updateEntry(const TimeEntry& e) {
  // User, invoice, idempotency key and creation time stay as stored; only the listed fields and
  // updated_at change.
  db_.query("UPDATE time_entries SET project_id=?, phase_id=?, task_id=?, work_item_id=?, "
            "spent_date=?, hours_seconds=?, notes=?, billable=?, productive=?, paid=?, "
            "is_running=?, timer_started_at=?, started_time=?, ended_time=?, updated_at=? "
            "WHERE id=? AND org_id=?")
      .bind(e.projectId, e.phaseId, e.taskId, e.workItemId, e.spentDate, e.hoursSeconds, e.notes, e.billable,
            e.productive, e.paid, e.isRunning, e.timerStartedAt, e.startedTime, e.endedTime, e.updatedAt, e.id,
            e.orgId)
      .run();
}

void SqlTimeRepo::deleteEntry(const std::string& orgId, const std::string& id) {
  db_.query("DELETE FROM time_entries WHERE org_id = ? AND id = ?").bind(orgId, id).run();
}

std::optional<TimeEntry> SqlTimeRepo::entry(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kEntryColumns + kEntryFrom + " WHERE e.org_id = ? AND e.id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readEntry(q);
}

std::vector<TimeEntry> SqlTimeRepo::entries(const EntryFilter& f) {
  // Only the filters given appear in the statement, so the planner can pick
  // the (org, user, day) or (org, project, day) index; each shape is cached.
  // The rows are counted first (from the index alone) so that a long list
  // is decoded in place rather than moved each time the vector grows.
  struct Variant {
    std::string count, select;
  };
  // Built once, on the first call, through function-local static initialisation. Bit i of the mask
  // adds clauses[i]; e.g. userId and from set give mask 1 | 4 = 5 and " WHERE e.org_id = ? AND
  // e.user_id = ? AND e.spent_date >= ?".
  static const auto kVariants = [] {
    std::array<Variant, 16> sql;
    const char* clauses[] = {" AND e.user_id = ?", " AND e.project_id = ?", " AND e.spent_date >= ?",
                             " AND e.spent_date <= ?"};
    for (std::size_t mask = 0; mask < sql.size(); ++mask) {
      std::string where = " WHERE e.org_id = ?";
      for (std::size_t i = 0; i < 4; ++i)
        if (mask & (1u << i)) where += clauses[i];
      sql[mask].count = "SELECT COUNT(*) FROM time_entries e" + where;
      // Within a day, entries with a start time sort before those without, since IS NULL yields 0
      // before 1.
      sql[mask].select = std::string("SELECT ") + kEntryColumns + kEntryFrom + where +
                         " ORDER BY e.spent_date, e.started_time IS NULL, e.started_time, e.created_at, e.id";
    }
    return sql;
  }();
  // This order must match clauses above, because bound() binds the set values in this order after
  // the org id.
  const OptString* filters[] = {&f.userId, &f.projectId, &f.from, &f.to};
  std::size_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (*filters[i]) mask |= 1u << i;
  const auto bound = [&](const std::string& sql) {
    auto q = db_.query(sql);
    // Parameters are numbered from 1. The org id always takes 1, and the set filters follow in
    // mask order.
    int index = 1;
    q.bindAt(index++, f.orgId);
    for (const auto* v : filters)
      if (*v) q.bindAt(index++, **v);
    return q;
  };
  std::vector<TimeEntry> out;
  {
    auto count = bound(kVariants[mask].count);
    // The count is only a capacity hint; if rows change before the select runs, the vector still
    // grows as needed.
    if (count.step()) out.reserve(static_cast<std::size_t>(count.integer(0)));
  }
  auto q = bound(kVariants[mask].select);
  while (q.step()) readEntryInto(q, out.emplace_back());
  return out;
}

std::optional<TimeEntry> SqlTimeRepo::runningEntry(const std::string& orgId, const std::string& userId) {
  // The partial unique index holds only running entries: one row, not a history.
  auto q = db_.query(std::string("SELECT ") + kEntryColumns + kEntryFrom +
                     " WHERE e.org_id = ? AND e.user_id = ? AND e.is_running = 1");
  q.bind(orgId, userId);
  if (!q.step()) return std::nullopt;
  return readEntry(q);
}

std::vector<RecentCombination> SqlTimeRepo::recentCombinations(const std::string& orgId, const std::string& userId,
                                                               std::size_t limit) {
  // ?2 is reused inside the subquery, so numbered parameters let three bound values fill four
  // places. The subquery returns the billable flag of the newest entry for the combination, and IS
  // NOT DISTINCT FROM makes two null phases match. Archived projects and tasks drop out, and
  // combinations are ordered by their latest creation time.
  auto q = db_.query(
      "SELECT e.project_id, p.name, e.phase_id, ph.name, e.task_id, t.name, "
      "(SELECT e2.billable FROM time_entries e2 WHERE e2.user_id = ?2 AND e2.project_id = e.project_id "
      "AND e2.task_id = e.task_id AND e2.phase_id IS NOT DISTINCT FROM e.phase_id "
      "ORDER BY e2.created_at DESC LIMIT 1), MAX(e.created_at) AS last_used "
      "FROM time_entries e JOIN projects p ON p.id = e.project_id JOIN tasks t ON t.id = e.task_id "
      "LEFT JOIN phases ph ON ph.id = e.phase_id "
      "WHERE e.org_id = ?1 AND e.user_id = ?2 AND p.archived_at IS NULL AND t.archived_at IS NULL "
      "GROUP BY e.project_id, p.name, e.phase_id, ph.name, e.task_id, t.name "
      "ORDER BY last_used DESC LIMIT ?3");
  q.bind(orgId, userId, static_cast<std::int64_t>(limit));
  std::vector<RecentCombination> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.optText(2), q.optText(3), q.text(4), q.text(5), q.boolean(6)});
  return out;
}

std::map<std::string, std::pair<std::int64_t, std::int64_t>> SqlTimeRepo::dailyTotals(
    const std::string& orgId, const std::string& userId, const std::string& from, const std::string& to,
    std::int64_t now) {
  // Each row contributes secs. A running timer with a start time counts (now - timer_started_at) /
  // 1000, taken as 0 if now is not after the start and capped at kMaxEntrySeconds; other rows use
  // hours_seconds. E.g. now 5,400,000 after the start gives 5400 when below the cap.
  auto q = db_.query(
      "SELECT spent_date, SUM(secs), SUM(CASE WHEN billable = 1 THEN secs ELSE 0 END) FROM ("
      "SELECT spent_date, billable, CASE WHEN is_running = 1 AND timer_started_at IS NOT NULL THEN "
      "(CASE WHEN ?1 <= timer_started_at THEN 0 WHEN (?1 - timer_started_at) / 1000 > ?6 THEN ?6 "
      "ELSE (?1 - timer_started_at) / 1000 END) "
      "ELSE hours_seconds END AS secs FROM time_entries "
      "WHERE org_id = ?2 AND user_id = ?3 AND spent_date BETWEEN ?4 AND ?5 AND productive = 1) totals "
      "GROUP BY spent_date");
  q.bind(now, orgId, userId, from, to, kMaxEntrySeconds);
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
  while (q.step()) out[q.text(0)] = {q.integer(1), q.integer(2)};
  return out;
}

}  // namespace velmora
