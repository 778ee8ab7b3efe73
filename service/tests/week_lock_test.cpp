// An approved week stays locked on the dates that were approved, whatever the
// organisation later decides its weeks start on.
#include "fixture.h"

namespace velmora::testing {
namespace {

class WeekLockTest : public SignedInTest {
 protected:
  // Posts an entry on the given day as member_ and returns its id, or an empty string when the
  // reply has no id, so a failed create leaves later writes aimed at an empty id.
  std::string createEntry(const std::string& date) {
    auto r = call("POST", "/api/time-entries", entryBody(date), member_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }

  // Submits the week as member_, then approves it as manager_ using the id from the submit reply;
  // an ASSERT failure here returns only from this helper, not from the calling test.
  void approveWeek(const std::string& weekStart) {
    auto submitted = call("POST", "/api/approvals/weeks/" + weekStart + "/submit", "", member_);
    ASSERT_EQ(submitted.status, 200) << submitted.raw.body;
    auto approved = call("POST", "/api/approvals/" + submitted.body["id"].get<std::string>() + "/approve",
                         json{{"note", nullptr}}, manager_);
    ASSERT_EQ(approved.status, 200) << approved.raw.body;
  }

  // Changes the organisation's week start day as admin_, since member_ is the one whose writes are
  // checked.
  void setWeekStartDay(int day) {
    auto r = call("PATCH", "/api/orgs/me", json{{"week_start_day", day}}, admin_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  }
};

TEST_F(WeekLockTest, AnApprovedWeekStaysLockedAfterTheWeekStartChanges) {
  // Monday 1 to Sunday 7 June is approved; the days either side are not.
  const std::vector<std::string> approvedDays = {"2026-06-01", "2026-06-03", "2026-06-07"};
  std::map<std::string, std::string> entryOn;
  // These entries are made before approval so that edit and delete have a target inside the locked
  // week.
  for (const auto& day : approvedDays) entryOn[day] = createEntry(day);
  // The 8 June entry lies outside the approved week, so it stays writable and serves as the source
  // for the move-into write.
  const std::string movable = createEntry("2026-06-08");
  approveWeek("2026-06-01");

  struct Write {
    const char* name;
    std::function<Reply(const std::string& day)> send;
  };
  // Each kind of write is tried on each approved day: five kinds across three days gives fifteen
  // requests per week start day.
  const std::vector<Write> writes = {
      {"create", [&](const std::string& day) { return call("POST", "/api/time-entries", entryBody(day), member_); }},
      {"edit", [&](const std::string& day) {
         return call("PATCH", "/api/time-entries/" + entryOn[day], json{{"notes", "changed"}}, member_);
       }},
      {"move into", [&](const std::string& day) {
         return call("PATCH", "/api/time-entries/" + movable, json{{"spent_date", day}}, member_);
       }},
      {"delete", [&](const std::string& day) { return call("DELETE", "/api/time-entries/" + entryOn[day], "", member_); }},
      {"start timer", [&](const std::string& day) {
         auto body = entryBody(day);
         // Without hours_seconds the body matches what the timer start endpoint takes.
         body.erase("hours_seconds");
         return call("POST", "/api/time-entries/timer/start", body, member_);
       }},
  };

  // All seven start days are tried, including 1 where the approval was made, so the lock must
  // follow the approved dates and not the current week boundaries.
  for (int weekStartDay = 1; weekStartDay <= 7; ++weekStartDay) {
    SCOPED_TRACE("week start day " + std::to_string(weekStartDay));
    setWeekStartDay(weekStartDay);
    now_ += 60'000;  // later requests, not the ones just after the change
    for (const auto& day : approvedDays)
      for (const auto& write : writes) {
        auto r = write.send(day);
        EXPECT_EQ(r.status, 409) << write.name << " on " << day << ": " << r.raw.body;
        EXPECT_EQ(r.body.value("code", ""), "APPROVAL_LOCKED") << write.name << " on " << day;
      }
    // The day before and the day after the approved week must still accept writes; each entry is
    // deleted again so the next pass starts from the same state.
    for (const auto* day : {"2026-05-31", "2026-06-08"}) {
      auto r = call("POST", "/api/time-entries", entryBody(day), member_);
      EXPECT_EQ(r.status, 201) << day << " is outside the approved week: " << r.raw.body;
      EXPECT_EQ(call("DELETE", "/api/time-entries/" + r.body.value("id", ""), "", member_).status, 204);
    }
  }
}

TEST_F(WeekLockTest, AChangedWeekStartReachesTheNextRequestAtOnce) {
  // Both calls happen in the same instant, so nothing about this person may
  // be remembered from before the change.
  EXPECT_EQ(call("GET", "/api/auth/me", "", member_).body["org"]["week_start_day"], 1);
  // No clock advance separates this change from the next read, unlike the loop above.
  setWeekStartDay(7);
  EXPECT_EQ(call("GET", "/api/auth/me", "", member_).body["org"]["week_start_day"], 7);
  // Sunday 7 June starts a week now.
  auto submitted = call("POST", "/api/approvals/weeks/2026-06-07/submit", "", member_);
  // A submit for 7 June is expected to succeed only if Sunday now starts a week.
  EXPECT_EQ(submitted.status, 200) << submitted.raw.body;
}

}  // namespace
}  // namespace velmora::testing
