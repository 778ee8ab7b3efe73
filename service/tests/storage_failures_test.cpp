// What callers get when the database refuses a write: a busy database (held by
// another program) and a constraint the handlers did not foresee.
#include <chrono>
#include <future>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "fixture.h"

namespace velmora::testing {
namespace {

// Another program holding the Service's database: SQLite's write lock on
// the file, or on PostgreSQL a lock on the entries that lets reads through.
class ExternalWriter {
 public:
  explicit ExternalWriter(const TestDatabase& db) {
    if (db.postgres()) {
      pg_ = PQconnectdb(db.target().c_str());
      EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
      PGresult* r = PQexec(pg_, "BEGIN; LOCK TABLE time_entries IN EXCLUSIVE MODE");
      EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(pg_);
      PQclear(r);
      return;
    }
    EXPECT_EQ(sqlite3_open(db.target().c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~ExternalWriter() { release(); }
  void release() {
    if (pg_) {
      PQfinish(pg_);  // ends the transaction and its lock
      pg_ = nullptr;
    }
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  PGconn* pg_ = nullptr;
};

class StorageFailuresTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    member_ = signIn(w_.member).access;
  }
  std::string member_;
};

TEST_F(StorageFailuresTest, WritesAnswerBusyWhileTheDatabaseIsHeldAndReadsCarryOn) {
  ASSERT_EQ(call("POST", "/api/time-entries", entryBody(today()), member_).status, 201);
  const auto pending = entryBody(today(), 1800);

  ExternalWriter holder(*db_);
  std::vector<std::future<Reply>> writes;
  for (int i = 0; i < 2; ++i) {
    auto body = i == 0 ? pending : entryBody(today(), 900);
    writes.push_back(std::async(std::launch::async, [this, body] {
      return call("POST", "/api/time-entries", body, member_);
    }));
  }
  // Reads do not wait for the writers.
  auto listed = call("GET", "/api/time-entries", "", member_);
  EXPECT_EQ(listed.status, 200) << listed.raw.body;
  EXPECT_EQ(listed.body.size(), 1u);

  for (auto& write : writes) {
    ASSERT_EQ(write.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a write never answered";
    const auto r = write.get();
    EXPECT_EQ(r.status, 503) << r.raw.body;
    EXPECT_EQ(r.body.value("code", ""), "DATABASE_BUSY");
    EXPECT_EQ(r.body.value("message", ""), "The database is busy; try again in a moment.");
    EXPECT_FALSE(r.raw.get("Retry-After").empty());
  }

  holder.release();
  // The refused write left nothing behind, so sending it again just works.
  auto retried = call("POST", "/api/time-entries", pending, member_);
  EXPECT_EQ(retried.status, 201) << retried.raw.body;
  EXPECT_EQ(call("GET", "/api/time-entries", "", member_).body.size(), 2u);
}

TEST_F(StorageFailuresTest, AnUnforeseenConstraintIsAConflictNotAnInternalError) {
  // A rule the handlers do not check themselves: one entry per person and day.
  sql("CREATE UNIQUE INDEX one_entry_a_day ON time_entries(user_id, spent_date)");
  ASSERT_EQ(call("POST", "/api/time-entries", entryBody(today()), member_).status, 201);
  auto second = call("POST", "/api/time-entries", entryBody(today()), member_);
  EXPECT_EQ(second.status, 409) << second.raw.body;
  EXPECT_EQ(second.body.value("code", ""), "CONFLICT");
  EXPECT_TRUE(second.body["message"].is_string());
  EXPECT_EQ(call("GET", "/api/time-entries", "", member_).body.size(), 1u);
}

}  // namespace
}  // namespace velmora::testing
