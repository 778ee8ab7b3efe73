#include "storage/clients/sql_client_repo.h"

namespace velmora {

void SqlClientRepo::insert(const Client& c) {
  db_.query("INSERT INTO clients (id, org_id, name, currency) VALUES (?,?,?,?)")
      .bind(c.id, c.orgId, c.name, c.currency)
      .run();
}

std::vector<Client> SqlClientRepo::list(const std::string& orgId, bool includeArchived) {
  std::string sql = "SELECT id, org_id, name, currency FROM clients WHERE org_id = ?";
  if (!includeArchived) sql += " AND archived_at IS NULL";
  sql += " ORDER BY lower(name), id";
  auto q = db_.query(sql);
  q.bind(orgId);
  std::vector<Client> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.text(3)});
  return out;
}

std::optional<Client> SqlClientRepo::find(const std::string& orgId, const std::string& id) {
  auto q = db_.query("SELECT id, org_id, name, currency FROM clients WHERE org_id = ? AND id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return Client{q.text(0), q.text(1), q.text(2), q.text(3)};
}

}  // namespace velmora
