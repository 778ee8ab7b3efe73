/*
 * Stores favourites and game preferences in SQL through the connection held by SqlFavouriteRepo.
 * Both favourite reads share one SELECT that joins each row to its project, task and optional
 * phase, adding their names and archive flags. One reader maps that SELECT's columns by position.
 * Each write is a single statement with positional parameters, and game preferences are written as
 * an upsert, one row per organisation and user.
 */
#include "storage/favourites/sql_favourite_repo.h"

namespace velmora {

using sql::Statement;

namespace {

// The inner joins drop a favourite whose project or task row is missing, while a missing phase
// only leaves its name NULL. The last column is true when the favourite names a phase that has no
// (project_id, phase_id) row in project_phases any more. A NULL phase_id gives false. The text
// ends in a space so callers can append their WHERE.
const char* const kFavouriteSelect =
    "SELECT f.id, f.org_id, f.user_id, f.project_id, f.phase_id, f.task_id, f.billable, "
    "f.default_duration_seconds, f.notes, f.label, f.sort_order, p.name, t.name, ph.name, "
    "p.archived_at IS NOT NULL, t.archived_at IS NOT NULL, "
    "f.phase_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM project_phases pp WHERE "
    "pp.project_id = f.project_id AND pp.phase_id = f.phase_id) "
    "FROM favourites f JOIN projects p ON p.id = f.project_id JOIN tasks t ON t.id = f.task_id "
    "LEFT JOIN phases ph ON ph.id = f.phase_id ";

// Indexes 0 to 16 must follow the select list's order exactly; the nullable columns are read as
// optionals.
Favourite readFavourite(const Statement& q) {
  Favourite f;
  f.id = q.text(0); f.orgId = q.text(1); f.userId = q.text(2); f.projectId = q.text(3);
  f.phaseId = q.optText(4); f.taskId = q.text(5); f.billable = q.boolean(6);
  f.defaultDurationSeconds = q.optInt(7); f.notes = q.optText(8); f.label = q.text(9);
  f.sortOrder = q.integer(10); f.projectName = q.text(11); f.taskName = q.text(12);
  f.phaseName = q.optText(13); f.projectArchived = q.boolean(14); f.taskArchived = q.boolean(15);
  f.phaseDetached = q.boolean(16);
  return f;
}

}  // namespace

std::vector<Favourite> SqlFavouriteRepo::favourites(const std::string& orgId, const std::string& userId) {
  // Ties on sort_order are broken by id, so repeated reads give the same order.
  auto q = db_.query(std::string(kFavouriteSelect) + "WHERE f.org_id = ? AND f.user_id = ? ORDER BY f.sort_order, f.id");
  q.bind(orgId, userId);
  std::vector<Favourite> out;
  while (q.step()) out.push_back(readFavourite(q));
  return out;
}

std::optional<Favourite> SqlFavouriteRepo::favourite(const std::string& orgId, const std::string& userId,
                                                     const std::string& id) {
  // Filtering on org and user as well as the id makes another person's favourite answer nullopt.
  auto q = db_.query(std::string(kFavouriteSelect) + "WHERE f.org_id = ? AND f.user_id = ? AND f.id = ?");
  q.bind(orgId, userId, id);
  if (!q.step()) return std::nullopt;
  return readFavourite(q);
}

void SqlFavouriteRepo::insertFavourite(const Favourite& f) {
  db_.query("INSERT INTO favourites (id, org_id, user_id, project_id, phase_id, task_id, billable, "
            "default_duration_seconds, notes, label, sort_order) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
      .bind(f.id, f.orgId, f.userId, f.projectId, f.phaseId, f.taskId, f.billable, f.defaultDurationSeconds, f.notes,
            f.label, f.sortOrder)
      .run();
}

void SqlFavouriteRepo::setFavouriteLabel(const std::string& id, const std::string& label) {
  db_.query("UPDATE favourites SET label = ? WHERE id = ?").bind(label, id).run();
}

void SqlFavouriteRepo::setFavouriteOrder(const std::string& id, std::int64_t sortOrder) {
  db_.query("UPDATE favourites SET sort_order = ? WHERE id = ?").bind(sortOrder, id).run();
}

void SqlFavouriteRepo::deleteFavourite(const std::string& id) {
  db_.query("DELETE FROM favourites WHERE id = ?").bind(id).run();
}

std::optional<GamePrefs> SqlFavouriteRepo::gamePrefs(const std::string& orgId, const std::string& userId) {
  auto q = db_.query("SELECT enabled, pet_type, pet_name, visibility FROM game_prefs WHERE org_id = ? AND user_id = ?");
  q.bind(orgId, userId);
  if (!q.step()) return std::nullopt;
  return GamePrefs{q.boolean(0), q.text(1), q.text(2), q.text(3)};
}

void SqlFavouriteRepo::setGamePrefs(const std::string& orgId, const std::string& userId, const GamePrefs& p) {
  // The first save inserts and later saves overwrite all four preferences on the (org_id, user_id)
  // key, so each person has at most one row per organisation.
  db_.query("INSERT INTO game_prefs (org_id, user_id, enabled, pet_type, pet_name, visibility) VALUES (?,?,?,?,?,?) "
            "ON CONFLICT (org_id, user_id) DO UPDATE SET enabled = excluded.enabled, pet_type = excluded.pet_type, "
            "pet_name = excluded.pet_name, visibility = excluded.visibility")
      .bind(orgId, userId, p.enabled, p.petType, p.petName, p.visibility)
      .run();
}

}  // namespace velmora
