#include "storage/sql/sqlite_driver.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

namespace velmora::sql {

namespace {

ErrorKind kindOf(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: return ErrorKind::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorKind::Busy;
    default: return ErrorKind::Other;
  }
}

// A migration of a large database may hold the file's lock for a while.
constexpr std::chrono::milliseconds kMigrationWait{60000};

// The pause before the n-th retry (n from 0) of something another
// connection holds: 2, 4, 8, 16, then 25 ms.
std::chrono::milliseconds lockRetryStep(int n) { return std::chrono::milliseconds(n < 4 ? 2 << n : 25); }

[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
  throw SqlError(kindOf(rc), what + ": " + sqlite3_errmsg(db));
}

class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~SqliteCursor() override { sqlite3_finalize(stmt_); }
  SqliteCursor(const SqliteCursor&) = delete;
  SqliteCursor& operator=(const SqliteCursor&) = delete;

  void bindNull(int i) override { check(sqlite3_bind_null(stmt_, i)); }
  void bindInt(int i, std::int64_t v) override { check(sqlite3_bind_int64(stmt_, i, v)); }
  void bindReal(int i, double v) override { check(sqlite3_bind_double(stmt_, i, v)); }
  void bindText(int i, std::string_view v) override {
    check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  bool step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, "statement failed");
  }
  void reset() override {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  bool isNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::int64_t integer(int col) const override { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const override { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) const override {
    const auto* p = sqlite3_column_text(stmt_, col);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, rc, "bind failed");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw SqlError(ErrorKind::Other, "cannot open database " + path + ": " + message);
    }
    sqlite3_busy_handler(db_, &SqliteConnection::onBusy, this);
    switchToWal();
    // NORMAL in WAL mode keeps every committed transaction across a process
    // crash; only a power loss may drop the last few.
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
    // The entry history outgrows the default 2 MB page cache quickly.
    exec("PRAGMA cache_size=-8000");
    // Sorts stay in memory: no temporary files, and no reads of the
    // environment while localDateIn may be switching TZ.
    exec("PRAGMA temp_store=MEMORY");
  }
  ~SqliteConnection() override {
    cache_.clear();  // finalises every statement before the close
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Engine engine() const override { return Engine::Sqlite; }

  Statement query(const std::string& sql) override {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      sqlite3_stmt* stmt = nullptr;
      const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      if (rc != SQLITE_OK) fail(db_, rc, "cannot prepare [" + sql + "]");
      it = cache_.emplace(sql, std::make_unique<SqliteCursor>(db_, stmt)).first;
    }
    return Statement(*it->second);
  }

  void exec(const std::string& script) override {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw SqlError(kindOf(rc), "sql failed: " + message);
    }
  }

  // BEGIN IMMEDIATE makes every write, a claim included, the only one.
  const char* skipLockedClause() const override { return ""; }

  bool inTransaction() const { return !sqlite3_get_autocommit(db_); }

  // Switching a new file to WAL while another process does the same, or
  // migrates it, can answer "database is locked" without asking the busy
  // handler (SQLite does that where waiting could deadlock): try again for as
  // long as a migration may hold the file.
  void switchToWal() {
    const auto deadline = std::chrono::steady_clock::now() + kMigrationWait;
    for (int attempt = 0;; ++attempt) {
      try {
        exec("PRAGMA journal_mode=WAL");
        return;
      } catch (const SqlError& e) {
        if (e.kind() != ErrorKind::Busy || std::chrono::steady_clock::now() >= deadline) throw;
      }
      std::this_thread::sleep_for(lockRetryStep(attempt));
    }
  }
  // Waits up to `wait` for a lock held by another connection; while it
  // waits, *waiting (when given) is true.
  void setBusyWait(std::chrono::milliseconds wait, std::atomic<bool>* waiting = nullptr) {
    busyWait_ = wait;
    busyWaiting_ = waiting;
  }

 private:
  // SQLite's busy_timeout, plus telling the database that this connection is
  // waiting for another program, so writes queued behind it give up at once.
  static int onBusy(void* self, int count) {
    auto& c = *static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) c.busySince_ = now;
    const auto left = c.busyWait_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - c.busySince_);
    if (left <= std::chrono::milliseconds(0)) return 0;
    if (c.busyWaiting_) c.busyWaiting_->store(true);
    std::this_thread::sleep_for(std::min(lockRetryStep(count), left));
    return 1;
  }

  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busyWait_ = kDefaultBusyTimeout;
  std::atomic<bool>* busyWaiting_ = nullptr;
  std::chrono::steady_clock::time_point busySince_;
  std::unordered_map<std::string, std::unique_ptr<SqliteCursor>> cache_;
};

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, std::size_t size, std::chrono::milliseconds writeWait)
      : writeWait_(writeWait) {
    for (std::size_t i = 0; i < (size < 1 ? 1 : size); ++i)
      idle_.push_back(std::make_unique<SqliteConnection>(path));
  }

  Engine engine() const override { return Engine::Sqlite; }

  void transact(TxKind kind, const std::function<void(Connection&)>& fn) override {
    if (kind == TxKind::Read) {
      run("BEGIN", kDefaultBusyTimeout, fn);
      return;
    }
    // A queue write is an ordinary write here: the one writer keeps claimers apart.
    // One writer at a time inside the process, so writers queue here instead
    // of spinning in SQLite's busy handler. The wait is bounded: writes run
    // on the network threads, and an unbounded queue behind a database held
    // by another program would take every thread, reads included.
    // While the write holding the lock waits for another program, writes
    // queued behind it give up at once and leave the threads to reads; under
    // ordinary contention they wait their turn.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + writeWait_;
    std::unique_lock guard(writeLock_, std::defer_lock);
    while (!guard.try_lock_for(std::chrono::milliseconds(20)))
      if (heldElsewhere_ || Clock::now() >= deadline)
        throw SqlError(ErrorKind::Busy, "the database is held by another writer");
    struct ClearMark {
      std::atomic<bool>& mark;
      ~ClearMark() { mark = false; }
    } clear{heldElsewhere_};
    // SQLite's own wait for another program gets what is left of the deadline.
    run("BEGIN IMMEDIATE", std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), fn,
        &heldElsewhere_);
  }

  void underSchemaLock(const std::function<void(Connection&)>& fn) override {
    // BEGIN IMMEDIATE takes the file's write lock: a second process waits
    // for the first one's migration to commit, then finds nothing to do.
    std::lock_guard guard(writeLock_);
    run("BEGIN IMMEDIATE", kMigrationWait, fn);
  }

 private:
  // Transaction control through cached statements: no parsing per request.
  // waitedElsewhere, when given, is cleared once the transaction has begun
  // (or failed to): the wait for another program is over either way.
  void run(const char* begin, std::chrono::milliseconds busyWait, const std::function<void(Connection&)>& fn,
           std::atomic<bool>* waitedElsewhere = nullptr) {
    auto conn = acquire();
    conn->setBusyWait(busyWait, waitedElsewhere);
    try {
      try {
        conn->query(begin).run();
      } catch (...) {
        if (waitedElsewhere) *waitedElsewhere = false;
        throw;
      }
      if (waitedElsewhere) *waitedElsewhere = false;
      fn(*conn);
      conn->query("COMMIT").run();
    } catch (...) {
      try {
        if (conn->inTransaction()) conn->query("ROLLBACK").run();
      } catch (const SqlError&) {
        // SQLite rolls back by itself on the errors that make ROLLBACK fail;
        // the first error is the one to report.
      }
      release(std::move(conn));
      throw;
    }
    release(std::move(conn));
  }

  std::unique_ptr<SqliteConnection> acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return c;
  }
  void release(std::unique_ptr<SqliteConnection> c) {
    c->setBusyWait(kDefaultBusyTimeout);
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(c));
    }
    available_.notify_one();
  }

  std::chrono::milliseconds writeWait_;
  std::timed_mutex writeLock_;
  std::atomic<bool> heldElsewhere_{false};
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, std::size_t connections,
                                     std::chrono::milliseconds writeWait) {
  return std::make_unique<SqliteDatabase>(path, connections, writeWait);
}

}  // namespace velmora::sql
