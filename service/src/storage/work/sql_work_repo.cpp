/*
 * Stores an organisation's work structure in SQL: clients, projects, the phase catalogue and
 * per-project phases, entry types, tasks, task and user assignments, and work items tied to sheet
 * rows. Rows are decoded by read helpers keyed to column-list constants, whose order must match
 * their indices. A task's phase ids and a work item's assignees live in link tables. After the
 * main query, a second query reads them and attach matches them to records by id. Writes to a
 * record and its links run as separate statements in sequence.
 */
#include "storage/work/sql_work_repo.h"

#include <unordered_map>

#include "storage/rows.h"

namespace velmora {

using namespace rows;
using sql::Statement;

namespace {

// The last column resolves the project's currency: its own override, else its client's currency,
// else the organisation default. The left join keeps projects without a client.
const char* const kProjectColumns =
    "p.id, p.org_id, p.client_id, p.name, p.code, p.type, p.bill_by, p.hourly_rate_minor, "
    "p.fee_minor, p.budget_by, p.budget_amount, p.budget_is_monthly, p.over_budget_pct, "
    "p.starts_on, p.ends_on, p.notes, p.currency_override, p.is_active, p.archived_at, "
    "COALESCE(p.currency_override, c.currency, o.default_currency)";
const char* const kProjectFrom =
    " FROM projects p JOIN orgs o ON o.id = p.org_id LEFT JOIN clients c ON c.id = p.client_id";

// Column 19 reads the resolved currency into effectiveCurrency, which insertProject does not write
// back.
Project readProject(const Statement& q) {
  Project p;
  p.id = q.text(0); p.orgId = q.text(1); p.clientId = q.optText(2); p.name = q.text(3);
  p.code = q.optText(4); p.type = q.text(5); p.billBy = q.text(6); p.hourlyRateMinor = q.optInt(7);
  p.feeMinor = q.optInt(8); p.budgetBy = q.text(9); p.budgetAmount = q.optInt(10);
  p.budgetIsMonthly = q.boolean(11); p.overBudgetPct = q.optReal(12); p.startsOn = q.optText(13);
  p.endsOn = q.optText(14); p.notes = q.optText(15); p.currencyOverride = q.optText(16);
  p.isActive = q.boolean(17); p.archivedAt = q.optInt(18); p.effectiveCurrency = q.optText(19);
  return p;
}

const char* const kTaskColumns =
    "id, org_id, name, is_default, default_billable, default_hourly_rate_minor, entry_type_id, archived_at";

Task readTask(const Statement& q) {
  Task t;
  t.id = q.text(0); t.orgId = q.text(1); t.name = q.text(2); t.isDefault = q.boolean(3);
  t.defaultBillable = q.boolean(4); t.defaultHourlyRateMinor = q.optInt(5);
  t.entryTypeId = q.optText(6); t.archivedAt = q.optInt(7);
  return t;
}

const char* const kEntryTypeColumns = "id, org_id, name, billable, paid, productive, system_key, archived_at";

EntryType readEntryType(const Statement& q) {
  // The order of these values must match EntryType's member order.
  return {q.text(0), q.text(1), q.text(2), q.boolean(3), q.boolean(4), q.boolean(5), q.optText(6), q.optInt(7)};
}

const char* const kWorkItemColumns =
    "id, org_id, project_id, phase_id, task_type_id, name, wbs_path, row_number, "
    "budget_hours_seconds, archived_at, region, sheet_id, row_id, quarantine_reason";

// wbs_path is JSON text written by toJson in insertWorkItem and split back into a list by
// stringList.
WorkItem readWorkItem(const Statement& q) {
  WorkItem w;
  w.id = q.text(0); w.orgId = q.text(1); w.projectId = q.text(2); w.phaseId = q.optText(3);
  w.taskTypeId = q.optText(4); w.name = q.text(5); w.wbsPath = stringList(q.text(6));
  w.rowNumber = q.optInt(7); w.budgetHoursSeconds = q.optInt(8); w.archivedAt = q.optInt(9);
  w.region = q.text(10); w.sheetId = q.text(11); w.rowId = q.text(12);
  w.quarantineReason = q.optText(13);
  return w;
}

// Fills a list field of each record from (owner id, value) rows.
template <typename Record, typename Field>
void attach(std::vector<Record>& records, Statement& links, Field field) {
  // Maps each id to its record's address, so records must not be resized while links are read.
  // Link rows whose owner is not in records are skipped, which lets callers pass an org-wide link
  // query. Values are appended, so each field should start empty. With duplicate ids, only the
  // last record gets links.
  std::unordered_map<std::string, Record*> byId;
  for (auto& r : records) byId[r.id] = &r;
  while (links.step()) {
    auto it = byId.find(links.text(0));
    // The pointer-to-member selects which list field receives the value.
    if (it != byId.end()) (it->second->*field).push_back(links.text(1));
  }
}

}  // namespace

void SqlWorkRepo::insertClient(const Client& c) {
  db_.query("INSERT INTO clients (id, org_id, name, currency) VALUES (?,?,?,?)")
      .bind(c.id, c.orgId, c.name, c.currency)
      .run();
}

std::vector<ClientSummary> SqlWorkRepo::clientSummaries(const std::string& orgId) {
  // Active means not archived, and the subquery counts only the client's non-archived projects.
  auto q = db_.query("SELECT c.id, c.org_id, c.name, c.currency, c.archived_at IS NULL, "
                     "(SELECT count(*) FROM projects p WHERE p.client_id = c.id AND p.archived_at IS NULL) "
                     "FROM clients c WHERE c.org_id = ? ORDER BY lower(c.name), c.id");
  q.bind(orgId);
  std::vector<ClientSummary> out;
  while (q.step()) out.push_back({Client{q.text(0), q.text(1), q.text(2), q.text(3)}, q.boolean(4), q.integer(5)});
  return out;
}

void SqlWorkRepo::insertProject(const Project& p) {
  db_.query("INSERT INTO projects (id, org_id, client_id, name, code, type, bill_by, "
            "hourly_rate_minor, fee_minor, budget_by, budget_amount, budget_is_monthly, "
            "over_budget_pct, starts_on, ends_on, notes, currency_override, is_active, archived_at) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(p.id, p.orgId, p.clientId, p.name, p.code, p.type, p.billBy, p.hourlyRateMinor, p.feeMinor,
            p.budgetBy, p.budgetAmount, p.budgetIsMonthly, p.overBudgetPct, p.startsOn, p.endsOn, p.notes,
            p.currencyOverride, p.isActive, p.archivedAt)
      .run();
}

std::vector<Project> SqlWorkRepo::projects(const ProjectFilter& f) {
  std::string sql = std::string("SELECT ") + kProjectColumns + kProjectFrom + " WHERE p.org_id = ?" +
                    statusClause(f.status, "p.archived_at");
  // The EXISTS keeps only projects where the user has an active assignment. Its placeholder comes
  // after the org id, matching the bind below.
  if (f.assignedUserId)
    sql += " AND EXISTS (SELECT 1 FROM user_assignments ua WHERE ua.project_id = p.id AND "
           "ua.user_id = ? AND ua.is_active = 1)";
  sql += " ORDER BY lower(p.name), p.id";
  auto q = db_.query(sql);
  if (f.assignedUserId) q.bind(f.orgId, *f.assignedUserId);
  else q.bind(f.orgId);
  std::vector<Project> out;
  while (q.step()) out.push_back(readProject(q));
  return out;
}

std::optional<Project> SqlWorkRepo::project(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kProjectColumns + kProjectFrom + " WHERE p.org_id = ? AND p.id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readProject(q);
}

void SqlWorkRepo::insertPhase(const Phase& p) {
  db_.query("INSERT INTO phases (id, org_id, name, sort_order, archived_at) VALUES (?,?,?,?,?)")
      .bind(p.id, p.orgId, p.name, p.sortOrder, p.archivedAt)
      .run();
}

std::vector<Phase> SqlWorkRepo::catalogPhases(const std::string& orgId, const std::string& status) {
  // Phases are ordered by sort_order, then by name as stored, not case-folded.
  auto q = db_.query("SELECT id, org_id, name, sort_order, archived_at FROM phases WHERE org_id = ?" +
                     statusClause(status, "archived_at") + " ORDER BY sort_order, name");
  q.bind(orgId);
  std::vector<Phase> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.integer(3), q.optInt(4)});
  return out;
}

// Links a catalogue phase to a project with a sort order of its own for that project.
void SqlWorkRepo::attachPhase(const std::string& projectId, const std::string& phaseId, std::int64_t sortOrder) {
  db_.query("INSERT INTO project_phases (project_id, phase_id, sort_order) VALUES (?,?,?)")
      .bind(projectId, phaseId, sortOrder)
      .run();
}

std::vector<ProjectPhase> SqlWorkRepo::projectPhases(const std::string& orgId, const OptString& projectId) {
  // The organisation is checked through the joined project.
  std::string sql =
      "SELECT pp.project_id, pp.phase_id, ph.name, pp.sort_order FROM project_phases pp "
      "JOIN phases ph ON ph.id = pp.phase_id JOIN projects p ON p.id = pp.project_id WHERE p.org_id = ?";
  if (projectId) sql += " AND pp.project_id = ?";
  // Ordered by project, then by that project's sort order, so each project's phases come together.
  sql += " ORDER BY pp.project_id, pp.sort_order, ph.name";
  auto q = db_.query(sql);
  if (projectId) q.bind(orgId, *projectId);
  else q.bind(orgId);
  std::vector<ProjectPhase> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.integer(3)});
  return out;
}

bool SqlWorkRepo::phaseOnProject(const std::string& projectId, const std::string& phaseId) {
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM project_phases WHERE project_id = ? AND phase_id = ?)");
  q.bind(projectId, phaseId);
  // EXISTS yields one row of 0 or 1; the step check also guards a statement that yields none.
  return q.step() && q.boolean(0);
}

void SqlWorkRepo::insertEntryType(const EntryType& t) {
  db_.query("INSERT INTO entry_types (id, org_id, name, billable, paid, productive, system_key, "
            "archived_at) VALUES (?,?,?,?,?,?,?,?)")
      .bind(t.id, t.orgId, t.name, t.billable, t.paid, t.productive, t.systemKey, t.archivedAt)
      .run();
}

std::vector<EntryType> SqlWorkRepo::entryTypes(const std::string& orgId, const std::string& status) {
  auto q = db_.query(std::string("SELECT ") + kEntryTypeColumns + " FROM entry_types WHERE org_id = ?" +
                     statusClause(status, "archived_at") + " ORDER BY name");
  q.bind(orgId);
  std::vector<EntryType> out;
  while (q.step()) out.push_back(readEntryType(q));
  return out;
}

void SqlWorkRepo::insertTask(const Task& t) {
  db_.query("INSERT INTO tasks (id, org_id, name, is_default, default_billable, "
            "default_hourly_rate_minor, entry_type_id, archived_at) VALUES (?,?,?,?,?,?,?,?)")
      .bind(t.id, t.orgId, t.name, t.isDefault, t.defaultBillable, t.defaultHourlyRateMinor, t.entryTypeId,
            t.archivedAt)
      .run();
  // One link row per phase id, written after the task row.
  for (const auto& ph : t.phaseIds)
    db_.query("INSERT INTO task_phases (task_id, phase_id) VALUES (?,?)").bind(t.id, ph).run();
}

void SqlWorkRepo::addPhaseIds(std::vector<Task>& tasks, const std::string& orgId) {
  // Skips the link query when there is nothing to fill.
  if (tasks.empty()) return;
  // Loads every task-phase link in the organisation in one query. attach drops those for tasks not
  // in the list, and ordering by phase_id leaves each phaseIds sorted.
  auto links = db_.query("SELECT tp.task_id, tp.phase_id FROM task_phases tp JOIN tasks t ON t.id = tp.task_id "
                         "WHERE t.org_id = ? ORDER BY tp.task_id, tp.phase_id");
  links.bind(orgId);
  attach(tasks, links, &Task::phaseIds);
}

std::vector<Task> SqlWorkRepo::tasks(const std::string& orgId, const std::string& status) {
  std::vector<Task> out;
  {
    // The task statement is scoped to this block, so it is finished before addPhaseIds prepares
    // its link query.
    auto q = db_.query(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE org_id = ?" +
                       statusClause(status, "archived_at") + " ORDER BY lower(name), id");
    q.bind(orgId);
    while (q.step()) out.push_back(readTask(q));
  }
  addPhaseIds(out, orgId);
  return out;
}

std::optional<Task> SqlWorkRepo::task(const std::string& orgId, const std::string& id) {
  // A one-element vector lets task() reuse attach for its phase ids. front() is the record pushed
  // below, since the not-found case returns first.
  std::vector<Task> out;
  {
    auto q = db_.query(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    out.push_back(readTask(q));
  }
  // Links are read by task id alone, because the task row was already matched to the organisation
  // above.
  auto links = db_.query("SELECT task_id, phase_id FROM task_phases WHERE task_id = ? ORDER BY phase_id");
  links.bind(id);
  attach(out, links, &Task::phaseIds);
  return out.front();
}

std::optional<Task> SqlWorkRepo::defaultTask(const std::string& orgId) {
  std::string id;
  {
    // With several default tasks, the lowest id wins; archived ones are not eligible.
    auto q = db_.query("SELECT id FROM tasks WHERE org_id = ? AND is_default = 1 AND archived_at IS NULL "
                       "ORDER BY id LIMIT 1");
    q.bind(orgId);
    if (!q.step()) return std::nullopt;
    id = q.text(0);
  }
  // Reads the full row and its phase ids through task(), a second lookup of the same row.
  return task(orgId, id);
}

void SqlWorkRepo::insertTaskAssignment(const TaskAssignment& a) {
  db_.query("INSERT INTO task_assignments (id, org_id, project_id, phase_id, task_id, billable, "
            "hourly_rate_minor, budget_amount, is_active) VALUES (?,?,?,?,?,?,?,?,?)")
      .bind(a.id, a.orgId, a.projectId, a.phaseId, a.taskId, a.billable, a.hourlyRateMinor, a.budgetAmount,
            a.isActive)
      .run();
}

std::vector<TaskAssignment> SqlWorkRepo::taskAssignments(const std::string& orgId, const OptString& projectId) {
  std::string sql = "SELECT id, org_id, project_id, phase_id, task_id, billable, hourly_rate_minor, "
                    "budget_amount, is_active FROM task_assignments WHERE org_id = ?";
  // Optional project filter; the bind order follows whether it was added.
  if (projectId) sql += " AND project_id = ?";
  sql += " ORDER BY project_id, id";
  auto q = db_.query(sql);
  if (projectId) q.bind(orgId, *projectId);
  else q.bind(orgId);
  std::vector<TaskAssignment> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.text(2), q.optText(3), q.text(4), q.boolean(5), q.optInt(6),
                   q.optInt(7), q.boolean(8)});
  return out;
}

void SqlWorkRepo::insertUserAssignment(const UserAssignment& a) {
  db_.query("INSERT INTO user_assignments (id, org_id, project_id, user_id, is_project_manager, "
            "use_default_rates, hourly_rate_minor, cost_rate_minor, budget_amount, is_active) "
            "VALUES (?,?,?,?,?,?,?,?,?,?)")
      .bind(a.id, a.orgId, a.projectId, a.userId, a.isProjectManager, a.useDefaultRates, a.hourlyRateMinor,
            a.costRateMinor, a.budgetAmount, a.isActive)
      .run();
}

std::vector<UserAssignment> SqlWorkRepo::userAssignments(const std::string& orgId, const std::string& projectId) {
  // Returns assignments whether active or not, unlike allocationsOf, which keeps only active ones.
  auto q = db_.query("SELECT id, org_id, project_id, user_id, is_project_manager, use_default_rates, "
                     "hourly_rate_minor, cost_rate_minor, budget_amount, is_active FROM "
                     "user_assignments WHERE org_id = ? AND project_id = ? ORDER BY id");
  q.bind(orgId, projectId);
  std::vector<UserAssignment> out;
  while (q.step())
    out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.boolean(4), q.boolean(5), q.optInt(6),
                   q.optInt(7), q.optInt(8), q.boolean(9)});
  return out;
}

std::map<std::string, bool> SqlWorkRepo::allocationsOf(const std::string& orgId, const std::string& userId) {
  // Only active assignments count, and the value says whether the user manages that project.
  auto q = db_.query("SELECT project_id, is_project_manager FROM user_assignments WHERE org_id = ? "
                     "AND user_id = ? AND is_active = 1");
  q.bind(orgId, userId);
  std::map<std::string, bool> out;
  while (q.step()) out[q.text(0)] = q.boolean(1);
  return out;
}

void SqlWorkRepo::insertWorkItem(const WorkItem& w) {
  // wbsPath is stored as JSON text, and each assignee gets a link row after the item row.
  db_.query("INSERT INTO work_items (id, org_id, project_id, phase_id, task_type_id, name, "
            "wbs_path, row_number, budget_hours_seconds, archived_at, region, sheet_id, row_id, "
            "quarantine_reason) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .bind(w.id, w.orgId, w.projectId, w.phaseId, w.taskTypeId, w.name, toJson(w.wbsPath), w.rowNumber,
            w.budgetHoursSeconds, w.archivedAt, w.region, w.sheetId, w.rowId, w.quarantineReason)
      .run();
  for (const auto& u : w.assigneeIds)
    db_.query("INSERT INTO work_item_assignees (work_item_id, user_id) VALUES (?,?)").bind(w.id, u).run();
}

void SqlWorkRepo::addAssignees(std::vector<WorkItem>& items, const std::string& orgId) {
  if (items.empty()) return;
  // One item needs only its own links. For more, one org-wide query replaces a query per item, and
  // attach discards links of items not in the list.
  if (items.size() == 1) {
    auto links = db_.query("SELECT work_item_id, user_id FROM work_item_assignees WHERE work_item_id = ? "
                           "ORDER BY user_id");
    links.bind(items.front().id);
    attach(items, links, &WorkItem::assigneeIds);
    return;
  }
  auto links = db_.query("SELECT a.work_item_id, a.user_id FROM work_item_assignees a JOIN work_items w "
                         "ON w.id = a.work_item_id WHERE w.org_id = ? ORDER BY a.work_item_id, a.user_id");
  links.bind(orgId);
  attach(items, links, &WorkItem::assigneeIds);
}

std::vector<WorkItem> SqlWorkRepo::workItems(const std::string& orgId, const OptString& projectId) {
  std::vector<WorkItem> out;
  {
    std::string sql = std::string("SELECT ") + kWorkItemColumns + " FROM work_items WHERE org_id = ?";
    if (projectId) sql += " AND project_id = ?";
    // Rows with a row number come first, in number order, then the rest by name and id.
    sql += " ORDER BY project_id, row_number IS NULL, row_number, name, id";
    auto q = db_.query(sql);
    if (projectId) q.bind(orgId, *projectId);
    else q.bind(orgId);
    while (q.step()) out.push_back(readWorkItem(q));
  }
  addAssignees(out, orgId);
  return out;
}

std::optional<WorkItem> SqlWorkRepo::workItem(const std::string& orgId, const std::string& id) {
  std::vector<WorkItem> out;
  {
    auto q = db_.query(std::string("SELECT ") + kWorkItemColumns + " FROM work_items WHERE org_id = ? AND id = ?");
    q.bind(orgId, id);
    if (!q.step()) return std::nullopt;
    out.push_back(readWorkItem(q));
  }
  addAssignees(out, orgId);
  return out.front();
}

std::optional<WorkItem> SqlWorkRepo::workItemForRow(const std::string& orgId, const std::string& region,
                                                    const std::string& sheet, const std::string& row) {
  std::vector<WorkItem> out;
  {
    // Finds the item tied to one sheet row by region, sheet and row id; if several match, the
    // first row returned is used.
    auto q = db_.query(std::string("SELECT ") + kWorkItemColumns +
                       " FROM work_items WHERE org_id = ? AND region = ? AND sheet_id = ? AND row_id = ?");
    q.bind(orgId, region, sheet, row);
    if (!q.step()) return std::nullopt;
    out.push_back(readWorkItem(q));
  }
  // With one item, addAssignees takes its single-item path.
  addAssignees(out, orgId);
  return out.front();
}

bool SqlWorkRepo::sheetTracked(const std::string& orgId, const std::string& region, const std::string& sheet) {
  // True when any work item in the organisation comes from this sheet.
  auto q = db_.query("SELECT EXISTS (SELECT 1 FROM work_items WHERE org_id = ? AND region = ? AND sheet_id = ?)");
  q.bind(orgId, region, sheet);
  return q.step() && q.boolean(0);
}

std::optional<EntryType> SqlWorkRepo::entryType(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kEntryTypeColumns + " FROM entry_types WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readEntryType(q);
}

void SqlWorkRepo::updateEntryType(const EntryType& t) {
  // systemKey and archivedAt are not changed here; archiving goes through setEntryTypeArchivedAt.
  db_.query("UPDATE entry_types SET name = ?, billable = ?, paid = ?, productive = ? WHERE org_id = ? AND id = ?")
      .bind(t.name, t.billable, t.paid, t.productive, t.orgId, t.id)
      .run();
  // Copies the new billable flag to default_billable of every task in the organisation that uses
  // this entry type, replacing any value set on the task itself.
  db_.query("UPDATE tasks SET default_billable = ? WHERE org_id = ? AND entry_type_id = ?")
      .bind(t.billable, t.orgId, t.id)
      .run();
}

void SqlWorkRepo::setEntryTypeArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) {
  db_.query("UPDATE entry_types SET archived_at = ? WHERE org_id = ? AND id = ?").bind(at, orgId, id).run();
}

void SqlWorkRepo::updateTask(const Task& t) {
  // isDefault and archivedAt stay as stored.
  db_.query("UPDATE tasks SET name = ?, entry_type_id = ?, default_billable = ?, default_hourly_rate_minor = ? "
            "WHERE org_id = ? AND id = ?")
      .bind(t.name, t.entryTypeId, t.defaultBillable, t.defaultHourlyRateMinor, t.orgId, t.id)
      .run();
  // The phase list is replaced whole: existing links are deleted, then one row per id is inserted,
  // so an empty phaseIds leaves the task with no phases.
  db_.query("DELETE FROM task_phases WHERE task_id = ?").bind(t.id).run();
  for (const auto& ph : t.phaseIds)
    db_.query("INSERT INTO task_phases (task_id, phase_id) VALUES (?,?)").bind(t.id, ph).run();
}

void SqlWorkRepo::setTaskArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) {
  db_.query("UPDATE tasks SET archived_at = ? WHERE org_id = ? AND id = ?").bind(at, orgId, id).run();
}

}  // namespace velmora
