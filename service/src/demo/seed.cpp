/*
 * Seeds a fixed demo organisation into an empty store inside one write transaction: three people
 * with different roles, entry types, phases, tasks, clients, projects, allocations, commercial
 * scopes and budgets, work items, favourites, targets, two weeks of timesheets, an approval, rates
 * and deployment parameters. The transaction returns at once when any organisation exists, so a
 * database is seeded at most once, and the result tells the caller whether anything was written.
 * Records refer to one another through ids generated here, so each step relies on the inserts
 * before it in the same transaction.
 */
#include "demo/seed.h"

#include "storage/commercial/scope_upkeep.h"
#include "storage/work/starter_entry_types.h"
#include "storage/invoice_plans/plan_upkeep.h"
#include "storage/authorisation/pool_upkeep.h"
#include "util/crypto.h"

namespace velmora {

namespace {

WeekTargets weekdays(std::int64_t total, std::int64_t billable) {
  WeekTargets t{};
  // Each of the first five days takes two slots, total then billable, so indices 0 to 9 are filled
  // and any further slots keep the zero from value-initialisation.
  for (std::size_t d = 0; d < 5; ++d) {
    t[d * 2] = total;
    t[d * 2 + 1] = billable;
  }
  return t;
}

// One planned timesheet line: where the time goes, its length in seconds and notes, with a null
// pointer meaning no notes.
struct Plan {
  const Project* project;
  const Task* task;
  OptString phaseId;
  std::int64_t seconds;
  const char* notes;
};

}  // namespace

bool seedDemoWorkspace(Store& store, Millis now) {
  bool seeded = false;
  store.write([&](Tx& tx) {
    // Tested inside the write so the check and the inserts see the same state; seeded stays false
    // when the store already holds an organisation.
    if (tx.orgs().anyOrg()) return;
    seeded = true;
    const DayNumber today = utcDayOf(now);

    Org org;
    org.id = newUuid();
    org.name = "Demo Workspace";
    org.activeCurrencies = {"AUD", "USD"};
    org.defaultCurrency = "USD";
    org.createdAt = now;
    org.onboardingCompletedAt = now;
    tx.orgs().insertOrg(org);

    const auto person = [&](const char* email, const char* name, const char* role, bool platformAdmin) {
      User u;
      u.id = newUuid();
      u.email = email;
      u.name = name;
      u.isPlatformAdmin = platformAdmin;
      tx.people().insertUser(u);
      Membership m;
      m.orgId = org.id;
      m.userId = u.id;
      m.role = role;
      // Members get only the projects they are staffed on; admins and managers also get every
      // future project.
      m.accessToAllFutureProjects = std::string(role) != "member";
      tx.people().insertMembership(m);
      return u;
    };
    const User admin = person("admin@demo.velmora.test", "Avery Admin", "admin", true);
    const User manager = person("manager@demo.velmora.test", "Morgan Manager", "manager", false);
    const User member = person("member@demo.velmora.test", "Riley Member", "member", false);

    // The starter entry types supply billability for tasks, and the leave type's id later marks
    // leave entries as unproductive.
    const auto types = addStarterEntryTypes(tx.work(), org.id);
    const auto& billableWork = types.billableWork;
    const auto& internalWork = types.internalWork;
    const auto& leaveType = types.leave;

    const auto phase = [&](const char* name, int order) {
      Phase p{newUuid(), org.id, name, order, std::nullopt};
      tx.work().insertPhase(p);
      return p;
    };
    const auto discovery = phase("Discovery", 0);
    const auto designPhase = phase("Design", 1);
    const auto build = phase("Build", 2);
    const auto launch = phase("Launch", 3);

    const auto task = [&](const char* name, const EntryType& type, bool isDefault, std::vector<std::string> phases) {
      Task t;
      t.id = newUuid();
      t.orgId = org.id;
      t.name = name;
      t.isDefault = isDefault;
      t.defaultBillable = type.billable;
      t.entryTypeId = type.id;
      t.phaseIds = std::move(phases);
      tx.work().insertTask(t);
      return t;
    };
    const auto design = task("Design", billableWork, false, {});
    const auto development = task("Development", billableWork, false, {build.id});
    const auto meeting = task("Client meeting", billableWork, false, {});
    const auto pm = task("Project management", billableWork, true, {});
    const auto admin_ = task("Administration", internalWork, false, {});
    const auto leave = task("Annual leave", leaveType, false, {});

    Client acme{newUuid(), org.id, "Acme Inc.", "USD"};
    Client helios{newUuid(), org.id, "Helios Labs", "AUD"};
    tx.work().insertClient(acme);
    tx.work().insertClient(helios);

    const auto project = [&](const char* name, const char* code, OptString clientId, const char* type,
                             const char* billBy, OptInt rate, const char* budgetBy = "none") {
      Project p;
      p.id = newUuid();
      p.orgId = org.id;
      p.clientId = std::move(clientId);
      p.name = name;
      p.code = code;
      p.type = type;
      p.billBy = billBy;
      p.hourlyRateMinor = rate;
      p.budgetBy = budgetBy;
      // Only budgeted projects get an 80 % over-budget warning; every project starts 60 days
      // before today.
      if (p.budgetBy != "none") p.overBudgetPct = 80;
      p.startsOn = formatDate(today - 60);
      tx.work().insertProject(p);
      return p;
    };
    const auto website = project("Website redesign", "WEB", acme.id, "tm", "project", 15000);
    // Budgeted per activity, so time entry shows budget warnings.
    const auto mobile = project("Mobile app", "APP", helios.id, "tm", "tasks", std::nullopt, "task_hours");
    // Internal has no client, rate or billing, and its non_billable type makes every entry on it
    // non-billable below.
    const auto internal = project("Internal", "INT", std::nullopt, "non_billable", "none", std::nullopt);

    // Acme's people: a primary billing contact who approves customer
    // authorisations on the website, and a contact with no access yet.
    const auto contact = [&](const char* first, const char* last, const char* title, const char* email,
                             bool primary, std::vector<std::string> roles) {
      Contact c;
      c.id = newUuid();
      c.orgId = org.id;
      c.clientId = acme.id;
      c.firstName = first;
      c.lastName = last;
      c.title = title;
      c.email = email;
      c.isPrimary = primary;
      c.commercialRoles = std::move(roles);
      c.createdAt = c.updatedAt = now;
      tx.contacts().insert(c);
      return c;
    };
    const auto billingContact =
        contact("Dana", "Whitfield", "Finance director", "dana.whitfield@acme.example", true, {"billing"});
    contact("Sam", "Okafor", "Marketing lead", "sam.okafor@acme.example", false, {"project"});
    // The billing contact becomes authorisation approver on the website only, from 60 days ago
    // converted to milliseconds (day number times 86,400,000).
    tx.contacts().replaceAccess(billingContact, billingContact.commercialRoles,
                                {{website.id, website.name, {"authorisation_approver"}, (today - 60) * 86'400'000LL,
                                  std::nullopt}},
                                now);

    // Phase order is per project: Build is shared, third on the website and first on the mobile
    // app.
    tx.work().attachPhase(website.id, discovery.id, 0);
    tx.work().attachPhase(website.id, designPhase.id, 1);
    tx.work().attachPhase(website.id, build.id, 2);
    tx.work().attachPhase(mobile.id, build.id, 0);
    tx.work().attachPhase(mobile.id, launch.id, 1);

    const auto allocate = [&](const Project& p, const Task& t, OptString phaseId, bool billable,
                              OptInt budgetSeconds = std::nullopt) {
      tx.work().insertTaskAssignment({newUuid(), org.id, p.id, std::move(phaseId), t.id, billable,
                                 std::nullopt, budgetSeconds, true});
    };
    // The website has Client meeting both without a phase and in Discovery; the mobile app's
    // Development allocation carries the only per-activity budget, 60 h or 216,000 s, matching its
    // task_hours budgeting.
    allocate(website, meeting, std::nullopt, true);
    allocate(website, pm, std::nullopt, false);
    allocate(website, meeting, discovery.id, true);
    allocate(website, design, designPhase.id, true);
    allocate(website, development, build.id, true);
    allocate(mobile, development, build.id, true, 60 * 3600);
    allocate(mobile, meeting, launch.id, true);

    const auto staff = [&](const Project& p, const User& u, bool isPm) {
      tx.work().insertUserAssignment({newUuid(), org.id, p.id, u.id, isPm, true, std::nullopt,
                                 std::nullopt, std::nullopt, true});
    };
    // The manager is flagged project manager on the website and the mobile app, the member is
    // plain staff on the website and Internal, and the admin is staffed nowhere.
    staff(website, member, false);
    staff(website, manager, true);
    staff(internal, member, false);
    staff(mobile, manager, true);

    // Client projects get their commercial scopes the way existing projects
    // did when scopes were introduced; the website's Build phase has a
    // delivery target.
    for (const Project* p : {&website, &mobile}) {
      // Scopes, invoice plans and authorisation pools are derived from the project's attached
      // phases, so the phases must be attached before this loop.
      ensureProjectScopes(tx.commercial(), *p, tx.work().projectPhases(org.id, p->id), now);
      syncProjectInvoicePlans(tx, *p, now);
      syncAuthorisationPools(tx, *p, now);
    }
    // Finds the scope made for the website's Build phase and gives it a 60-hour effort budget,
    // stored in seconds, warning at 80 %.
    for (const auto& scope : tx.commercial().scopes(org.id, website.id))
      if (scope.phaseId == build.id) {
        InternalBudget b;
        b.id = newUuid();
        b.orgId = org.id;
        b.scopeId = scope.id;
        b.measure = "effort_hours";
        b.amount = 60 * 3600;
        b.warningPercent = 80;
        b.effectiveFrom = now;
        b.createdAt = now;
        tx.commercial().saveBudget(b);
      }

    // Every work item belongs to the website and mirrors a sheet row: a 20-hour budget and a row
    // id of 1000 plus its row number, so row 3 gets 1003.
    const auto workItem = [&](const char* name, const Phase& ph, const Task& t, int row,
                              std::vector<std::string> assignees) {
      WorkItem w;
      w.id = newUuid();
      w.orgId = org.id;
      w.projectId = website.id;
      w.phaseId = ph.id;
      w.taskTypeId = t.id;
      w.name = name;
      w.wbsPath = {"Website redesign", ph.name, name};
      w.rowNumber = row;
      w.budgetHoursSeconds = 20 * 3600;
      w.region = "us";
      w.sheetId = "4815162342";
      w.rowId = std::to_string(1000 + row);
      w.assigneeIds = std::move(assignees);
      tx.work().insertWorkItem(w);
      return w;
    };
    workItem("Stakeholder interviews", discovery, meeting, 1, {member.id});
    workItem("Homepage wireframes", designPhase, design, 2, {});
    workItem("Checkout build", build, development, 3, {member.id, manager.id});

    const auto favourite = [&](const User& u, const Project& p, const Task& t, OptString ph,
                               const char* label, OptInt duration, int order, bool billable) {
      Favourite f;
      f.id = newUuid();
      f.orgId = org.id;
      f.userId = u.id;
      f.projectId = p.id;
      f.phaseId = std::move(ph);
      f.taskId = t.id;
      f.billable = billable;
      f.label = label;
      f.defaultDurationSeconds = duration;
      f.sortOrder = order;
      tx.favourites().insertFavourite(f);
    };
    // Each person gets the same three favourites, ordered 0 to 2; only Client call has a default
    // duration, 1800 s or 30 minutes.
    for (const User* u : {&admin, &manager, &member}) {
      favourite(*u, website, design, designPhase.id, "Design review", std::nullopt, 0, true);
      favourite(*u, website, meeting, std::nullopt, "Client call", 1800, 1, true);
      favourite(*u, internal, admin_, std::nullopt, "", std::nullopt, 2, false);
    }

    const std::string targetsFrom = formatDate(today - 30);
    const auto targets = weekdays(27000, 21600);  // 7.5 h, of which 6 h billable
    // Targets apply from 30 days back, both as the organisation default and as each person's own
    // schedule with the same values.
    tx.targets().setOrgDefaultTargets({"", org.id, "", targetsFrom, targets});
    for (const User* u : {&admin, &manager, &member})
      tx.targets().upsertTargetSchedule({newUuid(), org.id, u->id, targetsFrom, targets});

    // Two weeks of ordinary days, each person with a slightly different mix.
    const std::vector<std::vector<Plan>> plans = {
        {{&website, &design, designPhase.id, 3 * 3600, "Homepage layout"},
         {&website, &meeting, std::nullopt, 3600, "Weekly client check-in"},
         {&internal, &admin_, std::nullopt, 2 * 3600 + 1800, "Expenses and planning"}},
        {{&mobile, &development, build.id, 4 * 3600, "Sync engine"},
         {&website, &pm, std::nullopt, 2 * 3600, "Status report"},
         {&website, &development, build.id, 1800, nullptr}},
        {{&website, &development, build.id, 5 * 3600, "Checkout flow"},
         {&website, &meeting, discovery.id, 3600, "Interview notes"},
         {&internal, &admin_, std::nullopt, 3600, nullptr}},
    };
    // The index picks both the person and their plan row: admin 0, manager 1, member 2.
    const User* people[] = {&admin, &manager, &member};
    for (std::size_t who = 0; who < 3; ++who) {
      // Walks the 14 days before today oldest first; skipping ISO weekdays 6 and 7 leaves exactly
      // ten working days.
      for (DayNumber back = 14; back >= 1; --back) {
        const DayNumber day = today - back;
        if (isoWeekday(day) > 5) continue;
        // The member replaces one day, nine days back, with a single 7.5-hour leave entry; when
        // that day falls on a weekend, no leave is written.
        const bool onLeave = who == 2 && back == 9;
        // Entries run back to back from 09:00, each starting where the previous one ended.
        std::int64_t startMinute = 9 * 60;
        const std::vector<Plan> leavePlan = {{&internal, &leave, std::nullopt, 27000, "Annual leave"}};
        for (const auto& plan : onLeave ? leavePlan : plans[who]) {
          TimeEntry e;
          e.id = newUuid();
          e.orgId = org.id;
          e.userId = people[who]->id;
          e.projectId = plan.project->id;
          e.phaseId = plan.phaseId;
          e.taskId = plan.task->id;
          e.spentDate = formatDate(day);
          e.hoursSeconds = plan.seconds;
          if (plan.notes) e.notes = plan.notes;
          // Billable needs both a billable project type and a task billable by default; leave is
          // unproductive but still paid.
          e.billable = plan.project->type != "non_billable" && plan.task->defaultBillable;
          e.productive = plan.task->entryTypeId != leaveType.id;
          e.paid = true;
          char buf[8];
          std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(startMinute / 60), static_cast<int>(startMinute % 60));
          e.startedTime = buf;
          // Time advances in whole minutes: the admin's 3 h, 1 h and 2.5 h run 09:00 to 12:00,
          // 13:00 and 15:30. Only the end hour wraps at 24.
          startMinute += plan.seconds / 60;
          std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(startMinute / 60 % 24), static_cast<int>(startMinute % 60));
          e.endedTime = buf;
          // Stamped at 18:00 UTC of the entry's own day, in milliseconds.
          e.createdAt = e.updatedAt = (day * 86400 + 18 * 3600) * 1000;
          tx.time().insertEntry(e);
        }
      }
    }
    // The member's week before last is approved, so its entries show as locked.
    tx.approvals().setWeekApproval(org.id, member.id, formatDate(weekStartOf(today - 7, org.weekStartDay) - 7), "approved");

    // Bill and cost rates for the People page.
    const struct {
      const User* who;
      std::int64_t bill, cost;
    } rates[] = {{&admin, 20000, 11000}, {&manager, 16000, 9000}, {&member, 12000, 6500}};
    for (const auto& r : rates) {
      tx.people().setMemberTerms(org.id, r.who->id, {false, r.bill});
      // Bill rates go into member terms while cost rates are separate records dated from
      // kOriginalRateDate.
      tx.costRates().insertCostRate({newUuid(), org.id, r.who->id, kOriginalRateDate, r.cost});
    }

    // The deployment's parameters: sign-up starts closed, and one secret the
    // console must never reveal.
    tx.parameters().putParameter({"/orvane/auth/self-serve-signup-enabled", "false", "String"});
    // Each seed stores a fresh random token, typed SecureString, so no two demo databases share
    // this secret.
    tx.parameters().putParameter({"/orvane/integrations/harvest/client-secret", randomToken(), "SecureString"});
  });
  return seeded;
}

}  // namespace velmora
