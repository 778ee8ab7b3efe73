/*
 * PostgreSQL driver behind the sql interfaces: a pool of libpq connections, each caching one
 * prepared statement per distinct SQL text. transact borrows a connection and opens a transaction
 * at the isolation level its kind asks for. It then runs the caller's work and commits, rerunning
 * after serialisation failures with jittered back-off. Statements written with ? placeholders are
 * rewritten to $N before preparing, and parameters and results travel as text.
 */
#include "storage/sql/pg_driver.h"

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmora::sql {

namespace {

// Type OID of boolean columns, which libpq returns as the text t or f.
constexpr Oid kBoolOid = 16;
// Whole units of work run again at most this many times after losing a
// serialisation conflict; beyond that the conflict is reported.
constexpr int kMaxAttempts = 6;
// pg_advisory_xact_lock key for schema migration ("velm").
constexpr long long kSchemaLockKey = 0x76656c6d;

// Maps SQLSTATE codes: class 23 integrity violations (unique, foreign key, check, not null) become
// Constraint. Serialisation failure and deadlock become Serialization, which transact retries.
// Lock-not-available, raised when lock_timeout expires, becomes Busy.
ErrorKind kindOfState(const char* state) {
  if (!state) return ErrorKind::Other;
  const std::string s = state;
  if (s == "23505" || s == "23503" || s == "23514" || s == "23502") return ErrorKind::Constraint;
  if (s == "40001" || s == "40P01") return ErrorKind::Serialization;
  if (s == "55P03") return ErrorKind::Busy;
  return ErrorKind::Other;
}

// Throws unless res is a success; takes ownership of res on failure.
void check(PGconn* conn, PGresult* res, const std::string& what) {
  // A null res also lands in the failure path, since libpq reports it as a fatal error; its
  // message is then taken from the connection.
  const auto status = PQresultStatus(res);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const ErrorKind kind = kindOfState(state);
  std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  PQclear(res);
  throw SqlError(kind, what + ": " + message);
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgCursor final : public Cursor {
 public:
  PgCursor(PGconn* conn, std::string name, int parameters)
      : conn_(conn), name_(std::move(name)), values_(static_cast<std::size_t>(parameters)),
        isNull_(static_cast<std::size_t>(parameters), true) {}

  void bindNull(int i) override { slot(i).clear(), isNull_[index(i)] = true; }
  void bindInt(int i, std::int64_t v) override { set(i, std::to_string(v)); }
  void bindReal(int i, double v) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    set(i, buf);
  }
  void bindText(int i, std::string_view v) override {
    // Text parameters travel as C strings: a NUL would cut the value short.
    if (v.find('\0') != std::string_view::npos)
      throw SqlError(ErrorKind::Other, "parameter " + std::to_string(i) + " holds a NUL character");
    set(i, std::string(v));
  }

  // Runs the prepared statement on the first step after a reset, then walks the rows; row_ starts
  // at -1 so the first step lands on row 0.
  bool step() override {
    if (!result_) execute();
    return ++row_ < PQntuples(result_.get());
  }
  // Drops the result and sets every parameter back to NULL, so a reused cursor carries no values
  // from its previous use.
  void reset() override {
    result_.reset();
    row_ = -1;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values_[i].clear();
      isNull_[i] = true;
    }
  }
  bool isNull(int col) const override { return PQgetisnull(result_.get(), row_, col) != 0; }
  std::int64_t integer(int col) const override {
    const char* v = PQgetvalue(result_.get(), row_, col);
    // Booleans arrive as t or f text, which strtoll would read as 0, so they are mapped to 1 and 0
    // here.
    if (PQftype(result_.get(), col) == kBoolOid) return v[0] == 't' ? 1 : 0;
    return std::strtoll(v, nullptr, 10);
  }
  double real(int col) const override { return std::strtod(PQgetvalue(result_.get(), row_, col), nullptr); }
  std::string text(int col) const override {
    return std::string(PQgetvalue(result_.get(), row_, col),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row_, col)));
  }

 private:
  // Parameters are numbered from 1: parameter 1 is slot 0, and 0 or any number above the prepared
  // count throws.
  std::size_t index(int i) const {
    if (i < 1 || static_cast<std::size_t>(i) > values_.size())
      throw SqlError(ErrorKind::Other, "parameter " + std::to_string(i) + " out of range");
    return static_cast<std::size_t>(i - 1);
  }
  std::string& slot(int i) { return values_[index(i)]; }
  void set(int i, std::string v) {
    slot(i) = std::move(v);
    isNull_[index(i)] = false;
  }
  void execute() {
    std::vector<const char*> params(values_.size());
    // A NULL parameter is sent as a null pointer and every other one as text, with types left to
    // the server's inference at prepare time.
    for (std::size_t i = 0; i < values_.size(); ++i) params[i] = isNull_[i] ? nullptr : values_[i].c_str();
    PGresult* res = PQexecPrepared(conn_, name_.c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                                   nullptr, 0);
    check(conn_, res, "statement failed");
    result_.reset(res);
    row_ = -1;
  }

  PGconn* conn_;
  std::string name_;
  std::vector<std::string> values_;
  std::vector<bool> isNull_;
  Result result_;
  int row_ = -1;
};

void ignoreNotice(void*, const char*) {}

class PgConnection final : public Connection {
 public:
  // Connects synchronously; on failure the handle is freed and the libpq message, minus its
  // trailing newline, is thrown.
  explicit PgConnection(const std::string& target) : conn_(PQconnectdb(target.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      while (!message.empty() && message.back() == '\n') message.pop_back();
      PQfinish(conn_);
      throw SqlError(ErrorKind::Other, "cannot connect to PostgreSQL: " + message);
    }
    // "relation already exists, skipping" and the like are not worth a log line.
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    exec("SET client_encoding = 'UTF8'");
    // A row or table another process holds longer than this answers Busy
    // (503) instead of tying up a network thread.
    exec("SET lock_timeout = '2s'");
  }
  ~PgConnection() override {
    cache_.clear();
    PQfinish(conn_);
  }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  Engine engine() const override { return Engine::Postgres; }

  // Prepares each distinct SQL text once per connection under the name s plus the cache size at
  // that moment (s0, s1, ...). Names stay unique because entries are never removed, and a failed
  // prepare throws before anything is cached. The same cursor is handed out for every later use of
  // that text.
  Statement query(const std::string& sql) override {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      const auto [text, parameters] = toDollarParameters(sql);
      const std::string name = "s" + std::to_string(cache_.size());
      check(conn_, PQprepare(conn_, name.c_str(), text.c_str(), parameters, nullptr), "cannot prepare [" + sql + "]");
      it = cache_.emplace(sql, std::make_unique<PgCursor>(conn_, name, parameters)).first;
    }
    return Statement(*it->second);
  }

  void exec(const std::string& script) override { check(conn_, PQexec(conn_, script.c_str()), "sql failed"); }
  const char* skipLockedClause() const override { return " FOR UPDATE SKIP LOCKED"; }

  bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
  // True for anything but idle, so release drops a connection left inside an open or failed
  // transaction.
  bool inTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

 private:
  PGconn* conn_;
  // Keyed by the SQL text as written, before placeholder rewriting.
  std::unordered_map<std::string, std::unique_ptr<PgCursor>> cache_;
};

class PgDatabase final : public Database {
 public:
  PgDatabase(std::string target, std::size_t size) : target_(std::move(target)), max_(size < 1 ? 1 : size) {
    // Connect once now, so a wrong address fails at start-up.
    release(std::make_unique<PgConnection>(target_));
    ++open_;
  }

  Engine engine() const override { return Engine::Postgres; }

  void transact(TxKind kind, const std::function<void(Connection&)>& fn) override {
    // SERIALIZABLE makes every check-then-write in a unit of work (one
    // running timer, ten favourites, a code used once) hold against another
    // process; the loser of a conflict runs again and sees the winner's rows.
    const char* begin = kind == TxKind::Write   ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                        : kind == TxKind::Queue ? "BEGIN ISOLATION LEVEL READ COMMITTED"
                                                : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
    // Attempts are numbered from 1: a serialisation failure on attempts 1 to 5 backs off and runs
    // the whole unit again, the sixth is rethrown, and any other error is rethrown at once.
    for (int attempt = 1;; ++attempt) {
      try {
        run(begin, nullptr, fn);
        return;
      } catch (const SqlError& e) {
        if (e.kind() != ErrorKind::Serialization || attempt >= kMaxAttempts) throw;
      }
      backOff(attempt);
    }
  }

  void underSchemaLock(const std::function<void(Connection&)>& fn) override {
    // A migration of a large database may hold the lock for a while: wait for it.
    const std::string lock =
        "SET LOCAL lock_timeout = 0; SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")";
    // SET LOCAL lifts the two-second lock_timeout only for this transaction, and the advisory lock
    // ends with the COMMIT or ROLLBACK in run, so no explicit unlock is needed.
    run("BEGIN", lock.c_str(), fn);
  }

 private:
  // Any exception, including one from COMMIT, triggers a best-effort ROLLBACK; if that also fails,
  // the connection stays in a transaction and release drops it instead of pooling it.
  void run(const char* begin, const char* first, const std::function<void(Connection&)>& fn) {
    auto conn = acquire();
    try {
      conn->exec(begin);
      if (first) conn->exec(first);
      fn(*conn);
      conn->exec("COMMIT");
    } catch (...) {
      try {
        if (conn->healthy() && conn->inTransaction()) conn->exec("ROLLBACK");
      } catch (const SqlError&) {
        // The connection is dropped below; the first error is the one to report.
      }
      release(std::move(conn));
      throw;
    }
    release(std::move(conn));
  }

  // Sleeps a random 1 to 5×attempt milliseconds, for example 1–5 ms after the first conflict and
  // 1–25 ms after the fifth, so retrying threads spread out; each thread seeds its own generator
  // once.
  static void backOff(int attempt) {
    thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> jitter(1, 5 * attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(jitter(random)));
  }

  // Waits until a connection is idle or fewer than max_ are open, then reuses the most recently
  // released idle one. Otherwise it reserves a slot under the lock and opens the connection
  // outside it; a failed connect gives the slot back and wakes one waiter.
  std::unique_ptr<PgConnection> acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    ++open_;
    lock.unlock();
    try {
      return std::make_unique<PgConnection>(target_);
    } catch (...) {
      std::lock_guard again(mutex_);
      --open_;
      available_.notify_one();
      throw;
    }
  }

  // Only a healthy connection with no open transaction goes back to the pool. Any other gives up
  // its slot and is closed by reset after the mutex is released, so a slow close does not block
  // other threads.
  void release(std::unique_ptr<PgConnection> c) {
    {
      std::lock_guard lock(mutex_);
      // A connection the server dropped is closed; the next request opens a new one.
      if (c->healthy() && !c->inTransaction()) idle_.push_back(std::move(c));
      else --open_;
    }
    c.reset();
    available_.notify_one();
  }

  std::string target_;
  std::size_t max_;
  // Counts connections against max_, whether idle, lent out or still connecting.
  std::size_t open_ = 0;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
};

}  // namespace

// Rewrites ? and ?N placeholders to $N, copying quoted text untouched, and returns the highest
// number as the parameter count. For example, "a = ? AND b = ?" becomes "a = $1 AND b = $2" with
// count 2, and "x = ?1 OR y = ?1" uses $1 twice with count 1.
std::pair<std::string, int> toDollarParameters(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0, highest = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      out.push_back(c);
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
      continue;
    }
    if (c != '?') {
      out.push_back(c);
      continue;
    }
    std::size_t j = i + 1;
    while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
    const int n = j > i + 1 ? std::atoi(sql.substr(i + 1, j - i - 1).c_str()) : ++next;
    if (j > i + 1) next = n;  // as in SQLite, a bare ? after ?N is N+1
    highest = std::max(highest, n);
    out += '$' + std::to_string(n);
    i = j - 1;
  }
  return {out, highest};
}

std::string withDatabaseName(const std::string& target, const std::string& name) {
  const bool url = target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
  if (!url) return target + " dbname=" + name;
  const auto scheme = target.find("://") + 3;
  const auto query = target.find('?', scheme);
  const auto slash = target.find('/', scheme);
  const auto hostEnd = slash != std::string::npos && (query == std::string::npos || slash < query) ? slash : query;
  std::string out = target.substr(0, hostEnd == std::string::npos ? target.size() : hostEnd) + "/" + name;
  if (query != std::string::npos) out += target.substr(query);
  return out;
}

// Uses its own connection outside the pool in autocommit mode, closed when conn leaves scope, so
// no transaction wraps the statement.
void runOutsideTransaction(const std::string& target, const std::string& statement) {
  PgConnection conn(target);
  conn.exec(statement);
}

// The returned database owns its pool, and its idle connections are closed when it is destroyed.
std::unique_ptr<Database> openPostgres(const std::string& target, std::size_t connections) {
  return std::make_unique<PgDatabase>(target, connections);
}

}  // namespace velmora::sql
