#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "storage/sqlite_db.h"
#include "storage/store.h"

namespace velmora {

class SqliteStore : public Store {
 public:
  // Opens (creating when needed) and migrates the database at path.
  SqliteStore(const std::string& path, std::size_t connections);
  void write(const std::function<void(Repo&)>& fn) override;
  void read(const std::function<void(Repo&)>& fn) override;

 private:
  sqlite::Pool pool_;
  // One writer at a time inside the process, so writers queue here instead
  // of spinning in SQLite's busy handler.
  std::mutex writeLock_;
};

}  // namespace velmora
