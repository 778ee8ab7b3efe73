// The client workspace's commercial members and the portfolio's commercial
// counts: scopes with their effective terms, internal budget states,
// invoiceable sources valued with the terms in force on each entry's date,
// who sees money, the budgets switch, and when a client's currency is locked.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Entries on this day must be priced by the phase terms, not by the terms SetUp posts from now_
// on, so the expectations rely on it falling before the day of now_ and after the phases' own
// start.
constexpr const char* kYesterday = "2026-06-08";

// Each test starts from one client with a three-scope project, built through the API as admin_,
// plus entries written straight to the store; the helpers below post or read as admin_ unless
// given a token.
class ClientCommercialTest : public SignedInTest {
 protected:
  // Acme's "Website": a time-and-materials root at 100.00/h (200.00/h from
  // today), a "Design" phase billed at 50.00/h until today and a 1,000.00
  // fixed fee by milestones from today, and a "Build" phase billed at
  // 50.00/h until today and inheriting the root's terms from today.
  void SetUp() override {
    // The base fixture runs first, since call, store_, now_, w_ and the tokens used below all come
    // from it.
    SignedInTest::SetUp();
    acme_ = newClient("Acme");
    // Each phase arrives with its own 50.00/h terms from phase(), so one post below brings every
    // scope to version 2, as the first test expects.
    website_ = newProject(acme_, json{{"name", "Website"}, {"type", "tm"}, {"bill_by", "project"},
                                      {"hourly_rate_minor", 10000}, {"budget_by", "project_hours"},
                                      {"budget_amount", 360000}},
                          {phase("Design"), phase("Build")});
    // The tests take the root first and the phases in the order they were created; another order
    // would swap design_ and build_.
    const auto scopes = call("GET", "/api/projects/" + website_ + "/commercial-scopes", "", admin_).body;
    ASSERT_EQ(scopes.size(), 3u);
    root_ = scopes[0]["id"];
    design_ = scopes[1]["id"];
    build_ = scopes[2]["id"];
    designPhase_ = scopes[1]["phaseId"];
    buildPhase_ = scopes[2]["phaseId"];

    // terms() gives each post a start one millisecond after the last, all from now_, so today's
    // entries fall under these terms and kYesterday's do not.
    ASSERT_EQ(terms(acme_, root_, "time_and_materials", "project", "actuals", nullptr, 20000).status, 201);
    ASSERT_EQ(terms(acme_, design_, "fixed_fee", "none", "milestones", 100000, nullptr).status, 201);
    ASSERT_EQ(terms(acme_, build_, "inherit", "inherit", "inherit", nullptr, nullptr).status, 201);
    // The plan names version 2, the one Design's terms just reached, and its milestones split the
    // 100000 fee as 40000 plus 60000.
    const auto plan = call("PUT", "/api/clients/" + acme_ + "/commercial-scopes/" + design_ + "/invoice-plan",
                           json{{"expectedTermsVersion", 2}, {"invoiceBy", "milestones"},
                                {"milestones", {milestone("Kick-off", 40000), milestone("Handover", 60000)}}},
                           admin_);
    ASSERT_EQ(plan.status, 200) << plan.raw.body;
    // Components are told apart by label alone: any one not labelled Kick-off is taken as the
    // handover.
    for (const auto& c : plan.body["components"])
      if (c["label"] == "Kick-off") kickOff_ = c["id"];
      else handover_ = c["id"];
    // Only Kick-off is marked eligible; Handover stays pending, which the sources test expects to
    // show as blocked.
    ASSERT_EQ(call("PATCH", "/api/clients/" + acme_ + "/commercial-invoice-components/" + kickOff_,
                   json{{"eligibilityState", "eligible"}}, admin_)
                  .status,
              200);

    // Each entry is one hour; together they give the root 3 priced hours (its two plus Build's of
    // today) and each phase 2 delivered hours.
    entry(website_, std::nullopt, kYesterday, 3600);                        // root, 100.00
    entry(website_, std::nullopt, kYesterday, 3600, std::string("inv-1"));  // invoiced
    entry(website_, designPhase_, kYesterday, 3600);                         // Design's old rate: 50.00
    entry(website_, designPhase_, today(), 3600);                            // under the fee
    entry(website_, buildPhase_, kYesterday, 3600);                          // Build's own rate: 50.00
    entry(website_, buildPhase_, today(), 3600);                             // the root's new rate: 200.00
  }

  // A failed create is recorded but not fatal: the test goes on with an empty id.
  std::string newClient(const std::string& name) {
    auto r = call("POST", "/api/clients", json{{"name", name}}, admin_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }

  // The client id is written into the given body, so callers never set client_id themselves.
  std::string newProject(const std::string& clientId, json project, json phases = json::array()) {
    project["client_id"] = clientId;
    auto r = call("POST", "/api/projects/manual", json{{"project", project}, {"phases", phases}}, admin_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }

  // Index 0 is the root scope, as SetUp's ordering shows; for a project without phases it is the
  // only one.
  json scopesOf(const std::string& projectId) {
    return call("GET", "/api/projects/" + projectId + "/commercial-scopes", "", admin_).body;
  }

  // 5000 is 50.00/h, and the start lies before kYesterday, so these phase terms price kYesterday's
  // entries.
  static json phase(const std::string& name) {
    return {{"name", name}, {"pricing_model", "time_and_materials"}, {"bill_by", "project"},
            {"invoice_by", "actuals"}, {"effective_from", "2026-06-01T00:00:00.000Z"},
            {"hourly_rate_minor", 5000}, {"fixed_fee_minor", nullptr}, {"budget", nullptr}};
  }
  static json milestone(const std::string& label, std::int64_t amount) {
    return {{"label", label}, {"amountMinor", amount}, {"dueOn", nullptr}};
  }

  // effectiveFrom is now_ plus the pre-incremented saves_, so the first post starts at now_ + 1 ms
  // and no two posts in one test share a start.
  Reply terms(const std::string& clientId, const std::string& scopeId, const std::string& model,
              const std::string& billBy, const std::string& invoiceBy, json fee, json rate) {
    return call("POST", "/api/clients/" + clientId + "/commercial-terms",
                json{{"scopeId", scopeId}, {"effectiveFrom", formatInstant(now_ + ++saves_)},
                     {"pricingModel", model}, {"billBy", billBy}, {"invoiceBy", invoiceBy}, {"currency", nullptr},
                     {"fixedFeeMinor", fee}, {"hourlyRateMinor", rate}, {"setupState", "active"}},
                admin_);
  }

  // The amount is in seconds for effort_hours and in minor units for money measures, as the
  // callers pass it; hour budgets go out with a null currency, money budgets in USD.
  Reply budget(const std::string& clientId, const std::string& scopeId, const std::string& measure,
               std::int64_t amount, double warningPercent = 80, const std::string& reset = "none") {
    return call("POST", "/api/clients/" + clientId + "/internal-budgets",
                json{{"scopeId", scopeId}, {"measure", measure}, {"amount", amount},
                     {"currency", measure == "effort_hours" ? json(nullptr) : json("USD")},
                     {"warningPercent", warningPercent}, {"resetPeriod", reset}},
                admin_);
  }

  // Writes through the store, not the API, so entries can be back-dated and carry an invoice id;
  // each is by w_.member on w_.design in w_.orgA and stamped at now_.
  void entry(const std::string& projectId, const OptString& phaseId, const std::string& date, std::int64_t seconds,
             OptString invoiceId = std::nullopt, bool billable = true) {
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = newUuid();
      e.orgId = w_.orgA;
      e.userId = w_.member.id;
      e.projectId = projectId;
      e.taskId = w_.design.id;
      e.phaseId = phaseId;
      e.spentDate = date;
      e.hoursSeconds = seconds;
      e.billable = billable;
      e.invoiceId = std::move(invoiceId);
      e.createdAt = e.updatedAt = now_;
      tx.time().insertEntry(e);
    });
  }

  // A failing read is recorded and its body still returned, so later field checks fail as well.
  json dashboard(const std::string& clientId, const std::string& token) {
    auto r = call("GET", "/api/clients/" + clientId + "/dashboard", "", token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }

  // Returns the first item whose field equals value, or JSON null when none does; items lacking
  // the field compare as empty.
  static json byKey(const json& list, const char* key, const std::string& value) {
    for (const auto& item : list)
      if (item.value(key, "") == value) return item;
    return nullptr;
  }

  std::string acme_, website_, root_, design_, build_, designPhase_, buildPhase_, kickOff_, handover_;
  // Shared by every terms() call in a test, including those posted from the currency test's cases,
  // so starts keep rising past SetUp's three.
  int saves_ = 0;
};

TEST_F(ClientCommercialTest, ScopesCarryTheirEffectiveTermsFieldSourcesAndDeliveredTime) {
  const auto scopes = dashboard(acme_, admin_)["commercialScopes"];
  ASSERT_EQ(scopes.size(), 3u);
  struct Case {
    std::string scopeId, pricingModel, invoiceBy, source;
    std::int64_t version, actualSeconds;
  };
  // Build inherits: the root's model and version, sourced from the root; its
  // delivered time is still its own phase's. The root's time is what it prices:
  // its own two hours and Build's hour of today.
  for (const auto& c : {Case{root_, "time_and_materials", "actuals", "project_root", 2, 3 * 3600},
                        Case{design_, "fixed_fee", "milestones", "phase", 2, 2 * 3600},
                        Case{build_, "time_and_materials", "actuals", "project_root", 2, 2 * 3600}}) {
    const auto s = byKey(scopes, "id", c.scopeId);
    ASSERT_TRUE(s.is_object()) << c.scopeId;
    EXPECT_EQ(s["projectId"], website_);
    EXPECT_EQ(s["effectiveTerms"]["pricingModel"], c.pricingModel) << c.scopeId;
    EXPECT_EQ(s["effectiveTerms"]["invoiceBy"], c.invoiceBy) << c.scopeId;
    EXPECT_EQ(s["effectiveTerms"]["fieldSources"]["pricingModel"], c.source) << c.scopeId;
    EXPECT_EQ(s["effectiveTerms"]["version"], c.version) << c.scopeId;
    EXPECT_EQ(s["setupState"], "active");
    // Design's 2 hours are its own phase's on both days, although only the earlier one is priced
    // by time; Build's likewise.
    EXPECT_EQ(s["actualHoursSeconds"], c.actualSeconds) << c.scopeId;
    // No estimate is set in SetUp, so every scope's estimate is null.
    EXPECT_TRUE(s["estimatedHoursSeconds"].is_null());
  }
  EXPECT_EQ(byKey(scopes, "id", root_)["scopeKind"], "project_root");
  EXPECT_EQ(byKey(scopes, "id", design_)["phaseId"], designPhase_);
  EXPECT_EQ(byKey(scopes, "id", build_)["pricingInheritance"], "inherit");
}

TEST_F(ClientCommercialTest, InvoiceableSourcesValueTimeByTheTermsOnItsDateAndListUninvoicedFeeParts) {
  // Another project billed by people, nobody with a rate: its time is blocked.
  const auto retainer = newProject(acme_, json{{"name", "Retainer"}, {"type", "tm"}, {"bill_by", "people"}});
  // Half-hour entries: the two billable ones make the retainer's 3600 seconds and its 2 unrated
  // entries; the third is dropped for being non-billable.
  entry(retainer, std::nullopt, kYesterday, 1800);
  entry(retainer, std::nullopt, today(), 1800);
  entry(retainer, std::nullopt, today(), 1800, std::nullopt, false);  // not billable: no source

  const auto sources = dashboard(acme_, admin_)["invoiceableSources"];
  EXPECT_EQ(sources["authoritative"], true);
  EXPECT_EQ(sources["label"], "Invoiceable sources");
  const auto& items = sources["items"];
  // The retainer has no phases, so its one scope is the root.
  const auto retainerRoot = scopesOf(retainer)[0]["id"].get<std::string>();
  struct Case {
    std::string id, scopeId, componentKind;
    json hoursSeconds;
    std::int64_t amountMinor;
    bool eligible;
    json blockingReason, oldestDate;
    std::int64_t missingRates;
  };
  // Design's hour of today, under the fee, gives no time source; its money lies in the two
  // milestone components, Kick-off ready at 40000 and Handover pending at 60000.
  const std::vector<Case> cases = {
      {kickOff_, design_, "milestone", nullptr, 40000, true, nullptr, nullptr, 0},
      {handover_, design_, "milestone", nullptr, 60000, false, "Waiting for the milestone to be achieved", nullptr, 0},
      // Yesterday's hour at the old 100.00, Build's hour of today at the new 200.00; the invoiced hour left out.
      {website_ + ":" + root_ + ":time", root_, "time", 7200, 30000, true, nullptr, kYesterday, 0},
      // Design's and Build's own hours of yesterday, before the fee and the inheriting.
      {website_ + ":" + design_ + ":time", design_, "time", 3600, 5000, true, nullptr, kYesterday, 0},
      {website_ + ":" + build_ + ":time", build_, "time", 3600, 5000, true, nullptr, kYesterday, 0},
      {retainer + ":" + retainerRoot + ":time", retainerRoot, "time", 3600, 0, false, "2 entries have no rate",
       kYesterday, 2},
  };
  // Exactly six items: two milestones, one time source per Website scope and the retainer's one;
  // an extra or missing source fails here.
  ASSERT_EQ(items.size(), cases.size()) << items.dump(1);
  for (const auto& c : cases) {
    const auto item = byKey(items, "id", c.id);
    ASSERT_TRUE(item.is_object()) << c.id << " in " << items.dump(1);
    EXPECT_EQ(item["scopeId"], c.scopeId) << c.id;
    EXPECT_EQ(item["componentKind"], c.componentKind) << c.id;
    EXPECT_EQ(item["hoursSeconds"], c.hoursSeconds) << c.id;
    EXPECT_EQ(item["amountMinor"], c.amountMinor) << c.id;
    // Neither project sets a currency, and every item is expected in USD.
    EXPECT_EQ(item["currency"], "USD") << c.id;
    EXPECT_EQ(item["eligible"], c.eligible) << c.id;
    EXPECT_EQ(item["blockingReason"], c.blockingReason) << c.id;
    EXPECT_EQ(item["oldestDate"], c.oldestDate) << c.id;
    EXPECT_EQ(item["missingRateCount"], c.missingRates) << c.id;
  }
  EXPECT_EQ(byKey(items, "id", kickOff_)["eligibilityState"], "eligible");
  EXPECT_EQ(byKey(items, "id", handover_)["eligibilityState"], "pending");

  // The older per-project reading of the same time.
  const auto work = dashboard(acme_, admin_)["uninvoicedWork"];
  // Four hours and 40000 equal the three rated time sources summed (7200 + 3600 + 3600 seconds,
  // 30000 + 5000 + 5000), so both readings leave out the invoiced hour and Design's hour under the
  // fee.
  const auto site = byKey(work, "projectId", website_);
  EXPECT_EQ(site["hoursSeconds"], 4 * 3600);
  EXPECT_EQ(site["valueMinor"], 40000);
  // The retainer still reports its two unrated entries in this reading.
  EXPECT_EQ(byKey(work, "projectId", retainer)["missingRateEntryCount"], 2);
}

TEST_F(ClientCommercialTest, BudgetStatesFollowTheProjectDashboardsValuation) {
  const auto retainer = newProject(acme_, json{{"name", "Retainer"}, {"type", "tm"}, {"bill_by", "people"}});
  entry(retainer, std::nullopt, today(), 3600);
  const auto retainerRoot = scopesOf(retainer)[0]["id"].get<std::string>();
  // used and remaining are seconds for effort_hours and minor units otherwise; remaining is null
  // when the state is unvalued.
  struct Case {
    std::string name, scopeId, measure;
    std::int64_t amount;
    double warningPercent;
    std::string state;
    json used, remaining;
  };
  // The root prices 3 hours: two of its own (one invoiced) and Build's
  // hour of today: 100.00 × 2 + 200.00. Design's hour under the fee has no
  // rate, so its money budget is unvalued, as is the unrated retainer's.
  const std::vector<Case> cases = {
      {"hours on track", root_, "effort_hours", 40 * 3600, 80, "on_track", 3 * 3600, 37 * 3600},
      {"hours warning", root_, "effort_hours", 12600, 80, "warning", 3 * 3600, 1800},
      {"labour exceeded", root_, "labour_cost", 30000, 80, "exceeded", 40000, 0},
      {"chargeable on track", root_, "chargeable_value", 100000, 80, "on_track", 40000, 60000},
      {"money under a fee", design_, "labour_cost", 100000, 80, "unvalued", 5000, nullptr},
      {"no rate", retainerRoot, "labour_cost", 100000, 80, "unvalued", 0, nullptr},
      {"phase hours", build_, "effort_hours", 2 * 3600, 80, "warning", 2 * 3600, 0},
  };
  // Worked states: 3 h against 12600 s (3.5 h) is about 86 percent, past the 80 percent warning,
  // leaving 1800; 40000 against 30000 is exceeded with remaining held at 0, not -10000; 40000 of
  // 100000 is 40 percent, on track; Build's 2 h against exactly 2 h reads warning with 0 left, so
  // exceeded needs use above the amount.
  for (const auto& c : cases) {
    // Budgets from earlier iterations stay, and byKey returns the first listed for a scope, so
    // each root case passes only if the budget it just posted is the one found.
    ASSERT_EQ(budget(acme_, c.scopeId, c.measure, c.amount, c.warningPercent).status, 201) << c.name;
    const auto b = byKey(dashboard(acme_, admin_)["internalBudgets"], "scopeId", c.scopeId);
    ASSERT_TRUE(b.is_object()) << c.name;
    EXPECT_EQ(b["state"], c.state) << c.name;
    // Design's used 5000 is its rated hour at 50.00; the fee hour cannot be priced, so the state
    // is unvalued and remaining null even though a used amount is reported.
    EXPECT_EQ(b["usedAmount"], c.used) << c.name;
    EXPECT_EQ(b["remainingAmount"], c.remaining) << c.name;
    EXPECT_EQ(b["amount"], c.amount) << c.name;
    EXPECT_EQ(b["measure"], c.measure) << c.name;
    // Only Website's phase budgets are compared with its project dashboard; the root's and the
    // retainer's are checked on the client dashboard alone.
    if (c.scopeId == root_ || c.scopeId == retainerRoot) continue;
    // A phase's budget reads the same on the project dashboard.
    const auto project = call("GET", "/api/projects/" + website_ + "/dashboard", "", admin_).body;
    const auto row = byKey(project["commercialBudgets"], "scopeId", c.scopeId);
    EXPECT_EQ(row["state"], b["state"]) << c.name;
    EXPECT_EQ(row["usedAmount"], b["usedAmount"]) << c.name;
  }
}

TEST_F(ClientCommercialTest, MembersGetScopesWithoutMoneyAndTheBudgetsSwitchHidesBudgets) {
  // Design has 2 delivered hours, so this one-hour budget is over its amount.
  ASSERT_EQ(budget(acme_, design_, "effort_hours", 3600).status, 201);
  const auto member = dashboard(acme_, member_);
  // The member still sees all three scopes, but the fee amount is withheld.
  EXPECT_EQ(member["commercialScopes"].size(), 3u);
  EXPECT_TRUE(byKey(member["commercialScopes"], "id", design_)["fixedFeeMinor"].is_null());
  EXPECT_EQ(member["internalBudgets"], json::array());
  EXPECT_EQ(member["invoiceableSources"]["items"], json::array());
  EXPECT_EQ(member["uninvoicedWork"], json::array());
  const auto summary = call("GET", "/api/clients/summary", "", member_).body;
  EXPECT_FALSE(byKey(summary, "clientId", acme_).contains("invoiceableByCurrency"));

  // A project manager sees the money of the project they manage.
  store_->write([&](Tx& tx) {
    // The assignment's fields are positional; the read after it shows that it opens Website's one
    // budget to the member.
    tx.work().insertUserAssignment({newUuid(), w_.orgA, website_, w_.member.id, true, true, std::nullopt,
                                    std::nullopt, std::nullopt, true});
  });
  EXPECT_EQ(dashboard(acme_, member_)["internalBudgets"].size(), 1u);

  // The switch is organisation-wide: the same budget vanishes from the admin's client dashboard
  // and Acme's attention count reads 0.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"budgets", false}}}}, admin_).status, 200);
  EXPECT_EQ(dashboard(acme_, admin_)["internalBudgets"], json::array());
  EXPECT_EQ(byKey(call("GET", "/api/clients/summary", "", admin_).body, "clientId", acme_)["attentionCount"], 0);
  const auto project = call("GET", "/api/projects/" + website_ + "/dashboard", "", admin_).body;
  EXPECT_EQ(project["commercialBudgets"], json::array());
  // Website was created with budget_by project_hours, yet with budgets off its project dashboard
  // reports none and no budget seconds.
  EXPECT_EQ(project["budgetStatus"]["budgetBy"], "none");
  EXPECT_TRUE(project["budgetStatus"]["project"]["budgetSeconds"].is_null()) << project["budgetStatus"].dump();
}

TEST_F(ClientCommercialTest, ACurrencyChangeIsRefusedWhileMoneyIsHeldInTheOldOne) {
  struct Case {
    std::string name;
    // hold puts something in the client's current currency before the change is tried.
    std::function<void(const std::string& clientId, const std::string& projectId)> hold;
    int status;
  };
  // Each case gets its own client and project, so holds never add up; the last case holds only
  // hours and unbilled time, which the change is expected to allow.
  const std::vector<Case> cases = {
      {"money budget",
       [&](const std::string& c, const std::string& p) {
         // ASSERT_* inside a lambda returns from the lambda only; the loop still goes on to the
         // PATCH.
         ASSERT_EQ(budget(c, scopesOf(p)[0]["id"], "labour_cost", 1000).status, 201);
       },
       409},
      {"fixed fee",
       [&](const std::string& c, const std::string& p) {
         // terms() draws on saves_, so this fee starts after every terms post made earlier in the
         // test.
         ASSERT_EQ(terms(c, scopesOf(p)[0]["id"], "fixed_fee", "none", "completion", 50000, nullptr).status, 201);
       },
       409},
      {"invoiced time", [&](const std::string&, const std::string& p) { entry(p, std::nullopt, today(), 60, "inv-9"); },
       409},
      {"authorised fee limit",
       [&](const std::string&, const std::string& p) {
         store_->write([&](Tx& tx) {
           // The new project is expected to have exactly one pool; raising its limit is what holds
           // money here.
           const auto pools = tx.authorisation().projectPools(w_.orgA, p);
           ASSERT_EQ(pools.size(), 1u);
           tx.authorisation().raisePoolLimit(pools[0].id, 1000, 0);
         });
       },
       409},
      // The project's pool has no authorised limit yet: nothing is held in the currency.
      {"hours budget and uninvoiced time",
       [&](const std::string& c, const std::string& p) {
         ASSERT_EQ(budget(c, scopesOf(p)[0]["id"], "effort_hours", 3600).status, 201);
         entry(p, std::nullopt, today(), 60);
       },
       200},
  };
  for (const auto& c : cases) {
    // Client names differ per case, one per hold.
    const auto clientId = newClient("Client with " + c.name);
    // 100 prices an hour at 1.00.
    const auto projectId =
        newProject(clientId, json{{"name", "Work"}, {"type", "tm"}, {"bill_by", "project"}, {"hourly_rate_minor", 100}});
    c.hold(clientId, projectId);
    const auto r = call("PATCH", "/api/clients/" + clientId, json{{"currency", "EUR"}}, admin_);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.raw.body;
    // Read back through the list, to see what was stored rather than what the PATCH replied.
    const auto stored = byKey(call("GET", "/api/clients", "", admin_).body, "id", clientId);
    // A refusal leaves the client in USD, the currency it was created with.
    EXPECT_EQ(stored["currency"], c.status == 200 ? "EUR" : "USD") << c.name;
    if (c.status == 409) {
      EXPECT_EQ(r.body["code"], "CLIENT_CURRENCY_LOCKED") << c.name;
      EXPECT_NE(r.body["message"].get<std::string>().find("currency cannot change"), std::string::npos);
      // The same currency again, and other edits, still go through.
      EXPECT_EQ(call("PATCH", "/api/clients/" + clientId, json{{"currency", "USD"}, {"name", "Renamed"}}, admin_).status,
                200)
          << c.name;
    }
  }
}

TEST_F(ClientCommercialTest, TheSummaryCountsEveryClientsSetupAttentionAndInvoiceableMoney) {
  // Build has 2 h delivered against 2 h, a warning; the root has 3 h of 40, on track: one
  // attention item for Acme.
  ASSERT_EQ(budget(acme_, build_, "effort_hours", 2 * 3600).status, 201);  // warning
  ASSERT_EQ(budget(acme_, root_, "effort_hours", 40 * 3600).status, 201);  // on track
  // Bravo: euro work at 100.00/h, and a project billed at a rate never set.
  const auto bravo = newClient("Bravo");
  // Euro's 30 minutes at 100.00/h make 5000 EUR.
  const auto euro = newProject(bravo, json{{"name", "Euro"}, {"type", "tm"}, {"bill_by", "project"},
                                           {"hourly_rate_minor", 10000}, {"currency_override", "EUR"}});
  // Billed by project with no hourly rate, so its root has no rate to price by.
  const auto unpriced = newProject(bravo, json{{"name", "Unpriced"}, {"type", "tm"}, {"bill_by", "project"}});
  entry(euro, std::nullopt, today(), 1800);
  entry(unpriced, std::nullopt, today(), 1800);
  // This money budget on the unrated root is unvalued, Bravo's one attention item.
  ASSERT_EQ(budget(bravo, scopesOf(unpriced)[0]["id"], "labour_cost", 1000).status, 201);  // unvalued

  const auto summary = call("GET", "/api/clients/summary", "", admin_).body;
  const auto a = byKey(summary, "clientId", acme_);
  const auto b = byKey(summary, "clientId", bravo);
  EXPECT_EQ(a["commercialSetupIncompleteCount"], 0);
  EXPECT_EQ(b["commercialSetupIncompleteCount"], 1) << "the root billed at a missing rate";
  EXPECT_EQ(a["attentionCount"], 1);
  EXPECT_EQ(b["attentionCount"], 1);
  EXPECT_EQ(a["invoiceableAuthoritative"], true);
  // The eligible sources of the workspace: the ready milestone and the rated time.
  EXPECT_EQ(a["invoiceableByCurrency"], json::array({{{"currency", "USD"}, {"amountMinor", 40000 + 30000 + 5000 + 5000}}}));
  // Unpriced time is left out, so only Euro's 5000 counts.
  EXPECT_EQ(b["invoiceableByCurrency"], json::array({{{"currency", "EUR"}, {"amountMinor", 5000}}}));

  // Recomputes the total from the dashboard instead of trusting the summary: pending Handover and
  // every other non-eligible item are skipped.
  std::int64_t eligible = 0;
  const auto workspace = dashboard(acme_, admin_);
  for (const auto& item : workspace["invoiceableSources"]["items"])
    if (item["eligible"] == true) eligible += item["amountMinor"].get<std::int64_t>();
  EXPECT_EQ(eligible, 80000) << "the workspace and the summary agree";
}

// The grouped read hands each group a day priced like its entries' own:
// the latest day a terms version of their project starts on or before
// them (the start of time before all), or, with many such days, the
// entries' own day.
TEST_F(ClientCommercialTest, GroupedTimeCarriesADayPricedLikeItsEntries) {
  // 100 is 1.00/h; the rate itself is not checked, only grouping and pricing days.
  const auto project = newProject(acme_, json{{"name", "Grouped"}, {"type", "tm"}, {"bill_by", "project"},
                                              {"hourly_rate_minor", 100}});
  // Two one-minute entries on each of three days, so every day contributes a count of 2.
  for (const char* day : {"2026-05-30", "2026-06-02", "2026-06-05"}) {
    entry(project, std::nullopt, day, 60);
    entry(project, std::nullopt, day, 60);
  }
  std::vector<std::string> manyDays;
  // Sixty distinct days before today, one version start each.
  for (int d = 1; d <= 60; ++d) manyDays.push_back(formatDate(utcDayOf(now_) - d));
  const std::string start = "1970-01-01";
  struct Case {
    std::string name;
    // termDays maps a project id to the start days of its terms versions, in any order and with
    // repeats.
    std::map<std::string, std::vector<std::string>> termDays;
    std::map<std::string, std::string> dateOf;    // a group's earliest day -> its day
    std::map<std::string, std::int64_t> entriesOf;  // a group's earliest day -> its entries
  };
  // One period holds the June days together (May's are apart for monthly budgets).
  const std::map<std::string, std::int64_t> together = {{"2026-05-30", 2}, {"2026-06-02", 4}};
  const std::map<std::string, std::int64_t> apart = {{"2026-05-30", 2}, {"2026-06-02", 2}, {"2026-06-05", 2}};
  // Worked for "periods": the earliest entry day lies before every dated start and takes the epoch
  // day, the middle day takes the repeated start just before it, and the last day is itself a
  // start, so no two days share a pricing day and each stays its own group. In the second case
  // Website's versions belong to another project and change nothing here.
  const std::vector<Case> cases = {
      {"no versions", {}, {{"2026-05-30", start}, {"2026-06-02", start}}, together},
      {"versions from the start only", {{project, {start}}, {website_, {"2026-06-01"}}},
       {{"2026-05-30", start}, {"2026-06-02", start}}, together},
      {"periods",
       {{project, {"2026-06-05", start, "2026-06-01", "2026-06-01"}}},
       {{"2026-05-30", start}, {"2026-06-02", "2026-06-01"}, {"2026-06-05", "2026-06-05"}}, apart},
      {"many days", {{project, manyDays}},
       {{"2026-05-30", "2026-05-30"}, {"2026-06-02", "2026-06-02"}, {"2026-06-05", "2026-06-05"}}, apart},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::int64_t> counted;  // entry day -> entries
    store_->read([&](Tx& tx) {
      // The pair bounds the budget month; each group reports its oldest day, its pricing day, its
      // count and whether it falls in that month.
      tx.commercial().commercialTime(w_.orgA, acme_, CommercialRepo::TimeRead::All, c.termDays,
                                     {"2026-06-01", "2026-06-31"}, [&](const CommercialTime& t) {
                                       // Website's SetUp entries are on Acme too and are skipped.
                                       if (t.projectId != project) return;
                                       EXPECT_EQ(t.date, c.dateOf.at(t.oldestDate)) << c.name << " " << t.oldestDate;
                                       // The month check compares ISO day strings, so only the
                                       // group of the earliest day falls outside it.
                                       EXPECT_EQ(t.inBudgetMonth, t.oldestDate >= "2026-06-01") << c.name;
                                       counted[t.oldestDate] += t.count;
                                     });
    });
    // The counts keyed by oldest day must match the expected groups exactly, so a split or merged
    // group fails.
    EXPECT_EQ(counted, c.entriesOf) << c.name;
  }
}

}  // namespace
}  // namespace velmora::testing
