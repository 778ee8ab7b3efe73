#pragma once
#include "storage/sqlite_db.h"

namespace velmora::sqlite {
// Applies every migration newer than the database's recorded version, each in
// its own transaction. Answers the version reached.
int migrate(Connection& db);
int latestSchemaVersion();
}  // namespace velmora::sqlite
