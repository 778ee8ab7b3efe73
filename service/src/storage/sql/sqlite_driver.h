#pragma once
// The SQLite driver: the embedded default. Cached prepared statements, a
// small pool of connections, and one writer at a time inside the process.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/sql/sql.h"

namespace velmora::sql {

// Opens (creating when needed) the database file at path.
std::unique_ptr<Database> openSqlite(const std::string& path, std::size_t connections);

}  // namespace velmora::sql
