/*
 * Reads and writes project templates in one SQL table, storing each template's definition as JSON
 * text. Both reads go through readTemplate with the shared kColumns list, so the column order
 * there and the indices in readTemplate must change together. update rewrites only the editable
 * fields, leaving owner, timestamps and archive state to insert, setArchivedAt and markUsed.
 */
#include "storage/templates/sql_template_repo.h"

#include "storage/rows.h"

namespace velmora {

namespace {

const char* const kColumns =
    "id, org_id, owner_id, name, description, visibility, definition, current_version, last_used_at, "
    "created_at, archived_at";

ProjectTemplate readTemplate(const sql::Statement& q) {
  ProjectTemplate t;
  t.id = q.text(0); t.orgId = q.text(1); t.ownerId = q.text(2); t.name = q.text(3);
  t.description = q.optText(4); t.visibility = q.text(5);
  // nlohmann::json::parse throws on malformed text here, so one bad definition fails the whole
  // visibleTo list.
  t.definition = definitionFromJson(nlohmann::json::parse(q.text(6)));
  t.currentVersion = q.integer(7); t.lastUsedAt = q.optInt(8); t.createdAt = q.integer(9);
  t.archivedAt = q.optInt(10);
  return t;
}

}  // namespace

void SqlTemplateRepo::insert(const ProjectTemplate& t) {
  db_.query("INSERT INTO project_templates (id, org_id, owner_id, name, description, visibility, definition, "
            "current_version, last_used_at, created_at, archived_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
      .bind(t.id, t.orgId, t.ownerId, t.name, t.description, t.visibility, definitionJson(t.definition).dump(),
            t.currentVersion, t.lastUsedAt, t.createdAt, t.archivedAt)
      .run();
}

std::vector<ProjectTemplate> SqlTemplateRepo::visibleTo(const std::string& orgId, const std::string& userId,
                                                        const std::string& status) {
  // The parentheses keep the org condition over both branches; without them, a template owned by
  // this user id in any other organisation would also match. Ties on the case-folded name fall
  // back to id for a stable order.
  auto q = db_.query(std::string("SELECT ") + kColumns +
                     " FROM project_templates WHERE org_id = ? AND (visibility = 'shared' OR owner_id = ?)" +
                     rows::statusClause(status, "archived_at") + " ORDER BY lower(name), id");
  q.bind(orgId, userId);
  std::vector<ProjectTemplate> out;
  while (q.step()) out.push_back(readTemplate(q));
  return out;
}

std::optional<ProjectTemplate> SqlTemplateRepo::find(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kColumns + " FROM project_templates WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readTemplate(q);
}

void SqlTemplateRepo::update(const ProjectTemplate& t) {
  // Matches on both org and id, so an id from another organisation updates nothing, and this
  // method does not report that.
  db_.query("UPDATE project_templates SET name = ?, description = ?, visibility = ?, definition = ?, "
            "current_version = ? WHERE org_id = ? AND id = ?")
      .bind(t.name, t.description, t.visibility, definitionJson(t.definition).dump(), t.currentVersion, t.orgId, t.id)
      .run();
}

void SqlTemplateRepo::setArchivedAt(const std::string& orgId, const std::string& id, const OptInt& at) {
  db_.query("UPDATE project_templates SET archived_at = ? WHERE org_id = ? AND id = ?").bind(at, orgId, id).run();
}

void SqlTemplateRepo::markUsed(const std::string& orgId, const std::string& id, std::int64_t at) {
  db_.query("UPDATE project_templates SET last_used_at = ? WHERE org_id = ? AND id = ?").bind(at, orgId, id).run();
}

}  // namespace velmora
