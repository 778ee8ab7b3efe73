/*
 * Reads and writes the runtime_parameters table through a borrowed connection. It offers a full
 * listing sorted by name, a lookup by exact name, and an upsert keyed on name.
 */
#include "storage/parameters/sql_parameter_repo.h"

#include <algorithm>

namespace velmora {

std::vector<RuntimeParameter> SqlParameterRepo::parameters() {
  auto q = db_.query("SELECT name, value, type FROM runtime_parameters");
  std::vector<RuntimeParameter> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2)});
  // Byte order on both engines (a PostgreSQL collation may skip the slashes).
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// Answers nullopt when no row has this name.
std::optional<RuntimeParameter> SqlParameterRepo::parameter(const std::string& name) {
  auto q = db_.query("SELECT name, value, type FROM runtime_parameters WHERE name = ?");
  q.bind(name);
  if (!q.step()) return std::nullopt;
  return RuntimeParameter{q.text(0), q.text(1), q.text(2)};
}

// Upsert on the name key: putting an existing name replaces both its value and its type, so
// repeating the same put still leaves one row.
void SqlParameterRepo::putParameter(const RuntimeParameter& p) {
  db_.query("INSERT INTO runtime_parameters (name, value, type) VALUES (?,?,?) "
            "ON CONFLICT (name) DO UPDATE SET value = excluded.value, type = excluded.type")
      .bind(p.name, p.value, p.type)
      .run();
}

}  // namespace velmora
