/*
 * Reads and writes clients and gathers what a portfolio summary needs about their work. Uninvoiced
 * billable time is streamed to a callback in two passes, first as grouped finished entries and
 * then as each running timer on its own. Other queries give people's allocations, whether any
 * invoiced time exists, and the latest entry change per project, optionally narrowed to one
 * client.
 */
#include "storage/clients/sql_client_repo.h"

namespace velmora {

namespace {

// The order matches readClient's indexes and the insert's column list.
const char* const kColumns = "id, org_id, name, currency, archived_at";

// archived_at is optional; a client that is not archived has none.
Client readClient(const sql::Statement& q) { return Client{q.text(0), q.text(1), q.text(2), q.text(3), q.optInt(4)}; }

}  // namespace

void SqlClientRepo::insert(const Client& c) {
  db_.query("INSERT INTO clients (id, org_id, name, currency, archived_at) VALUES (?,?,?,?,?)")
      .bind(c.id, c.orgId, c.name, c.currency, c.archivedAt)
      .run();
}

void SqlClientRepo::update(const Client& c) {
  // Scoped by org as well as id, so a client of another organisation is never changed.
  db_.query("UPDATE clients SET name = ?, currency = ?, archived_at = ? WHERE org_id = ? AND id = ?")
      .bind(c.name, c.currency, c.archivedAt, c.orgId, c.id)
      .run();
}

// Sorted case-insensitively by name, with id as the tie-break for equal names.
std::vector<Client> SqlClientRepo::list(const std::string& orgId, bool includeArchived) {
  std::string sql = std::string("SELECT ") + kColumns + " FROM clients WHERE org_id = ?";
  if (!includeArchived) sql += " AND archived_at IS NULL";
  sql += " ORDER BY lower(name), id";
  auto q = db_.query(sql);
  q.bind(orgId);
  std::vector<Client> out;
  while (q.step()) out.push_back(readClient(q));
  return out;
}

std::optional<Client> SqlClientRepo::find(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kColumns + " FROM clients WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readClient(q);
}

// Inactive allocations are included; is_active is returned for the caller to check.
std::vector<UserAssignment> SqlClientRepo::peopleAllocations(const std::string& orgId) {
  auto q = db_.query("SELECT id, org_id, project_id, user_id, is_project_manager, use_default_rates, "
                     "hourly_rate_minor, cost_rate_minor, budget_amount, is_active FROM user_assignments "
                     "WHERE org_id = ?");
  q.bind(orgId);
  std::vector<UserAssignment> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.boolean(4), q.boolean(5), q.optInt(6), q.optInt(7),
                   q.optInt(8), q.boolean(9)});
  return out;
}

void SqlClientRepo::uninvoicedTime(const std::string& orgId, const OptString& clientId,
                                   const std::function<void(const EntryGroup&)>& each) {
  // Uses numbered placeholders so the outer query's ?1 is reused; without a client there is no ?2
  // to bind.
  const std::string ofClient =
      clientId ? " AND project_id IN (SELECT id FROM projects WHERE org_id = ?1 AND client_id = ?2)" : "";
  const auto bindTo = [&](sql::Statement& q) {
    if (clientId) q.bind(orgId, *clientId);
    else q.bind(orgId);
  };
  // The database does the counting, in the order of an index that holds
  // only this time (time_entries_uninvoiced_days): invoiced history costs
  // nothing here, and a few thousand groups come back for a few hundred
  // thousand entries.
  {
    auto q = db_.query(
        "SELECT project_id, task_id, phase_id, user_id, hours_seconds, count(*) FROM time_entries "
        "WHERE org_id = ?1 AND billable = 1 AND invoice_id IS NULL AND is_running = 0" + ofClient +
        " GROUP BY project_id, task_id, phase_id, user_id, hours_seconds");
    bindTo(q);
    // Reused for every row. All fields are reset except timerStartedAt, which this query never
    // sets. The callback gets a reference, so it must copy anything it keeps.
    EntryGroup g;
    while (q.step()) {
      g.projectId = q.text(0); g.taskId = q.text(1); g.phaseId = q.optText(2); g.userId = q.text(3);
      g.seconds = q.integer(4); g.count = q.integer(5);
      each(g);
    }
  }
  // Running timers are not grouped, so each row keeps its own timer_started_at.
  auto q = db_.query("SELECT project_id, task_id, phase_id, user_id, hours_seconds, timer_started_at "
                     "FROM time_entries WHERE org_id = ?1 AND billable = 1 AND invoice_id IS NULL AND "
                     "is_running = 1" + ofClient);
  bindTo(q);
  // A fresh group, so count keeps its default here while timerStartedAt is read for each row.
  EntryGroup g;
  while (q.step()) {
    g.projectId = q.text(0); g.taskId = q.text(1); g.phaseId = q.optText(2); g.userId = q.text(3);
    g.seconds = q.integer(4); g.timerStartedAt = q.optInt(5);
    each(g);
  }
}

bool SqlClientRepo::hasInvoicedTime(const std::string& orgId, const std::string& clientId) {
  // Stops at the first invoiced entry found; the project must belong to the same organisation as
  // the entry.
  auto q = db_.query("SELECT 1 FROM time_entries e JOIN projects p ON p.id = e.project_id WHERE e.org_id = ? "
                     "AND p.org_id = ? AND p.client_id = ? AND e.invoice_id IS NOT NULL LIMIT 1");
  q.bind(orgId, orgId, clientId);
  return q.step();
}

std::vector<std::pair<std::string, Millis>> SqlClientRepo::lastEntryChanges(const std::string& orgId,
                                                                             const OptString& clientId) {
  // One index probe per project (time_entries_project_changes), not a pass
  // over the entries.
  auto q = db_.query(std::string("SELECT p.id, (SELECT max(e.updated_at) FROM time_entries e WHERE e.project_id = p.id) "
                                 "FROM projects p WHERE p.org_id = ?1") +
                     (clientId ? " AND p.client_id = ?2" : ""));
  if (clientId) q.bind(orgId, *clientId);
  else q.bind(orgId);
  std::vector<std::pair<std::string, Millis>> out;
  // A project with no entries gives a NULL maximum and is left out.
  while (q.step())
    if (!q.isNull(1)) out.emplace_back(q.text(0), q.integer(1));
  return out;
}

}  // namespace velmora
