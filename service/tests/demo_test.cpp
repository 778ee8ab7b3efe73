// The demo workspace gives every screen something real to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "api/app.h"
#include "demo/seed.h"
#include "domain/authorisation.h"
#include "storage/store.h"
#include "util/crypto.h"

namespace velmora {
namespace {

// Seeds a fresh database and checks that a second seed call is refused. It then reads back, in one
// transaction, what the demo screens rely on: three people keyed by role, the member's recent
// entries, commercial scopes per project, an attachable catalogue phase, client contacts with
// grants, an authorisation pool, rates and console parameters.
TEST(DemoWorkspace, SeedsOnceWithPeopleWorkAndTwoWeeksOfTime) {
  initCrypto();
  // The process id in the name keeps concurrent runs on one machine apart, and any leftover
  // directory from an earlier run is cleared first.
  const auto dir = std::filesystem::temp_directory_path() / ("velmora-demo-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    // The store exists only inside this block, so it is closed before the directory is deleted at
    // the end of the test.
    const auto opened = openStore((dir / "demo.db").string(), 1);
    Store& store = *opened;
    // A fixed instant keeps the seeded dates, and the two-week window derived from it, the same on
    // every run.
    const Millis now = 1'781'000'000'000;
    ASSERT_TRUE(seedDemoWorkspace(store, now));
    EXPECT_FALSE(seedDemoWorkspace(store, now)) << "an existing workspace is left alone";

    store.read([&](Tx& tx) {
      const auto people = tx.people().people();
      ASSERT_EQ(people.size(), 3u);
      std::map<std::string, Person> byRole;
      // Keying by role relies on the three people having distinct roles; a repeated role would
      // overwrite one entry and leave another role default-constructed, failing the email checks
      // below.
      for (const auto& p : people) byRole[p.membership.role] = p;
      EXPECT_EQ(byRole["admin"].user.email, "admin@demo.velmora.test");
      EXPECT_EQ(byRole["manager"].user.email, "manager@demo.velmora.test");
      EXPECT_EQ(byRole["member"].user.email, "member@demo.velmora.test");

      const auto& member = byRole["member"];
      const auto orgId = member.membership.orgId;
      EntryFilter f;
      f.orgId = orgId;
      f.userId = member.user.id;
      // The window is the fourteen whole days before the seed day, from utcDayOf(now) - 14 through
      // utcDayOf(now) - 1, so entries on the seed day itself are not counted.
      f.from = formatDate(utcDayOf(now) - 14);
      f.to = formatDate(utcDayOf(now) - 1);
      const auto entries = tx.time().entries(f);
      EXPECT_GE(entries.size(), 20u);
      EXPECT_FALSE(tx.favourites().favourites(orgId, member.user.id).empty());
      EXPECT_FALSE(tx.targets().targetSchedules(orgId, member.user.id).empty());
      EXPECT_FALSE(tx.work().taskAssignments(orgId, std::nullopt).empty());
      EXPECT_FALSE(tx.work().workItems(orgId, std::nullopt).empty());
      EXPECT_TRUE(tx.work().defaultTask(orgId));
      // Counts entries whose day falls in an approved week; at least one must, or no locked
      // entries would be shown.
      int approvedEntries = 0;
      for (const auto& e : entries)
        if (tx.approvals().dayInApprovedWeek(orgId, member.user.id, e.spentDate)) ++approvedEntries;
      EXPECT_GT(approvedEntries, 0) << "one approved week shows locked entries";

      // Client projects have their commercial scopes; one phase has a target.
      std::size_t clientProjects = 0, budgets = 0;
      ProjectFilter all;
      all.orgId = orgId;
      for (const auto& p : tx.work().projects(all)) {
        const auto scopes = tx.commercial().scopes(orgId, p.id);
        // Projects without a client must carry no scopes at all; each client project starts with
        // its root scope and has one more per phase, so a project with two phases shows three
        // scopes.
        if (!p.clientId) {
          EXPECT_TRUE(scopes.empty()) << p.name;
          continue;
        }
        ++clientProjects;
        ASSERT_FALSE(scopes.empty()) << p.name;
        EXPECT_EQ(scopes.front().scopeKind, "project_root") << p.name;
        EXPECT_EQ(scopes.size(), tx.work().projectPhases(orgId, p.id).size() + 1) << p.name;
        EXPECT_FALSE(tx.commercial().terms(orgId, p.id).empty()) << p.name;
        budgets += tx.commercial().budgets(orgId, p.id).size();
      }
      // Exactly two client projects, and exactly one budget summed across them, matching the
      // comment's single phase with a target.
      EXPECT_EQ(clientProjects, 2u);
      EXPECT_EQ(budgets, 1u);
      // The phases card has a catalogue phase to attach: Launch is active and
      // missing from a client project the manager manages.
      std::string launch;
      // An empty id after this scan means no active catalogue phase is named Launch.
      for (const auto& ph : tx.work().catalogPhases(orgId, "active"))
        if (ph.name == "Launch") launch = ph.id;
      ASSERT_FALSE(launch.empty());
      bool attachable = false;
      // Attachable needs a project the manager is allocated to with the project-manager flag, that
      // has a client, and that does not already carry Launch.
      for (const auto& [projectId, isPm] : tx.work().allocationsOf(orgId, byRole["manager"].user.id)) {
        const auto p = tx.work().project(orgId, projectId);
        if (isPm && p && p->clientId && !tx.work().phaseOnProject(projectId, launch)) attachable = true;
      }
      EXPECT_TRUE(attachable);
      // Acme's primary billing contact approves on the website; a second
      // contact has no access.
      std::optional<Client> acme;
      for (const auto& c : tx.clients().list(orgId, true))
        if (c.name == "Acme Inc.") acme = c;
      ASSERT_TRUE(acme);
      // The contacts are checked by position, so the primary billing contact must come first in
      // the order ofClient returns.
      const auto contacts = tx.contacts().ofClient(orgId, acme->id);
      ASSERT_EQ(contacts.size(), 2u);
      EXPECT_TRUE(contacts[0].isPrimary);
      EXPECT_EQ(contacts[0].commercialRoles, std::vector<std::string>{"billing"});
      ASSERT_EQ(contacts[0].grants.size(), 1u);
      EXPECT_EQ(contacts[0].grants[0].projectName, "Website redesign");
      EXPECT_EQ(contacts[0].grants[0].capabilities, std::vector<std::string>{"authorisation_approver"});
      EXPECT_FALSE(contacts[1].isPrimary);
      EXPECT_TRUE(contacts[1].grants.empty());
      // ...and can be sent a request for the website's T&M limit at once.
      const auto websiteId = contacts[0].grants[0].projectId;
      // The approver grant must already be current at the seed instant, so a request can be sent
      // without waiting.
      EXPECT_TRUE(holdsCurrentApproverGrant(contacts[0], websiteId, now));
      const auto pools = tx.authorisation().projectPools(orgId, websiteId);
      ASSERT_EQ(pools.size(), 1u);
      EXPECT_EQ(pools[0].topology, "shared_project");
      EXPECT_EQ(pools[0].currentLimitMinor, 0);
      // The People page has rates to show; the console has sign-up closed
      // and one secret it must mask.
      for (const auto& m : tx.people().members(orgId, "active")) {
        EXPECT_TRUE(m.terms.defaultBillableRateMinor) << m.user.email;
        EXPECT_EQ(tx.costRates().costRates(orgId, m.user.id).size(), 1u) << m.user.email;
      }
      const auto parameters = tx.parameters().parameters();
      // Parameters are checked by position: the sign-up switch set to "false" first, then the one
      // secret of type SecureString.
      ASSERT_EQ(parameters.size(), 2u);
      EXPECT_EQ(parameters[0].name, "/orvane/auth/self-serve-signup-enabled");
      EXPECT_EQ(parameters[0].value, "false");
      EXPECT_EQ(parameters[1].type, "SecureString");
    });
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
