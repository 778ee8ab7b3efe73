#include "storage/sqlite_db.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "storage/errors.h"

namespace velmora::sqlite {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// A busy database and a broken constraint are answers for the caller, not
// faults of this process: they get their own types.
[[noreturn]] void failStep(sqlite3* db, int rc) {
  const std::string message = std::string("statement failed: ") + sqlite3_errmsg(db);
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw StoreBusy(message);
    case SQLITE_CONSTRAINT:
      throw StoreConflict(message);
    default:
      throw std::runtime_error(message);
  }
}
}  // namespace

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  failStep(db_, rc);
}

void Statement::run() {
  while (step()) {
  }
}

std::string Statement::text(int col) const {
  const auto* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::optText(int col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

std::optional<std::int64_t> Statement::optInt(int col) const {
  if (isNull(col)) return std::nullopt;
  return integer(col);
}

std::optional<double> Statement::optReal(int col) const {
  if (isNull(col)) return std::nullopt;
  return sqlite3_column_double(stmt_, col);
}

void Statement::bindOne(int i, const std::string& v) {
  if (sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_, "bind failed");
}
void Statement::bindOne(int i, const char* v) { bindOne(i, std::string(v)); }
void Statement::bindOne(int i, std::int64_t v) {
  if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) fail(db_, "bind failed");
}
void Statement::bindOne(int i, double v) {
  if (sqlite3_bind_double(stmt_, i, v) != SQLITE_OK) fail(db_, "bind failed");
}
void Statement::bindOne(int i, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, i) != SQLITE_OK) fail(db_, "bind failed");
}

Connection::Connection(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  sqlite3_busy_handler(db_, &Connection::onBusy, this);
  exec("PRAGMA journal_mode=WAL");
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

Connection::~Connection() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Statement Connection::query(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK)
      fail(db_, "cannot prepare [" + sql + "]");
    it = cache_.emplace(sql, stmt).first;
  }
  return Statement(db_, it->second);
}

void Connection::setBusyWait(std::chrono::milliseconds wait, std::atomic<bool>* waiting) {
  busyWait_ = wait;
  busyWaiting_ = waiting;
}

// SQLite's busy_timeout, plus telling the store that this connection is
// waiting for another program, so writes queued behind it give up at once.
int Connection::onBusy(void* self, int count) {
  auto& c = *static_cast<Connection*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) c.busySince_ = now;
  const auto left = c.busyWait_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - c.busySince_);
  if (left <= std::chrono::milliseconds(0)) return 0;
  if (c.busyWaiting_) c.busyWaiting_->store(true);
  const std::chrono::milliseconds step(count < 4 ? 1 << (count + 1) : 25);  // 2, 4, 8, 16, then 25 ms
  std::this_thread::sleep_for(std::min(step, left));
  return 1;
}

void Connection::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sql failed: " + message);
  }
}

Pool::Pool(std::string path, std::size_t size) : path_(std::move(path)) {
  for (std::size_t i = 0; i < size; ++i) idle_.push_back(std::make_unique<Connection>(path_));
}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [&] { return !idle_.empty(); });
  auto c = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(c));
}

void Pool::release(std::unique_ptr<Connection> c) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
  }
  available_.notify_one();
}

}  // namespace velmora::sqlite
