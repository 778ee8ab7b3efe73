// Running timers: how long a forgotten one may book, and one timer per
// person in each of their organisations.
#include "fixture.h"

namespace velmora::testing {
namespace {

// One day in milliseconds, 86,400,000. It is both the most a forgotten timer may book and the
// lifetime given to the sessions that tokenIn writes.
constexpr Millis kDay = 24LL * 3600 * 1000;

// Adds timer helpers on top of ServiceTest and uses its store_, its settable clock now_ and its
// prepared people and projects in w_.
class TimerTest : public ServiceTest {
 protected:
  json timerBody(const std::string& projectId, const std::string& taskId) {
    // Names every field of a timer start, with phase and notes sent as explicit nulls and the date
    // taken from today().
    return {{"project_id", projectId}, {"task_id", taskId}, {"phase_id", nullptr}, {"spent_date", today()},
            {"notes", nullptr}};
  }

  json entryById(const std::string& token, const std::string& id) {
    // Finds an entry by listing every entry the token's person can see and scanning for the id.
    for (const auto& e : call("GET", "/api/time-entries", "", token).body)
      if (e["id"] == id) return e;
    // Records a failure without stopping the test, and returns an empty object so the caller's
    // field checks fail rather than crash.
    ADD_FAILURE() << "entry " << id << " not listed";
    return json::object();
  }

  // A session in a chosen organisation, for people who belong to several.
  std::string tokenIn(const std::string& orgId, const User& user) {
    // The raw token is returned to the caller, while the store keeps only its SHA-256 hex. Both
    // the session and the token end one day after now_.
    const std::string token = randomToken();
    store_->write([&](Tx& tx) {
      AuthSession s;
      s.id = newUuid();
      s.userId = user.id;
      s.orgId = orgId;
      s.kind = "native";
      s.createdAt = s.lastUsedAt = now_;
      s.expiresAt = now_ + kDay;
      tx.sessions().insertSession(s);
      tx.sessions().insertAccessToken(sha256Hex(token), s.id, now_ + kDay);
    });
    return token;
  }
};

// Runs the same forgotten-timer story once for each way of ending the timer. Each run deletes its
// entry, so the next run starts with no timer running.
TEST_F(TimerTest, AForgottenTimerEndsAtOneDayAndCanStillBeEdited) {
  sql("UPDATE projects SET budget_by = 'project_hours', budget_amount = 360000 WHERE id = '" + w_.project.id + "'");
  struct Ending {
    const char* name;
    std::function<Reply(const std::string& token)> end;
  };
  // A plain stop, and a start on a sheet row, which has to end the running timer as a side effect.
  const std::vector<Ending> endings = {
      {"stop", [&](const std::string& token) { return call("POST", "/api/time-entries/timer/stop", "{}", token); }},
      {"start on a sheet row", [&](const std::string& token) {
         return call("POST", "/api/track/timer/start",
                     json{{"region", "us"}, {"sheet", "111"}, {"row", "222"}, {"spent_date", today()}}, token);
       }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    auto token = signIn(w_.member).access;
    const Millis startedAt = now_;
    auto started = call("POST", "/api/time-entries/timer/start", timerBody(w_.project.id, w_.design.id), token);
    ASSERT_EQ(started.status, 201) << started.raw.body;
    const std::string id = started.body["id"];

    // 3 days and 5 hours pass, 277,200 seconds in all. Yet the budget and the entry below expect
    // 86,400 seconds, so a running timer books at most one day.
    now_ += 3 * kDay + 5 * 3600 * 1000;  // left running over a long weekend
    token = signIn(w_.member).access;
    auto budget = call("GET", "/api/projects/" + w_.project.id + "/budget-status", "", token);
    EXPECT_EQ(budget.body["project"]["spentSeconds"], 86400) << "a running timer counts at most one day";

    auto ended = ending.end(token);
    // A stop replies 200 and a new start replies 201, so either is accepted.
    ASSERT_TRUE(ended.status == 200 || ended.status == 201) << ended.raw.body;
    const auto stopped = entryById(token, id);
    EXPECT_EQ(stopped["isRunning"], false);
    EXPECT_EQ(stopped["hoursSeconds"], 86400);
    // The start instant is kept unchanged, so the capped end is the start plus one day.
    EXPECT_EQ(stopped["timerStartedAt"], formatInstant(startedAt)) << "the end is one day after the start";
    // Only a stop returns the ended entry. A new start returns a different entry, so this check is
    // skipped for it.
    if (ended.body["id"] == id) {
      EXPECT_EQ(ended.body["hoursSeconds"], 86400);
    }

    // The form saves the entry back with the hours it shows.
    auto saved = call("PATCH", "/api/time-entries/" + id, json{{"hours_seconds", 86400}, {"notes", "weekend"}}, token);
    EXPECT_EQ(saved.status, 200) << saved.raw.body;
    EXPECT_EQ(saved.body["hoursSeconds"], 86400);

    // After the sheet-row ending a new timer is running, and stopping it avoids a 409 on the next
    // run's start. After a plain stop nothing is running, so the reply is ignored.
    call("POST", "/api/time-entries/timer/stop", "{}", token);  // whatever the ending left running
    ASSERT_EQ(call("DELETE", "/api/time-entries/" + id, "", token).status, 204);
  }
}

TEST_F(TimerTest, EachOrganisationKeepsItsOwnRunningTimer) {
  // Makes the member active in the second organisation too, so that one person has a session in
  // each.
  store_->write([&](Tx& tx) { tx.people().insertMembership({w_.orgB, w_.member.id, "member", true, "active"}); });
  const auto inA = tokenIn(w_.orgA, w_.member);
  const auto inB = tokenIn(w_.orgB, w_.member);

  auto a = call("POST", "/api/time-entries/timer/start", timerBody(w_.project.id, w_.design.id), inA);
  ASSERT_EQ(a.status, 201) << a.raw.body;
  auto b = call("POST", "/api/time-entries/timer/start", timerBody(w_.otherProject.id, w_.otherTask.id), inB);
  ASSERT_EQ(b.status, 201) << b.raw.body;

  EXPECT_EQ(call("GET", "/api/time-entries/timer/current", "", inA).body["id"], a.body["id"]);
  EXPECT_EQ(call("GET", "/api/time-entries/timer/current", "", inB).body["id"], b.body["id"]);
  // The 409 comes from the timer already running in B, even though A also has one: only one
  // running timer is allowed per person per organisation.
  auto second = call("POST", "/api/time-entries/timer/start", timerBody(w_.otherProject.id, w_.otherTask.id), inB);
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body["message"], "A timer is already running");

  // One minute passes, so the stop happens at a later instant than the start.
  now_ += 60'000;
  auto stopped = call("POST", "/api/time-entries/timer/stop", "{}", inB);
  ASSERT_EQ(stopped.status, 200) << stopped.raw.body;
  EXPECT_EQ(stopped.body["id"], b.body["id"]);
  EXPECT_EQ(call("GET", "/api/time-entries/timer/current", "", inA).body["id"], a.body["id"])
      << "stopping in one organisation leaves the other's timer running";
}

}  // namespace
}  // namespace velmora::testing
