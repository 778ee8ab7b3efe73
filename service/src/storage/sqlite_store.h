#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "storage/sqlite_db.h"
#include "storage/store.h"

namespace velmora {

class SqliteStore : public Store {
 public:
  // Opens (creating when needed) and migrates the database at path. A write
  // that cannot start within writeWait (another write of this process, or
  // another program, holds the database) fails with StoreBusy.
  SqliteStore(const std::string& path, std::size_t connections,
              std::chrono::milliseconds writeWait = sqlite::kDefaultBusyTimeout);
  void write(const std::function<void(Repo&)>& fn) override;
  void read(const std::function<void(Repo&)>& fn) override;

 private:
  sqlite::Pool pool_;
  std::chrono::milliseconds writeWait_;
  // One writer at a time inside the process, so writers queue here instead
  // of spinning in SQLite's busy handler. Waits are bounded: writes run on
  // the network threads, and a queue behind a database held by another
  // program would take every thread, reads included. So while the writer
  // holding this lock waits for another program (heldElsewhere_), the
  // writers queued here give up at once rather than wait their turn to wait.
  std::timed_mutex writeLock_;
  std::atomic<bool> heldElsewhere_{false};
};

}  // namespace velmora
