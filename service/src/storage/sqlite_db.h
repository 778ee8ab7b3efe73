#pragma once
// A thin layer over the SQLite C API: cached prepared statements with typed,
// always-parameterised binding, and a small pool of connections.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::sqlite {

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  template <typename... Args>
  Statement& bind(const Args&... args) {
    int index = 1;
    (bindOne(index++, args), ...);
    return *this;
  }

  // Binds one value by position, for statements assembled from optional parts.
  template <typename T>
  Statement& bindAt(int index, const T& value) {
    bindOne(index, value);
    return *this;
  }

  bool step();  // true while a row is available
  void run();   // steps to completion

  std::string text(int col) const;
  std::optional<std::string> optText(int col) const;
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::optional<std::int64_t> optInt(int col) const;
  std::optional<double> optReal(int col) const;
  bool boolean(int col) const { return integer(col) != 0; }
  bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int changes() const { return sqlite3_changes(db_); }

 private:
  void bindOne(int i, const std::string& v);
  void bindOne(int i, const char* v);
  void bindOne(int i, std::int64_t v);
  void bindOne(int i, int v) { bindOne(i, static_cast<std::int64_t>(v)); }
  void bindOne(int i, bool v) { bindOne(i, static_cast<std::int64_t>(v ? 1 : 0)); }
  void bindOne(int i, double v);
  void bindOne(int i, std::nullopt_t);
  template <typename T>
  void bindOne(int i, const std::optional<T>& v) {
    if (v) bindOne(i, *v); else bindOne(i, std::nullopt);
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// How long a statement waits for another connection's lock before failing
// with StoreBusy; writes narrow it to what is left of their own deadline.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Statement query(const std::string& sql);
  void exec(const std::string& sql);
  // Waits up to `wait` for a lock held by another connection; while it
  // waits, *waiting (when given) is true.
  void setBusyWait(std::chrono::milliseconds wait, std::atomic<bool>* waiting = nullptr);
  sqlite3* handle() { return db_; }

 private:
  static int onBusy(void* self, int count);

  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busyWait_ = kDefaultBusyTimeout;
  std::atomic<bool>* busyWaiting_ = nullptr;
  std::chrono::steady_clock::time_point busySince_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class Pool {
 public:
  Pool(std::string path, std::size_t size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(pool), conn_(std::move(c)) {}
    ~Lease() { pool_.release(std::move(conn_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool& pool_;
    std::unique_ptr<Connection> conn_;
  };

  Lease acquire();

 private:
  void release(std::unique_ptr<Connection> c);
  std::string path_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace velmora::sqlite
