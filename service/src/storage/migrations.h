#pragma once
#include "storage/sql/sql.h"

namespace velmora {
// Applies every migration newer than the database's recorded version, in one
// transaction under the engine's schema lock, so processes starting together
// migrate once. Answers the version reached.
int migrate(sql::Database& db);
int latestSchemaVersion();
}  // namespace velmora
