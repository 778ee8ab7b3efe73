/*
 * Stores weekly timesheet approvals, one row per organisation, person and week start. Writers
 * upsert on that key, so resubmitting or re-deciding a week changes its existing row and keeps its
 * id. Every read shares one column list and readApproval, and every query is scoped by org_id.
 */
#include "storage/approvals/sql_approval_repo.h"

#include <array>

#include "util/crypto.h"
#include "util/dates.h"

namespace velmora {

using sql::Statement;

namespace {

const char* const kApprovalSelect =
    "SELECT id, org_id, user_id, week_start, status, submitted_at, reviewed_at, note FROM timesheet_approvals ";

WeekApproval readApproval(const Statement& q) {
  // Positions follow kApprovalSelect's column list; the RETURNING list in submitWeekApproval names
  // the same columns in the same order.
  return WeekApproval{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.optInt(5), q.optInt(6), q.optText(7)};
}

}  // namespace

bool SqlApprovalRepo::dayInApprovedWeek(const std::string& orgId, const std::string& userId, const std::string& day) {
  // By dates, not by today's week start: the organisation may since have
  // moved the first day of its weeks. The week's earliest start is worked
  // out here, since date arithmetic differs between engines.
  const auto parsed = parseDate(day);
  // A day that does not parse answers false instead of throwing.
  if (!parsed) return false;
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM timesheet_approvals WHERE org_id = ? AND "
                     "user_id = ? AND status = 'approved' AND week_start <= ? AND week_start >= ?)");
  // A week covers a day when it started on that day or up to six days before: for day D, D−6 ≤
  // week_start ≤ D.
  q.bind(orgId, userId, day, formatDate(*parsed - 6));
  return q.step() && q.boolean(0);
}

void SqlApprovalRepo::setWeekApproval(const std::string& orgId, const std::string& userId,
                                      const std::string& weekStart, const std::string& status) {
  // The new id is used only for a new row; on conflict the existing id stays and only the status
  // changes.
  db_.query("INSERT INTO timesheet_approvals (org_id, user_id, week_start, status, id) VALUES (?,?,?,?,?) "
            "ON CONFLICT (org_id, user_id, week_start) DO UPDATE SET status = excluded.status")
      .bind(orgId, userId, weekStart, status, newUuid())
      .run();
}

std::vector<WeekApproval> SqlApprovalRepo::listWeekApprovals(const std::string& orgId, const ApprovalFilter& f) {
  // Only the filters given appear in the statement (an untyped "? IS NULL"
  // is not something every engine can plan); each shape is cached.
  static const auto kVariants = [] {
    std::array<std::string, 16> sql;
    const char* clauses[] = {" AND user_id = ?", " AND status = ?", " AND week_start >= ?", " AND week_start <= ?"};
    for (std::size_t mask = 0; mask < sql.size(); ++mask) {
      sql[mask] = std::string(kApprovalSelect) + "WHERE org_id = ?";
      for (std::size_t i = 0; i < 4; ++i)
        if (mask & (1u << i)) sql[mask] += clauses[i];
      sql[mask] += " ORDER BY week_start DESC, submitted_at DESC NULLS LAST, id";
    }
    return sql;
  }();
  // Bit i stands for filter i: with person and "to" given the mask is 1 + 8 = 9, which appends "
  // AND user_id = ? AND week_start <= ?" and binds them in that order after org_id.
  const OptString* filters[] = {&f.userId, &f.status, &f.from, &f.to};
  std::size_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (*filters[i]) mask |= 1u << i;
  auto q = db_.query(kVariants[mask]);
  int index = 1;
  q.bindAt(index++, orgId);
  for (const auto* v : filters)
    if (*v) q.bindAt(index++, **v);
  std::vector<WeekApproval> out;
  while (q.step()) out.push_back(readApproval(q));
  return out;
}

std::optional<WeekApproval> SqlApprovalRepo::findWeekApproval(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string(kApprovalSelect) + "WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readApproval(q);
}

WeekApproval SqlApprovalRepo::submitWeekApproval(const std::string& orgId, const std::string& userId,
                                                 const std::string& weekStart, std::int64_t at) {
  // On conflict the row goes back to pending with the new submitted_at and reviewed_at cleared;
  // its id and note are kept.
  auto q = db_.query("INSERT INTO timesheet_approvals (org_id, user_id, week_start, status, id, submitted_at) "
                     "VALUES (?,?,?,'pending',?,?) "
                     "ON CONFLICT (org_id, user_id, week_start) DO UPDATE SET status = 'pending', "
                     "submitted_at = excluded.submitted_at, reviewed_at = NULL "
                     "RETURNING id, org_id, user_id, week_start, status, submitted_at, reviewed_at, note");
  q.bind(orgId, userId, weekStart, newUuid(), at);
  // RETURNING yields a row for both insert and update, so no row is treated as an error.
  if (!q.step()) throw sql::SqlError(sql::ErrorKind::Other, "approval upsert returned no row");
  auto saved = readApproval(q);
  q.run();
  return saved;
}

void SqlApprovalRepo::decideWeekApproval(const std::string& orgId, const std::string& id, const std::string& status,
                                         const std::optional<std::string>& note, std::int64_t at) {
  // An id matching no row of the organisation changes nothing, and nothing here reports that.
  db_.query("UPDATE timesheet_approvals SET status = ?, note = ?, reviewed_at = ? WHERE org_id = ? AND id = ?")
      .bind(status, note, at, orgId, id)
      .run();
}

}  // namespace velmora
