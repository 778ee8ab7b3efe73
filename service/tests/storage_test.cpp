// Storage on the engine under test (SQLite, or PostgreSQL when
// VELMORA_TEST_DB names a server): the SQL layer's own contract, and the
// Service's caps and one-use rules when two processes share one database.
#include <latch>
#include <thread>

#include "fixture.h"
#include "storage/migrations.h"
#include "storage/sql/pg_driver.h"

namespace velmora::testing {
namespace {

// Opens the SQL layer directly, on PostgreSQL or SQLite as the test database's engine decides,
// passing the connection count through.
std::unique_ptr<sql::Database> openRaw(const TestDatabase& db, std::size_t connections = 1) {
  return db.postgres() ? sql::openPostgres(db.target(), connections) : sql::openSqlite(db.target(), connections);
}

// A bare ? takes one more than the highest number so far (after ?3 it becomes $4), a ?N keeps N
// even when repeated, and the count is the highest number; a ? inside single-quoted strings,
// including '' escapes, or inside double-quoted names stays as it is.
TEST(SqlLayer, PlaceholdersBecomeNumberedOnlyOutsideQuotes) {
  const struct {
    const char* in;
    const char* out;
    int parameters;
  } cases[] = {
      {"SELECT 1", "SELECT 1", 0},
      {"a = ? AND b = ?", "a = $1 AND b = $2", 2},
      {"a = ?2 OR b = ?1 OR c = ?2", "a = $2 OR b = $1 OR c = $2", 2},
      {"a = ?3 AND b = ?", "a = $3 AND b = $4", 4},
      {"note = 'why?' AND x = ?", "note = 'why?' AND x = $1", 1},
      {"\"odd?name\" = ? AND y = 'it''s ?'", "\"odd?name\" = $1 AND y = 'it''s ?'", 1},
  };
  for (const auto& c : cases) {
    const auto [text, count] = sql::toDollarParameters(c.in);
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_EQ(count, c.parameters) << c.in;
  }
}

TEST(SqlLayer, TheEngineIsChosenFromTheTargetAlone) {
  const struct {
    const char* target;
    bool postgres;
  } cases[] = {
      {"postgresql://app@db.example:5432/velmora", true},
      {"postgres://localhost/velmora", true},
      {"host=/run/postgresql dbname=velmora", true},
      {" dbname = velmora", true},
      {"/var/lib/velmora/service.db", false},
      {"service.db", false},
      {"./postgresql:/x.db", false},
      {"data/a=b.db", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPostgresTarget(c.target), c.postgres) << c.target;

  // withDatabaseName replaces or adds the URI path while keeping the query string, and appends
  // dbname= to a keyword string.
  EXPECT_EQ(sql::withDatabaseName("postgresql://u@h:5/postgres", "t1"), "postgresql://u@h:5/t1");
  EXPECT_EQ(sql::withDatabaseName("postgresql://u@h:5", "t1"), "postgresql://u@h:5/t1");
  EXPECT_EQ(sql::withDatabaseName("postgresql://u@h/postgres?sslmode=disable", "t1"),
            "postgresql://u@h/t1?sslmode=disable");
  EXPECT_EQ(sql::withDatabaseName("host=/tmp port=5", "t1"), "host=/tmp port=5 dbname=t1");
}

// Gives each test a raw database in its own temporary directory; TearDown closes the database
// before deleting the directory that holds its file.
class SqlEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tempPath("sql");
    db_ = std::make_unique<TestDatabase>(dir_ + "/raw.db");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::unique_ptr<TestDatabase> db_;
};

TEST_F(SqlEngine, ErrorsArriveWithTheirKindAndRollBackTheUnitOfWork) {
  auto db = openRaw(*db_);
  db->transact(sql::TxKind::Write, [](sql::Connection& c) {
    c.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n BIGINT NOT NULL CHECK (n >= 0), flag BIGINT NOT NULL)");
    // 1 << 40 is 1099511627776, too large for 32 bits, and the bool true goes into a BIGINT
    // column.
    c.query("INSERT INTO t (id, n, flag) VALUES (?, ?, ?)").bind("a", std::int64_t{1} << 40, true).run();
  });
  // Each attempt first inserts row 'b', then runs the failing statement; the thrown error must
  // undo the whole unit of work, 'b' included. A statement that does not throw returns Other,
  // which then fails the comparison with Constraint.
  const auto kindOf = [&](const char* statement) {
    try {
      db->transact(sql::TxKind::Write, [&](sql::Connection& c) {
        c.query("INSERT INTO t (id, n, flag) VALUES ('b', 2, 0)").run();  // undone with the failure
        c.query(statement).run();
      });
    } catch (const sql::SqlError& e) {
      return e.kind();
    }
    return sql::ErrorKind::Other;  // nothing thrown is itself a failure below
  };
  // A duplicate primary key and a CHECK violation both arrive as Constraint; an unknown column
  // only has to throw a SqlError of some kind.
  EXPECT_EQ(kindOf("INSERT INTO t (id, n, flag) VALUES ('a', 1, 0)"), sql::ErrorKind::Constraint);
  EXPECT_EQ(kindOf("INSERT INTO t (id, n, flag) VALUES ('c', -1, 0)"), sql::ErrorKind::Constraint);
  EXPECT_THROW(db->transact(sql::TxKind::Write, [](sql::Connection& c) { c.query("SELECT nothing FROM t").run(); }),
               sql::SqlError);

  db->transact(sql::TxKind::Read, [](sql::Connection& c) {
    auto q = c.query("SELECT id, n, n > 0, flag FROM t ORDER BY id");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "a");
    EXPECT_EQ(q.integer(1), std::int64_t{1} << 40) << "times in milliseconds need 64 bits";
    // A comparison yields an integer 0 or 1 on SQLite and a boolean on PostgreSQL, and boolean()
    // must read either.
    EXPECT_TRUE(q.boolean(2)) << "a comparison reads as a boolean on every engine";
    EXPECT_TRUE(q.boolean(3));
    // Only row 'a' is left: the 'b' of all three failed attempts was rolled back.
    EXPECT_FALSE(q.step()) << "the failed units of work left nothing behind";
  });
}

// Two stores opened at once on a fresh database must both succeed, and schema_migrations must then
// hold one row per version up to the latest.
TEST_F(SqlEngine, ServicesStartingTogetherMigrateOnce) {
  std::latch start(2);
  std::vector<std::string> errors(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      try {
        // The returned Store is dropped at the end of the statement, so only the migration it ran
        // remains.
        openStore(db_->target(), 1);
      } catch (const std::exception& e) {
        errors[static_cast<std::size_t>(i)] = e.what();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(errors, std::vector<std::string>(2));
  openRaw(*db_)->transact(sql::TxKind::Read, [](sql::Connection& c) {
    auto q = c.query("SELECT count(*), MAX(version) FROM schema_migrations");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), latestSchemaVersion());
    EXPECT_EQ(q.integer(1), latestSchemaVersion());
  });
}

// A second Service on the same database, as a second process would be.
class TwoServices : public ServiceTest {
 protected:
  // The second Store gets two connections and its own App; the member signs in through the first
  // Service and the token is then used on both.
  void SetUp() override {
    ServiceTest::SetUp();
    otherStore_ = openStore(db_->target(), 2);
    other_ = std::make_unique<api::App>(*otherStore_, appConfig());
    member_ = signIn(w_.member).access;
  }
  // The App was built on *otherStore_, so it is destroyed before its store.
  void TearDown() override {
    other_.reset();
    otherStore_.reset();
    ServiceTest::TearDown();
  }

  // Sends n requests at once, alternating between the two Services, and
  // answers the replies in request order.
  std::vector<Reply> race(int n, const std::function<Reply(api::App&, int)>& send) {
    // Every thread waits on the latch until all n have arrived; even indexes go to the first
    // Service and odd ones to the other, and each thread writes only its own slot, so the replies
    // need no lock.
    std::vector<Reply> replies(static_cast<std::size_t>(n));
    std::latch start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        replies[static_cast<std::size_t>(i)] = send(i % 2 ? *other_ : *app_, i);
      });
    for (auto& t : threads) t.join();
    return replies;
  }
  // Counts replies per status: one 201 and five 409 give {201: 1, 409: 5}.
  static std::map<int, int> statuses(const std::vector<Reply>& replies) {
    std::map<int, int> out;
    for (const auto& r : replies) ++out[r.status];
    return out;
  }

  std::unique_ptr<Store> otherStore_;
  std::unique_ptr<api::App> other_;
  std::string member_;
};

// Six starts with different idempotency keys, so none is a retry of another; one timer runs, and
// it is the one whose start got 201.
TEST_F(TwoServices, OnlyOneOfManyRacingTimersStarts) {
  const auto replies = race(6, [&](api::App& app, int) {
    json start = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"spent_date", today()},
                  {"idempotency_key", newUuid()}};
    return callOn(app, "POST", "/api/time-entries/timer/start", start.dump(), member_);
  });
  EXPECT_EQ(statuses(replies), (std::map<int, int>{{201, 1}, {409, 5}}));
  const auto running = call("GET", "/api/time-entries/timer/current", "", member_);
  for (const auto& r : replies)
    if (r.status == 201) {
      EXPECT_EQ(running.body["id"], r.body["id"]);
    }
  EXPECT_EQ(call("GET", "/api/time-entries?from=" + today() + "&to=" + today(), "", member_).body.size(), 1u);
}

// Six identical bodies share one idempotency key, so all six answer 201 with the same entry and
// only one is stored.
TEST_F(TwoServices, ARacingRetryWithOneIdempotencyKeyWritesOnce) {
  const std::string body = entryBody(today()).dump();
  const auto replies = race(6, [&](api::App& app, int) { return callOn(app, "POST", "/api/time-entries", body, member_); });
  EXPECT_EQ(statuses(replies), (std::map<int, int>{{201, 6}}));
  for (const auto& r : replies) EXPECT_EQ(r.body["id"], replies.front().body["id"]);
  EXPECT_EQ(call("GET", "/api/time-entries?from=" + today() + "&to=" + today(), "", member_).body.size(), 1u);
}

// Fourteen favourites with distinct labels race against the cap: ten are created and the other
// four refused with 409.
TEST_F(TwoServices, RacingFavouritesStopAtTen) {
  const auto replies = race(14, [&](api::App& app, int i) {
    json f = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"label", "F" + std::to_string(i)}};
    return callOn(app, "POST", "/api/favourites", f.dump(), member_);
  });
  EXPECT_EQ(statuses(replies), (std::map<int, int>{{201, 10}, {409, 4}}));
  EXPECT_EQ(call("GET", "/api/favourites", "", member_).body.size(), 10u);
}

// Two admins each demoting the other at once through two Services: the
// count of admins is taken inside each write, so one of them stays.
TEST_F(TwoServices, AdminsDemotingEachOtherAtOnceLeaveOneAdmin) {
  // The admin first promotes the manager, so two admins exist before the race.
  const std::string first = signIn(w_.admin).access;
  ASSERT_EQ(call("PATCH", "/api/members/" + w_.manager.id, json{{"role", "admin"}}.dump(), first).status, 200);
  const std::string second = signIn(w_.manager).access;
  const auto replies = race(2, [&](api::App& app, int i) {
    const auto& [target, token] = i == 0 ? std::pair(w_.manager.id, first) : std::pair(w_.admin.id, second);
    return callOn(app, "PATCH", "/api/members/" + target, json{{"role", "member"}}.dump(), token);
  });
  // The loser is refused as the last admin (409), or, when the winner
  // committed before the loser's call was authenticated, as no admin at all (403).
  auto counted = statuses(replies);
  // operator[] yields 0 for a status that never occurred.
  EXPECT_EQ(counted[200], 1);
  EXPECT_EQ(counted[409] + counted[403], 1);
  std::int64_t admins = 0;
  // The count is read straight from the store, not through either Service.
  store_->read([&](Tx& tx) { admins = tx.people().activeAdminCount(w_.orgA); });
  EXPECT_EQ(admins, 1);
}

TEST_F(TwoServices, ASignInCodeRacedToBothServicesSignsInOnce) {
  const std::string verifier = randomToken() + "abc";
  const auto code = signInCode(w_.manager.email, proofKeyChallenge(verifier));
  const std::string body = json{{"code", code}, {"code_verifier", verifier},
                                {"installation_id", "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f"}}.dump();
  const auto replies = race(4, [&](api::App& app, int) { return callOn(app, "POST", "/api/auth/native/exchange", body); });
  // One exchange of the code succeeds and the other three are refused as bad requests.
  EXPECT_EQ(statuses(replies), (std::map<int, int>{{200, 1}, {400, 3}}));
}

TEST_F(TwoServices, ARefreshTokenRacedToBothServicesRotatesOnce) {
  const auto tokens = signIn(w_.manager);
  const std::string body = json{{"refresh_token", tokens.refresh},
                                {"installation_id", "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f"}}.dump();
  const auto replies = race(4, [&](api::App& app, int) { return callOn(app, "POST", "/api/auth/native/refresh", body); });
  const auto counts = statuses(replies);
  // at() would throw when no 200 occurred, hence the count check; the losing replies may carry any
  // refusal except 500.
  EXPECT_EQ(counts.count(200) ? counts.at(200) : 0, 1) << "exactly one rotation wins";
  EXPECT_EQ(counts.count(500), 0u);
}

TEST_F(TwoServices, ASessionEndedOnOneServiceIsRefusedByTheOtherWithinASecond) {
  // The other Service has just seen the token, so it holds the caller in memory.
  ASSERT_EQ(callOn(*other_, "GET", "/api/auth/me", "", member_).status, 200);
  ASSERT_EQ(call("POST", "/api/auth/logout", "", member_).status, 204);
  EXPECT_EQ(call("GET", "/api/auth/me", "", member_).status, 401) << "the Service that ended it refuses at once";
  // Advancing the test clock by one second is enough for the other Service to stop accepting the
  // caller it held in memory.
  now_ += 1000;
  EXPECT_EQ(callOn(*other_, "GET", "/api/auth/me", "", member_).status, 401)
      << "a second later every Service on the database refuses the ended session";
}

class EngineText : public ServiceTest {};

// PostgreSQL refuses a NUL in text where SQLite stores it: such input is the
// caller's mistake on every engine, never a server failure.
TEST_F(EngineText, ANulCharacterIsRefusedAsBadInput) {
  const auto member = signIn(w_.member).access;
  auto body = entryBody(today());
  // The length 12 keeps the NUL between the two words.
  body["notes"] = std::string("before\0after", 12);
  auto r = call("POST", "/api/time-entries", body, member);
  EXPECT_EQ(r.status, 400) << r.raw.body;
  // A NUL decoded from a query filter still answers 200, not a server error.
  EXPECT_EQ(call("GET", "/api/approvals?user_id=a%00b", "", member).status, 200);

  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  auto done = call("POST", "/api/auth/smartsheet/callback",
                   "attempt=" + attemptToken(page.raw.body) + "&email=member%00%40alpha.test", "",
                   {{"origin", "http://127.0.0.1:8787"}});
  // A NUL in the sign-in form's email still ends in the form's 303 redirect rather than a server
  // failure.
  EXPECT_EQ(done.status, 303) << done.raw.body;
}

}  // namespace
}  // namespace velmora::testing
