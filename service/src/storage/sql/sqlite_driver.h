#pragma once
// The SQLite driver: the embedded default. Cached prepared statements, a
// small pool of connections, and one writer at a time inside the process.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/sql/sql.h"

namespace velmora::sql {

// How long a statement waits for another connection's lock before failing
// with a Busy error; writes narrow it to what is left of their own wait.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};

// Opens (creating when needed) the database file at path. A write that
// cannot start within writeWait (another write of this process, or another
// program, holds the database) fails with a Busy error.
std::unique_ptr<Database> openSqlite(const std::string& path, std::size_t connections,
                                     std::chrono::milliseconds writeWait = kDefaultBusyTimeout);

}  // namespace velmora::sql
