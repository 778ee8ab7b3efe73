#pragma once
// The one database layer every repository is written against: prepared
// statements with positional parameters, typed column reads, transactions,
// and the engine's failures turned into one SqlError with a kind.
//
// SQL text uses `?` for parameters (or `?N` to name the N-th one twice);
// SQLite reads that form natively and the PostgreSQL driver rewrites it to
// `$N` once, when it prepares the statement. Statements stay in the subset
// both engines accept: no engine-specific functions or syntax.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::sql {

enum class ErrorKind {
  Constraint,     // a unique, foreign-key or check constraint refused the write
  Busy,           // the database is locked by another writer beyond our wait
  Serialization,  // a concurrent transaction won; running it again may succeed
  Other,
};

class SqlError : public std::runtime_error {
 public:
  SqlError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// An engine's prepared statement; its connection owns and caches it.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void bindNull(int index) = 0;
  virtual void bindInt(int index, std::int64_t v) = 0;
  virtual void bindReal(int index, double v) = 0;
  virtual void bindText(int index, std::string_view v) = 0;
  virtual bool step() = 0;   // true while a row is available
  virtual void reset() = 0;  // back to the start with no parameters bound
  virtual bool isNull(int col) const = 0;
  virtual std::int64_t integer(int col) const = 0;  // booleans read as 0 or 1
  virtual double real(int col) const = 0;
  virtual std::string text(int col) const = 0;
};

// A cached statement in use: binds, steps and reads, and resets it when done.
class Statement {
 public:
  explicit Statement(Cursor& c) : c_(&c) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  ~Statement() {
    if (c_) c_->reset();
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

  bool step() { return c_->step(); }
  void run() {
    while (step()) {
    }
  }

  std::string text(int col) const { return c_->text(col); }
  std::optional<std::string> optText(int col) const {
    if (isNull(col)) return std::nullopt;
    return text(col);
  }
  std::int64_t integer(int col) const { return c_->integer(col); }
  std::optional<std::int64_t> optInt(int col) const {
    if (isNull(col)) return std::nullopt;
    return integer(col);
  }
  std::optional<double> optReal(int col) const {
    if (isNull(col)) return std::nullopt;
    return c_->real(col);
  }
  bool boolean(int col) const { return integer(col) != 0; }
  bool isNull(int col) const { return c_->isNull(col); }

 private:
  void bindOne(int i, const std::string& v) { c_->bindText(i, v); }
  void bindOne(int i, const char* v) { c_->bindText(i, v); }
  void bindOne(int i, std::int64_t v) { c_->bindInt(i, v); }
  void bindOne(int i, int v) { c_->bindInt(i, v); }
  void bindOne(int i, bool v) { c_->bindInt(i, v ? 1 : 0); }
  void bindOne(int i, double v) { c_->bindReal(i, v); }
  void bindOne(int i, std::nullopt_t) { c_->bindNull(i); }
  template <typename T>
  void bindOne(int i, const std::optional<T>& v) {
    if (v) bindOne(i, *v);
    else c_->bindNull(i);
  }

  Cursor* c_;
};

enum class Engine { Sqlite, Postgres };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Engine engine() const = 0;
  // Prepared on first use and kept for the connection's life.
  virtual Statement query(const std::string& sql) = 0;
  // Several statements without parameters, such as a migration.
  virtual void exec(const std::string& script) = 0;
  // Ends a SELECT that picks rows from a shared work queue: the rows it
  // returns stay locked until the transaction ends, and rows another
  // transaction holds are passed over instead of waited for. Empty where
  // the engine's single writer already keeps claimers apart.
  virtual const char* skipLockedClause() const = 0;
};

enum class TxKind {
  Read,
  Write,
  // A write that takes rows from a shared work queue with skipLockedClause
  // and changes only rows it locked or matched by their current values. Its
  // row locks are its whole consistency, so it runs at the engine's
  // ordinary isolation: under SERIALIZABLE, claimers that never touch the
  // same row would still abort each other over the rows they skipped.
  Queue,
};

// A database with its connections and its way of running a transaction.
class Database {
 public:
  virtual ~Database() = default;
  virtual Engine engine() const = 0;
  // Runs fn in one transaction on a connection of its own: committed when fn
  // returns, rolled back when it throws. fn may run more than once (the
  // PostgreSQL driver retries a transaction that lost a serialisation
  // conflict), so it must act only on the database and its own locals.
  virtual void transact(TxKind kind, const std::function<void(Connection&)>& fn) = 0;
  // Runs fn once in a write transaction that also holds the engine's schema
  // lock, so processes starting together migrate one after the other.
  virtual void underSchemaLock(const std::function<void(Connection&)>& fn) = 0;
};

}  // namespace velmora::sql
