// People of an organisation: who may change what about them, the last
// admin, what deactivating someone does, and the cost-rate timeline.
#include "fixture.h"

namespace velmora::testing {
namespace {

class MembersTest : public SignedInTest {
 protected:
  // Lists members of every status as the given token and picks one by id. If it is missing, the
  // test fails and an empty object comes back, so the caller's checks fail instead of crashing.
  json member(const std::string& id, const std::string& token) {
    auto r = call("GET", "/api/members?status=all", "", token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    for (const auto& m : r.body)
      if (m["id"] == id) return m;
    ADD_FAILURE() << "member " << id << " not listed";
    return json::object();
  }
  Reply patch(const std::string& id, const json& body, const std::string& token) {
    return call("PATCH", "/api/members/" + id, body, token);
  }
  // The UTC day after now_, in the same form as today().
  std::string tomorrow() { return formatDate(utcDayOf(now_) + 1); }
  static constexpr Millis kDay = 86400000;
};

TEST_F(MembersTest, WhoMayChangeWhichFieldOfAPerson) {
  const struct Case {
    const char* what;
    const std::string* token;
    json body;
    int status;
  } cases[] = {
      {"manager changes rates", &manager_,
       {{"default_billable_rate_minor", 15050}, {"cost_rate_minor", 8000}}, 200},
      {"manager changes role", &manager_, {{"role", "admin"}, {"default_billable_rate_minor", 1}}, 403},
      {"manager changes status", &manager_,
       {{"status", "inactive"}, {"default_billable_rate_minor", 1}}, 403},
      {"manager changes contractor", &manager_,
       {{"is_contractor", true}, {"default_billable_rate_minor", 1}}, 403},
      {"member changes rates", &member_, {{"default_billable_rate_minor", 1}}, 403},
      {"admin changes role", &admin_, {{"role", "manager"}}, 200},
      {"admin changes contractor", &admin_, {{"is_contractor", true}}, 200},
      {"admin sends a fractional rate", &admin_, {{"default_billable_rate_minor", 150.5}}, 400},
      {"admin sends a negative rate", &admin_, {{"cost_rate_minor", -1}}, 400},
      {"admin sends an unknown role", &admin_, {{"role", "owner"}}, 400},
  };
  // Each case patches the same outsider. When a manager sends a rate together with a field only an
  // admin may change, the whole patch is refused and the rate is not written either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json before = member(w_.outsider.id, admin_);
    auto r = patch(w_.outsider.id, c.body, *c.token);
    ASSERT_EQ(r.status, c.status) << r.raw.body;
    const json after = member(w_.outsider.id, admin_);
    if (c.status != 200) {
      EXPECT_EQ(after, before) << "a refused change wrote something";
      // Every refusal, whether 403 or 400, carries error, message and code.
      EXPECT_TRUE(r.body.contains("error") && r.body.contains("message") && r.body.contains("code")) << r.raw.body;
      continue;
    }
    for (const auto& [key, value] : c.body.items()) {
      // Request keys are snake_case and listed fields are camelCase, and role keeps its name in
      // both.
      const std::string field = key == "default_billable_rate_minor" ? "defaultBillableRateMinor"
                                : key == "cost_rate_minor"           ? "costRateMinor"
                                : key == "is_contractor"             ? "isContractor"
                                                                     : key;
      EXPECT_EQ(after[field], value) << key;
    }
  }
}

TEST_F(MembersTest, RatesAndOtherPeoplesAddressesAreHiddenFromPlainMembers) {
  ASSERT_EQ(patch(w_.manager.id, {{"default_billable_rate_minor", 20000}, {"cost_rate_minor", 9000}}, admin_).status,
            200);
  const auto seen = member(w_.manager.id, member_);
  // A plain member sees the rates as null and gets no email key at all, while a manager sees the
  // numbers.
  EXPECT_TRUE(seen["defaultBillableRateMinor"].is_null());
  EXPECT_TRUE(seen["costRateMinor"].is_null());
  EXPECT_FALSE(seen.contains("email"));
  const auto byManager = member(w_.manager.id, manager_);
  EXPECT_EQ(byManager["defaultBillableRateMinor"], 20000);
  EXPECT_EQ(byManager["costRateMinor"], 9000);
  EXPECT_EQ(call("GET", "/api/members/" + w_.manager.id + "/cost-rates", "", member_).status, 403);
}

TEST_F(MembersTest, TheLastActiveAdminCannotBeDemotedOrDeactivated) {
  for (const json& body : {json{{"role", "manager"}}, json{{"status", "inactive"}}}) {
    auto r = patch(w_.admin.id, body, admin_);
    // The only active admin can neither demote nor deactivate themselves. Both give 409 with code
    // LAST_ADMIN.
    EXPECT_EQ(r.status, 409) << body;
    EXPECT_EQ(r.body["code"], "LAST_ADMIN");
  }
  EXPECT_EQ(member(w_.admin.id, admin_)["role"], "admin");

  // With a second admin, the first may step down; then the second is the last.
  ASSERT_EQ(patch(w_.manager.id, {{"role", "admin"}}, admin_).status, 200);
  ASSERT_EQ(patch(w_.admin.id, {{"role", "member"}}, admin_).status, 200);
  // A fresh sign-in gives the promoted manager a token to act with. Once the first admin steps
  // down, that person is the last admin and cannot deactivate themselves.
  const std::string newAdmin = signIn(w_.manager).access;
  EXPECT_EQ(patch(w_.manager.id, {{"status", "inactive"}}, newAdmin).status, 409);
  // The demoted admin's next call already runs as a member.
  EXPECT_EQ(patch(w_.member.id, {{"role", "manager"}}, admin_).status, 403);
}

TEST_F(MembersTest, ADeactivatedPersonIsSignedOutCannotSignInAndIsSkippedByApply) {
  ASSERT_EQ(call("GET", "/api/auth/me", "", member_).status, 200);
  ASSERT_EQ(patch(w_.member.id, {{"status", "inactive"}}, admin_).status, 200);
  // The member's token from before the deactivation is refused, and a new sign-in yields no code.
  EXPECT_EQ(call("GET", "/api/auth/me", "", member_).status, 401);
  EXPECT_EQ(signInCode(w_.member.email, proofKeyChallenge(randomToken() + "abc")), "");

  auto inactive = call("GET", "/api/members?status=inactive", "", admin_);
  ASSERT_EQ(inactive.status, 200);
  ASSERT_EQ(inactive.body.size(), 1u);
  EXPECT_EQ(inactive.body[0]["id"], w_.member.id);
  auto active = call("GET", "/api/members?status=active", "", admin_);
  for (const auto& m : active.body) EXPECT_NE(m["id"], w_.member.id);
  // A status outside active, inactive and all is a bad request.
  EXPECT_EQ(call("GET", "/api/members?status=archived", "", admin_).status, 400);

  auto applied = call("POST", "/api/orgs/me/daily-target-defaults/apply", "", admin_);
  ASSERT_EQ(applied.status, 200) << applied.raw.body;
  // The deactivated member is skipped and gets no daily targets.
  EXPECT_EQ(applied.body["appliedCount"], 3);  // admin, manager, outsider
  auto targets = call("GET", "/api/members/" + w_.member.id + "/daily-targets", "", admin_);
  EXPECT_EQ(targets.body.size(), 0u);

  // Reactivated, they sign in again.
  ASSERT_EQ(patch(w_.member.id, {{"status", "active"}}, admin_).status, 200);
  EXPECT_FALSE(signIn(w_.member).access.empty());
}

TEST_F(MembersTest, AddingAPersonWhoIsAlreadyAMemberIsAConflict) {
  const json body = {{"name", "  Casey New "}, {"email", "Casey@Alpha.test"}, {"role", "manager"},
                     {"timezone", "Europe/London"}, {"weekly_capacity_seconds", 135000},
                     {"is_contractor", true}, {"default_billable_rate_minor", 15050},
                     {"cost_rate_minor", 8000}, {"has_access_to_all_future_projects", false}};
  EXPECT_EQ(call("POST", "/api/members", body, manager_).status, 403);
  // The name is trimmed and the email lowercased. Only an admin may add people.
  auto r = call("POST", "/api/members", body, admin_);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  EXPECT_EQ(r.body["name"], "Casey New");
  EXPECT_EQ(r.body["email"], "casey@alpha.test");
  EXPECT_EQ(r.body["weeklyCapacitySeconds"], 135000);
  EXPECT_EQ(r.body["isContractor"], true);
  EXPECT_EQ(r.body["costRateMinor"], 8000);
  auto again = call("POST", "/api/members", body, admin_);
  // Adding the same email a second time is a conflict.
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["code"], "ALREADY_MEMBER");
  // Someone with an account in another organisation joins this one.
  auto other = call("POST", "/api/members", json{{"name", "Someone"}, {"email", w_.otherOrgUser.email}}, admin_);
  EXPECT_EQ(other.status, 201) << other.raw.body;
  // The existing account is reused, keeping its id, rather than a new one being made.
  EXPECT_EQ(other.body["id"], w_.otherOrgUser.id);
  EXPECT_EQ(call("POST", "/api/members", json{{"name", "X"}, {"email", "not-an-address"}}, admin_).status, 400);
}

TEST_F(MembersTest, ScheduledCostRatesMustStartAfterTodayAndOnlyThoseCanBeRemoved) {
  const std::string rates = "/api/members/" + w_.outsider.id + "/cost-rates";
  ASSERT_EQ(patch(w_.outsider.id, {{"cost_rate_minor", 5000}}, manager_).status, 200);

  const struct {
    std::string date;
    json rate;
    int status;
  } cases[] = {
      {today(), 7000, 400},
      {formatDate(utcDayOf(now_) - 3), 7000, 400},
      {tomorrow(), nullptr, 400},
      {tomorrow(), 7000, 201},
      {tomorrow(), 7100, 409},
      {formatDate(utcDayOf(now_) + 10), 9000, 201},
  };
  for (const auto& c : cases) {
    // Today or earlier is refused with a message, and so is a null rate. A second rate on a date
    // that already has one gives 409.
    auto r = call("POST", rates, json{{"effective_from", c.date}, {"cost_rate_minor", c.rate}}, manager_);
    EXPECT_EQ(r.status, c.status) << c.date << " " << c.rate << " " << r.raw.body;
    // Only cases dated today or earlier have their message checked.
    if (c.date <= today()) {
      EXPECT_EQ(r.body["message"], "Effective date must be after today");
    }
  }

  auto list = call("GET", rates, "", manager_);
  // The original row, tomorrow's and the one ten days ahead, in date order.
  ASSERT_EQ(list.body.size(), 3u) << list.raw.body;
  EXPECT_EQ(list.body[0]["effectiveFrom"], kOriginalRateDate);
  EXPECT_EQ(list.body[1]["effectiveFrom"], tomorrow());
  EXPECT_EQ(list.body[1]["costRateMinor"], 7000);

  auto original = call("DELETE", rates + "/" + list.body[0]["id"].get<std::string>(), "", manager_);
  // The original row is already in force and cannot be deleted. A future row can be deleted, and
  // an unknown id gives 404.
  EXPECT_EQ(original.status, 409);
  EXPECT_EQ(call("DELETE", rates + "/" + list.body[2]["id"].get<std::string>(), "", manager_).status, 204);
  EXPECT_EQ(call("DELETE", rates + "/" + newUuid(), "", manager_).status, 404);
  EXPECT_EQ(call("GET", rates, "", manager_).body.size(), 2u);

  // Once tomorrow comes, its rate is in force and its row can no longer go.
  now_ += kDay;
  // A fresh token is taken after the clock moves a day. Tomorrow's rate is then in force, so it
  // shows as the person's rate and its row is kept.
  manager_ = signIn(w_.manager).access;
  EXPECT_EQ(member(w_.outsider.id, manager_)["costRateMinor"], 7000);
  EXPECT_EQ(call("DELETE", rates + "/" + list.body[1]["id"].get<std::string>(), "", manager_).status, 409);
}

TEST_F(MembersTest, ARateChangedOnThePersonStartsTodayAndLeavesPastRatesAlone) {
  const std::string rates = "/api/members/" + w_.outsider.id + "/cost-rates";
  ASSERT_EQ(patch(w_.outsider.id, {{"cost_rate_minor", 5000}}, admin_).status, 200);
  now_ += 3 * kDay;
  admin_ = signIn(w_.admin).access;
  ASSERT_EQ(patch(w_.outsider.id, {{"cost_rate_minor", 6000}}, admin_).status, 200);
  // After three days both patches land on today, and the second overwrites the first.
  ASSERT_EQ(patch(w_.outsider.id, {{"cost_rate_minor", 6500}}, admin_).status, 200);  // same day: one row
  // Sending the rate already in force (as the edit dialog does) adds nothing.
  ASSERT_EQ(patch(w_.outsider.id, {{"cost_rate_minor", 6500}, {"default_billable_rate_minor", 1}}, admin_).status, 200);
  auto list = call("GET", rates, "", admin_);
  ASSERT_EQ(list.body.size(), 2u) << list.raw.body;
  // The 5000 set before the clock moved sits on the row dated kOriginalRateDate rather than adding
  // a row.
  EXPECT_EQ(list.body[0]["effectiveFrom"], kOriginalRateDate);
  EXPECT_EQ(list.body[0]["costRateMinor"], 5000);
  EXPECT_EQ(list.body[1]["effectiveFrom"], today());
  EXPECT_EQ(list.body[1]["costRateMinor"], 6500);
  EXPECT_EQ(member(w_.outsider.id, admin_)["costRateMinor"], 6500);
}

}  // namespace
}  // namespace velmora::testing
