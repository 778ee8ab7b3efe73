#pragma once
// Where a test's database lives. By default a SQLite file in the test's own
// folder; with VELMORA_TEST_DB naming a PostgreSQL server (a postgresql://
// URL or a key=value connection string), a database of its own on that
// server, created for the test and dropped afterwards.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>

#include "storage/sql/pg_driver.h"
#include "storage/sql/sqlite_driver.h"
#include "storage/store.h"

namespace velmora::testing {

inline const char* postgresTestServer() {
  const char* v = std::getenv("VELMORA_TEST_DB");
  return v && *v ? v : nullptr;
}

class TestDatabase {
 public:
  // sqliteFile: the file to use when no server is named.
  explicit TestDatabase(const std::string& sqliteFile) {
    const char* server = postgresTestServer();
    if (!server) {
      target_ = sqliteFile;
      return;
    }
    server_ = server;
    static std::atomic<int> counter{0};
    // Test processes run in parallel against one server: the name carries the
    // process id, a counter and a random part.
    name_ = "velmora_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(std::random_device{}() % 1000000);
    sql::runOutsideTransaction(server_, "CREATE DATABASE " + name_);
    target_ = sql::withDatabaseName(server_, name_);
  }
  ~TestDatabase() {
    if (name_.empty()) return;
    try {
      sql::runOutsideTransaction(server_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
      // A database left behind goes with the throw-away cluster.
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& target() const { return target_; }

  // Changes the database behind the Service's back, as other features would.
  void exec(const std::string& statement) const {
    auto db = postgres() ? sql::openPostgres(target_, 1) : sql::openSqlite(target_, 1);
    db->transact(sql::TxKind::Write, [&](sql::Connection& c) { c.exec(statement); });
  }
  bool postgres() const { return !name_.empty(); }

 private:
  std::string server_, name_, target_;
};

}  // namespace velmora::testing
