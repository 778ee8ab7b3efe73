// Activity and people allocations: one per activity and phase, one per
// person, removable and addable again; default rates store no rates; cost
// rates only for admins and managers; people's project lists follow them.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Builds the base path of the workspace's main project. Every request in these tests goes through
// it, so each allocation they create or remove belongs to w_.project.
class AllocationsTest : public SignedInTest {
 protected:
  std::string project() { return "/api/projects/" + w_.project.id; }
};

// Activity allocations are unique per activity and phase, and "no phase" counts as a value of its
// own. The test also checks that a removed allocation frees its slot.
TEST_F(AllocationsTest, OneAllocationPerActivityAndPhaseAndRemovedOnesComeBack) {
  const auto add = [&](const json& phase) {
    return call("POST", project() + "/task-assignments",
                json{{"task_id", w_.design.id}, {"phase_id", phase}, {"billable", true},
                     {"hourly_rate_minor", 9000}, {"budget_amount", nullptr}},
                manager_);
  };
  // The workspace already allocates Design with no phase.
  auto noPhase = add(nullptr);
  // The null phase collides with the allocation the workspace already holds, so a missing phase is
  // not a wildcard that skips the duplicate check.
  EXPECT_EQ(noPhase.status, 409) << noPhase.raw.body;
  EXPECT_EQ(noPhase.body["message"], "This activity has already been added to the selected phase.");
  auto build = add(w_.phase.id);
  ASSERT_EQ(build.status, 201) << build.raw.body;
  EXPECT_EQ(build.body["phaseId"], w_.phase.id);
  EXPECT_EQ(build.body["hourlyRateMinor"], 9000);
  // A second add on the same phase hits the Build allocation created just above.
  EXPECT_EQ(add(w_.phase.id).status, 409);
  const std::string one = "/api/task-assignments/" + build.body["id"].get<std::string>();
  // The duplicate rule applies to edits too: moving the Build allocation to no phase would make a
  // second Design-without-phase row.
  auto moved = call("PATCH", one, json{{"phase_id", nullptr}}, manager_);
  EXPECT_EQ(moved.status, 409) << "moving onto the no-phase allocation is a duplicate too: " << moved.raw.body;
  // The phase must belong to this project. A phase from elsewhere is a bad request (400), not a
  // duplicate (409).
  EXPECT_EQ(call("POST", project() + "/task-assignments", json{{"task_id", w_.design.id}, {"phase_id", w_.detachedPhase.id}},
                 manager_).status,
            400)
      << "a phase that is not on the project";

  ASSERT_EQ(call("DELETE", one, "", manager_).status, 204);
  // A second DELETE finds nothing, so a removed allocation can no longer be addressed.
  EXPECT_EQ(call("DELETE", one, "", manager_).status, 404);
  auto again = add(w_.phase.id);
  EXPECT_EQ(again.status, 201) << "a removed allocation can be made again: " << again.raw.body;
  // Two rows remain: the workspace's no-phase Design allocation and the re-added Build one.
  EXPECT_EQ(call("GET", project() + "/task-assignments", "", manager_).body.size(), 2u);

  // People: one allocation each, addable again after removal.
  const auto person = [&] {
    // The outsider starts with no people allocation on this project, so the first call creates
    // one.
    return call("POST", project() + "/user-assignments", json{{"user_id", w_.outsider.id}}, manager_);
  };
  auto first = person();
  ASSERT_EQ(first.status, 201) << first.raw.body;
  EXPECT_EQ(first.body["isProjectManager"], false);
  EXPECT_EQ(first.body["useDefaultRates"], true);
  EXPECT_EQ(person().status, 409);
  // The admin, not only the manager who added it, may remove a person's allocation.
  ASSERT_EQ(call("DELETE", "/api/user-assignments/" + first.body["id"].get<std::string>(), "", admin_).status, 204);
  EXPECT_EQ(person().status, 201);
}

// While use_default_rates is true, typed rates are discarded rather than stored. Who can read the
// cost rate depends on the viewer's role.
TEST_F(AllocationsTest, DefaultRatesStoreNoRatesAndCostRatesStayWithAdminsAndManagers) {
  auto added = call("POST", project() + "/user-assignments",
                    json{{"user_id", w_.outsider.id}, {"is_project_manager", true}, {"use_default_rates", true},
                         {"hourly_rate_minor", 12000}, {"cost_rate_minor", 9000}, {"budget_amount", 40 * 3600}},
                    manager_);
  ASSERT_EQ(added.status, 201) << added.raw.body;
  EXPECT_EQ(added.body["hourlyRateMinor"], nullptr) << "typed rates are dropped while default rates apply";
  EXPECT_EQ(added.body["costRateMinor"], nullptr);
  // The budget is stored as given: 40 * 3600 = 144000 seconds.
  EXPECT_EQ(added.body["budgetAmount"], 144000);
  const std::string one = "/api/user-assignments/" + added.body["id"].get<std::string>();

  // Turning default rates off in the same request lets the typed rates be kept.
  auto own = call("PATCH", one, json{{"use_default_rates", false}, {"hourly_rate_minor", 12000}, {"cost_rate_minor", 9000}},
                  manager_);
  ASSERT_EQ(own.status, 200) << own.raw.body;
  EXPECT_EQ(own.body["hourlyRateMinor"], 12000);
  EXPECT_EQ(own.body["costRateMinor"], 9000);

  // The outsider was made project manager of this project when the allocation was added, so this
  // token shows what that role can see.
  const std::string pm = signIn(w_.outsider).access;
  struct Viewer {
    const char* role;
    std::string token;
    json hourly, cost;
  } viewers[] = {{"admin", admin_, 12000, 9000},
                 {"manager", manager_, 12000, 9000},
                 {"project manager", pm, 12000, nullptr},
                 {"member", member_, nullptr, nullptr}};
  // Each viewer reads the project's people list and picks the outsider's row. Admin and manager
  // see both rates, the project manager sees only the hourly rate, and a plain member sees
  // neither.
  for (const auto& v : viewers) {
    json row;
    for (const auto& a : call("GET", project() + "/user-assignments", "", v.token).body)
      if (a["userId"] == w_.outsider.id) row = a;
    EXPECT_EQ(row["hourlyRateMinor"], v.hourly) << v.role;
    EXPECT_EQ(row["costRateMinor"], v.cost) << v.role;
  }
  // Being project manager lets the outsider read the hourly rate, but changing an allocation still
  // needs a manager.
  EXPECT_EQ(call("PATCH", one, json{{"cost_rate_minor", 1}}, pm).status, 403) << "allocations are written by managers";

  // Switching back to default rates clears the stored hourly and cost rates.
  auto back = call("PATCH", one, json{{"use_default_rates", true}}, manager_);
  EXPECT_EQ(back.body["hourlyRateMinor"], nullptr);
  EXPECT_EQ(back.body["costRateMinor"], nullptr);
}

// With assigned_only, the project list follows the caller's current people allocations. The
// unfiltered list does not change.
TEST_F(AllocationsTest, AssignedProjectListsFollowActivePeopleAllocations) {
  // Reports whether w_.project is in the caller's assigned-only list of their own projects.
  const auto mine = [&](const std::string& token) {
    std::vector<std::string> ids;
    for (const auto& p : call("GET", "/api/projects?mine=true&assigned_only=true", "", token).body) ids.push_back(p["id"]);
    return std::find(ids.begin(), ids.end(), w_.project.id) != ids.end();
  };
  EXPECT_TRUE(mine(member_));
  std::string allocation;
  for (const auto& a : call("GET", project() + "/user-assignments", "", admin_).body)
    if (a["userId"] == w_.member.id) allocation = a["id"];
  ASSERT_EQ(call("DELETE", "/api/user-assignments/" + allocation, "", manager_).status, 204);
  EXPECT_FALSE(mine(member_));
  // Removing the allocation changes only the filtered list. The member still sees all three
  // projects, archived one included.
  EXPECT_EQ(call("GET", "/api/projects?status=all", "", member_).body.size(), 3u) << "the full list is unchanged";
  ASSERT_EQ(call("POST", project() + "/user-assignments", json{{"user_id", w_.member.id}}, manager_).status, 201);
  EXPECT_TRUE(mine(member_));
  // The outsider holds no allocation on this project, so it is absent from their assigned list.
  EXPECT_FALSE(mine(signIn(w_.outsider).access));
}

}  // namespace
}  // namespace velmora::testing
