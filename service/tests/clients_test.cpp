// Clients, their contacts and customer access: who may read and change
// them, what is refused, and the portfolio figures.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Acme in orgA with two rated projects, a project on no client, and another organisation's client,
// project and contact that no read or write from orgA may reach.
class ClientsTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    // Written through the store, since no orgB user signs in here.
    store_->write([&](Tx& tx) {
      // Clients and projects are built positionally; other_ carries EUR while Acme uses USD.
      acme_ = {newUuid(), w_.orgA, "Acme", "USD"};
      tx.clients().insert(acme_);
      other_ = {newUuid(), w_.orgB, "Beta's client", "EUR"};
      tx.clients().insert(other_);
      site_ = project(tx, w_.orgA, acme_.id, "Site", "SITE", 10000);
      app_ = project(tx, w_.orgA, acme_.id, "App", "APP", 20000);
      stranger_ = project(tx, w_.orgA, std::nullopt, "Unattached", std::nullopt, 10000);
      otherOrgProject_ = project(tx, w_.orgB, other_.id, "Beta work", std::nullopt, 10000);
      Contact c;
      c.id = newUuid();
      c.orgId = w_.orgB;
      c.clientId = other_.id;
      c.firstName = "Bea";
      tx.contacts().insert(c);
      otherContact_ = c.id;
    });
  }

  // The rate is minor units per hour: 10000 prices an hour at 100.00.
  Project project(Tx& tx, const std::string& orgId, OptString clientId, const char* name, OptString code,
                  OptInt rate) {
    Project p;
    p.id = newUuid();
    p.orgId = orgId;
    p.clientId = std::move(clientId);
    p.name = name;
    p.code = std::move(code);
    p.hourlyRateMinor = rate;
    tx.work().insertProject(p);
    return p;
  }

  // The ASSERT leaves only this helper; a failed switch does not stop the calling test.
  void setFeature(const std::string& key, bool on) {
    auto r = call("PATCH", "/api/orgs/me/features", json{{"features", {{key, on}}}}, admin_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  }

  // An empty clientId means Acme; the id comes back empty if creation fails.
  std::string addContact(const json& body, const std::string& clientId = "") {
    auto r = call("POST", "/api/clients/" + (clientId.empty() ? acme_.id : clientId) + "/contacts", body, admin_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }

  json contacts(const std::string& token) {
    auto r = call("GET", "/api/clients/" + acme_.id + "/contacts", "", token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }

  // key lets the same lookup serve the summary, whose rows carry clientId instead of id.
  static json byId(const json& list, const std::string& id, const char* key = "id") {
    for (const auto& item : list)
      if (item.value(key, "") == id) return item;
    return nullptr;
  }

  // Opens its own single connection to the fixture's database, Postgres or SQLite as the fixture
  // runs, and reads the first column of the first row; n stays -1 when the query returns no rows.
  std::int64_t count(const std::string& query) {
    auto db = db_->postgres() ? sql::openPostgres(db_->target(), 1) : sql::openSqlite(db_->target(), 1);
    std::int64_t n = -1;
    db->transact(sql::TxKind::Read, [&](sql::Connection& c) {
      auto q = c.query(query);
      if (q.step()) n = q.integer(0);
    });
    return n;
  }

  // User and task come from the project's organisation; the entry is dated today, a timer start
  // marks it running, and changedAt sets both timestamps, which the summary reads as last
  // activity.
  void entry(const Project& p, std::int64_t seconds, bool billable, OptString invoiceId, Millis changedAt,
             OptInt timerStartedAt = std::nullopt) {
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = newUuid();
      e.orgId = p.orgId;
      e.userId = p.orgId == w_.orgA ? w_.member.id : w_.otherOrgUser.id;
      e.projectId = p.id;
      e.taskId = p.orgId == w_.orgA ? w_.design.id : w_.otherTask.id;
      e.spentDate = today();
      e.hoursSeconds = seconds;
      e.billable = billable;
      e.invoiceId = std::move(invoiceId);
      e.isRunning = timerStartedAt.has_value();
      e.timerStartedAt = timerStartedAt;
      e.createdAt = e.updatedAt = changedAt;
      tx.time().insertEntry(e);
    });
  }

  Client acme_, other_;
  Project site_, app_, stranger_, otherOrgProject_;
  std::string otherContact_;
};

// A full contact body, reused for creates and edits; its empty office phone and null fields are
// accepted as given.
const json kDana = {{"firstName", "Dana"}, {"lastName", "Whitfield"}, {"title", nullptr},
                    {"email", "dana@acme.test"}, {"phoneOffice", ""}, {"phoneMobile", nullptr},
                    {"isPrimary", true}, {"commercialRoles", {"billing"}}};

TEST_F(ClientsTest, ClientsAreCreatedEditedArchivedAndReactivated) {
  // Made by a manager, with spaces around the name that come back trimmed.
  auto made = call("POST", "/api/clients", json{{"name", "  Northwind Traders "}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  EXPECT_EQ(made.body["name"], "Northwind Traders");
  EXPECT_EQ(made.body["currency"], "USD") << "no currency given: the organisation default";
  const std::string path = "/api/clients/" + made.body["id"].get<std::string>();

  // The code is sent in lower case and stored upper case; the reply holds just these four fields.
  auto renamed = call("PATCH", path, json{{"name", "Northwind"}, {"currency", "eur"}}, admin_);
  ASSERT_EQ(renamed.status, 200) << renamed.raw.body;
  EXPECT_EQ(renamed.body, (json{{"id", made.body["id"]}, {"name", "Northwind"}, {"currency", "EUR"}, {"isActive", true}}));

  // Archiving goes through is_active in snake case, unlike the camelCase fields in replies.
  ASSERT_EQ(call("PATCH", path, json{{"is_active", false}}, admin_).status, 200);
  const auto listed = byId(call("GET", "/api/clients", "", member_).body, made.body["id"]);
  EXPECT_EQ(listed["isActive"], false) << "archived clients stay listed, marked inactive";
  EXPECT_EQ(byId(call("GET", "/api/clients/summary", "", member_).body, made.body["id"], "clientId")["isActive"], false);
  EXPECT_EQ(byId(call("GET", "/api/clients", "", member_).body, acme_.id)["isActive"], true);
  // No new project on an archived client, until it is reactivated.
  const json project = {{"project",
                         {{"client_id", made.body["id"]}, {"name", "Late"}, {"type", "tm"}, {"bill_by", "none"}}}};
  // Refused with 409 while the client is archived.
  auto refused = call("POST", "/api/projects/manual", project, admin_);
  EXPECT_EQ(refused.status, 409) << refused.raw.body;
  EXPECT_EQ(refused.body.value("code", ""), "CLIENT_ARCHIVED");

  auto back = call("PATCH", path, json{{"is_active", true}}, manager_);
  EXPECT_EQ(back.body["isActive"], true);
  EXPECT_EQ(back.body["name"], "Northwind") << "archiving changes nothing else";
  EXPECT_EQ(call("POST", "/api/projects/manual", project, admin_).status, 201);
}

TEST_F(ClientsTest, CurrencyManagementLimitsClientsToTheActiveCurrencies) {
  // With management on, only the listed codes are taken, for create and edit alike.
  setFeature("currencies", true);
  ASSERT_EQ(call("PUT", "/api/orgs/me/currencies", json{{"currencies", {"USD", "EUR"}}}, admin_).status, 200);
  EXPECT_EQ(call("POST", "/api/clients", json{{"name", "A"}, {"currency", "EUR"}}, admin_).status, 201);
  EXPECT_EQ(call("POST", "/api/clients", json{{"name", "B"}, {"currency", "GBP"}}, admin_).status, 400);
  EXPECT_EQ(call("PATCH", "/api/clients/" + acme_.id, json{{"currency", "GBP"}}, admin_).status, 400);
  setFeature("currencies", false);
  EXPECT_EQ(call("POST", "/api/clients", json{{"name", "C"}, {"currency", "GBP"}}, admin_).body["currency"], "GBP")
      << "with management off any three-letter code is taken";
}

// Every write, by role: members are refused and change nothing.
TEST_F(ClientsTest, OnlyAdminsAndManagersWrite) {
  // The contact that the edit, access and delete writes target.
  const std::string dana = addContact(kDana);
  struct Write {
    const char* what;
    const char* method;
    std::string path;
    json body;
    int status;  // for admins and managers
  } writes[] = {
      {"create client", "POST", "/api/clients", json{{"name", "New"}}, 201},
      {"edit client", "PATCH", "/api/clients/" + acme_.id, json{{"name", "Acme Ltd"}}, 200},
      {"archive client", "PATCH", "/api/clients/" + acme_.id, json{{"is_active", true}}, 200},
      {"create contact", "POST", "/api/clients/" + acme_.id + "/contacts", json{{"firstName", "Al"}}, 201},
      {"edit contact", "PATCH", "/api/clients/contacts/" + dana, kDana, 200},
      {"set access", "PATCH", "/api/clients/contacts/" + dana + "/commercial-access",
       json{{"roles", {"billing"}}, {"grants", json::array()}}, 204},
  };
  // The member goes first, so the count check proves the refusal wrote nothing; then the admin and
  // the manager each run the write, so creates run twice and edits repeat the same change.
  for (const auto& w : writes) {
    // One number for both tables: clients times 1000 plus contacts, distinct while contacts stay
    // under 1000.
    const auto before = count("SELECT count(*) FROM clients") * 1000 + count("SELECT count(*) FROM contacts");
    auto refused = call(w.method, w.path, w.body, member_);
    EXPECT_EQ(refused.status, 403) << w.what << ": " << refused.raw.body;
    EXPECT_EQ(refused.body.value("code", ""), "FORBIDDEN") << w.what;
    EXPECT_EQ(count("SELECT count(*) FROM clients") * 1000 + count("SELECT count(*) FROM contacts"), before) << w.what;
    // Both roles must get the same success status.
    for (const auto* token : {&admin_, &manager_}) {
      auto r = call(w.method, w.path, w.body, *token);
      EXPECT_EQ(r.status, w.status) << w.what << ": " << r.raw.body;
    }
  }
  // Delete is checked after the loop: the member is refused, and the manager's delete removes the
  // contact.
  EXPECT_EQ(call("DELETE", "/api/clients/contacts/" + dana, "", member_).status, 403);
  EXPECT_EQ(call("DELETE", "/api/clients/contacts/" + dana, "", manager_).status, 204);
}

// Members read clients and contacts, but neither money nor customer access.
TEST_F(ClientsTest, MembersReadWithoutMoneyGrantsOrCapabilities) {
  // Dana gets a grant on Site, which managers see and members do not.
  const std::string dana = addContact(kDana);
  ASSERT_EQ(call("PATCH", "/api/clients/contacts/" + dana + "/commercial-access",
                 json{{"roles", {"primary", "billing"}},
                      {"grants", {{{"projectId", site_.id}, {"capabilities", {"invoice_viewer"}},
                                   {"effectiveFrom", "2026-06-01T00:00:00.000Z"}, {"expiresAt", nullptr}}}}},
                 admin_)
                .status,
            204);
  // One billable hour on Site at 100.00 gives the 10000 the manager sees.
  entry(site_, 3600, true, std::nullopt, now_);
  // With invoices off, only the invoice capability changes for managers.
  setFeature("invoices", false);

  const auto member = call("GET", "/api/clients/" + acme_.id + "/dashboard", "", member_);
  ASSERT_EQ(member.status, 200) << member.raw.body;
  // Every capability flag is false for a member, whatever its name.
  for (const auto& [flag, value] : member.body["capabilities"].items()) EXPECT_EQ(value, false) << flag;
  EXPECT_EQ(byId(member.body["contacts"], dana)["projectGrants"], json::array());
  EXPECT_EQ(byId(contacts(member_), dana)["projectGrants"], json::array());
  const auto memberSite = byId(member.body["projects"], site_.id);
  // Null, not zero: the member is not told the value.
  EXPECT_EQ(memberSite["uninvoicedMinor"], nullptr);
  EXPECT_EQ(memberSite["canSeeFinancials"], false);
  const auto summary = byId(call("GET", "/api/clients/summary", "", member_).body, acme_.id, "clientId");
  EXPECT_FALSE(summary.contains("uninvoicedByCurrency")) << summary.dump();
  // The primary contact's name and email still reach members.
  EXPECT_EQ(summary["primaryContact"], (json{{"name", "Dana Whitfield"}, {"email", "dana@acme.test"}}));

  const auto manager = call("GET", "/api/clients/" + acme_.id + "/dashboard", "", manager_);
  for (const auto& [flag, value] : manager.body["capabilities"].items())
    EXPECT_EQ(value, flag != "canCreateInvoice") << flag << " with invoices switched off";
  EXPECT_EQ(byId(manager.body["contacts"], dana)["projectGrants"][0]["capabilities"], json::array({"invoice_viewer"}));
  EXPECT_EQ(byId(manager.body["projects"], site_.id)["uninvoicedMinor"], 10000);
  setFeature("invoices", true);
  // Switching invoices back on restores the flag.
  EXPECT_EQ(call("GET", "/api/clients/" + acme_.id + "/dashboard", "", admin_).body["capabilities"]["canCreateInvoice"],
            true);
}

TEST_F(ClientsTest, OtherOrganisationsAndUnknownIdsAreNotFound) {
  // A well-formed id that exists nowhere; "not-an-id" covers malformed ids, which also read as not
  // found.
  const std::string unknown = newUuid();
  const json contactBody = {{"firstName", "X"}};
  const json access = {{"roles", json::array()}, {"grants", json::array()}};
  struct Case {
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"PATCH", "/api/clients/" + other_.id, json{{"name", "Mine"}}},
      {"GET", "/api/clients/" + other_.id + "/dashboard", nullptr},
      {"GET", "/api/clients/" + other_.id + "/contacts", nullptr},
      {"POST", "/api/clients/" + other_.id + "/contacts", contactBody},
      {"PATCH", "/api/clients/contacts/" + otherContact_, contactBody},
      {"DELETE", "/api/clients/contacts/" + otherContact_, nullptr},
      {"PATCH", "/api/clients/contacts/" + otherContact_ + "/commercial-access", access},
      {"PATCH", "/api/clients/" + unknown, json{{"name", "Mine"}}},
      {"GET", "/api/clients/" + unknown + "/dashboard", nullptr},
      {"GET", "/api/clients/not-an-id/contacts", nullptr},
      {"POST", "/api/clients/" + unknown + "/contacts", contactBody},
      {"PATCH", "/api/clients/contacts/" + unknown, contactBody},
      {"DELETE", "/api/clients/contacts/not-an-id", nullptr},
      {"PATCH", "/api/clients/contacts/" + unknown + "/commercial-access", access},
  };
  for (const auto& c : cases) {
    // A null body goes out as an empty string, the others as dumped JSON.
    auto r = call(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), admin_);
    EXPECT_EQ(r.status, 404) << c.method << " " << c.path << ": " << r.raw.body;
  }
  // The other organisation's client appears in neither list.
  EXPECT_EQ(byId(call("GET", "/api/clients/summary", "", admin_).body, other_.id, "clientId"), nullptr);
  EXPECT_EQ(byId(call("GET", "/api/clients", "", admin_).body, other_.id), nullptr);
  // The other organisation's contact keeps its first name, so none of the writes above reached it.
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE id = '" + otherContact_ + "' AND first_name = 'Bea'"), 1);
}

TEST_F(ClientsTest, BadBodiesAreRefusedAndWriteNothing) {
  const std::string dana = addContact(kDana);
  // USD and EUR are the active currencies, so GBP and JPY are refused as inactive.
  setFeature("currencies", true);
  ASSERT_EQ(call("PUT", "/api/orgs/me/currencies", json{{"currencies", {"USD", "EUR"}}}, admin_).status, 200);
  const std::string client = "/api/clients/" + acme_.id;
  const std::string contact = "/api/clients/contacts/" + dana;
  const std::string access = contact + "/commercial-access";
  // grant() builds one valid project grant by default; only the part a case changes makes it bad.
  const auto grant = [&](const std::string& projectId, json caps = {"commercial_viewer"},
                         json from = "2026-06-01T00:00:00.000Z", json to = nullptr) {
    return json{{"projectId", projectId}, {"capabilities", caps}, {"effectiveFrom", from}, {"expiresAt", to}};
  };
  // grants() wraps a list of grants with no roles.
  const auto grants = [](json list) { return json{{"roles", json::array()}, {"grants", list}}; };
  // A 256-character name, expected to be refused on both create and rename.
  const std::string longName(256, 'n');
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"blank client name", "POST", "/api/clients", json{{"name", "   "}}},
      {"no client name", "POST", "/api/clients", json::object()},
      {"over-long client name", "POST", "/api/clients", json{{"name", longName}}},
      {"currency of two letters", "POST", "/api/clients", json{{"name", "N"}, {"currency", "US"}}},
      {"currency with a digit", "POST", "/api/clients", json{{"name", "N"}, {"currency", "US1"}}},
      {"inactive currency", "POST", "/api/clients", json{{"name", "N"}, {"currency", "GBP"}}},
      {"blank new name", "PATCH", client, json{{"name", ""}}},
      {"over-long new name", "PATCH", client, json{{"name", longName}}},
      {"inactive new currency", "PATCH", client, json{{"currency", "JPY"}}},
      {"is_active as text", "PATCH", client, json{{"is_active", "false"}}},
      {"is_active null", "PATCH", client, json{{"is_active", nullptr}}},
      {"unknown client field", "PATCH", client, json{{"archived", true}}},
      {"contact without names", "POST", client + "/contacts", json{{"firstName", " "}, {"lastName", nullptr}}},
      {"malformed email", "POST", client + "/contacts", json{{"firstName", "A"}, {"email", "a@b"}}},
      {"email with a space", "PATCH", contact, json{{"email", "dana @acme.test"}}},
      {"names cleared", "PATCH", contact, json{{"firstName", ""}, {"lastName", ""}}},
      {"unknown contact role", "PATCH", contact, json{{"commercialRoles", {"billing", "boss"}}}},
      {"unknown access role", "PATCH", access, json{{"roles", {"sponsor"}}, {"grants", json::array()}}},
      {"unknown capability", "PATCH", access, grants({grant(site_.id, {"owner"})})},
      {"empty capabilities", "PATCH", access, grants({grant(site_.id, json::array())})},
      {"grant on a project of no client", "PATCH", access, grants({grant(stranger_.id)})},
      {"grant in another organisation", "PATCH", access, grants({grant(otherOrgProject_.id)})},
      {"two grants for one project", "PATCH", access, grants({grant(site_.id), grant(site_.id)})},
      {"expires before it starts", "PATCH", access,
       grants({grant(site_.id, {"commercial_viewer"}, "2026-06-10T00:00:00.000Z", "2026-06-09T23:59:59.000Z")})},
      {"malformed start", "PATCH", access, grants({grant(site_.id, {"commercial_viewer"}, "June 1st")})},
  };
  // The snapshot joins three table counts with the dashboard and list bodies, so a partial write
  // by any case shows as a change.
  const auto snapshot = [&] {
    return std::to_string(count("SELECT count(*) FROM clients")) + "/" +
           std::to_string(count("SELECT count(*) FROM contacts")) + "/" +
           std::to_string(count("SELECT count(*) FROM contact_project_grants")) + " " +
           call("GET", client + "/dashboard", "", admin_).raw.body + call("GET", "/api/clients", "", admin_).raw.body;
  };
  const auto before = snapshot();
  // Every case must fail with 400 and VALIDATION_ERROR, carrying error and message fields.
  for (const auto& c : cases) {
    auto r = call(c.method, c.path, c.body, admin_);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.raw.body;
    EXPECT_TRUE(r.body.contains("error") && r.body.contains("message") && r.body.value("code", "") == "VALIDATION_ERROR")
        << c.what << ": " << r.raw.body;
  }
  // Compared once after all cases, so the whole run must leave everything as it was.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ClientsTest, AClientHasOnePrimaryContact) {
  const std::string dana = addContact(kDana);
  // Sam's create marks a second primary on the same client.
  const std::string sam = addContact({{"firstName", "Sam"}, {"isPrimary", true}});
  // A primary contact on a different client, which must stay primary.
  const std::string elsewhere = [&] {
    auto r = call("POST", "/api/clients", json{{"name", "Other"}}, admin_);
    return addContact({{"lastName", "Lee"}, {"isPrimary", true}}, r.body["id"].get<std::string>());
  }();
  // Ids of Acme's contacts marked primary, in listed order.
  const auto primaries = [&] {
    std::vector<std::string> out;
    for (const auto& c : contacts(admin_))
      if (c["isPrimary"] == true) out.push_back(c["id"]);
    return out;
  };
  EXPECT_EQ(primaries(), std::vector<std::string>{sam}) << "the newest primary clears the earlier one";
  // A partial edit setting Dana primary moves the mark back from Sam.
  auto r = call("PATCH", "/api/clients/contacts/" + dana, json{{"isPrimary", true}}, admin_);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_EQ(r.body["firstName"], "Dana") << "a partial edit keeps the other fields";
  EXPECT_EQ(primaries(), std::vector<std::string>{dana});
  // The database stores a true is_primary as 1.
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE id = '" + elsewhere + "' AND is_primary = 1"), 1)
      << "another client's primary contact is untouched";
}

TEST_F(ClientsTest, TheAccessCallReplacesRolesAndGrants) {
  const std::string dana = addContact(kDana);
  const std::string path = "/api/clients/contacts/" + dana + "/commercial-access";
  // Three roles and two grants sent at once; Site's grant expires, App's does not.
  const json first = {
      {"roles", {"primary", "billing", "executive_sponsor"}},
      {"grants",
       {{{"projectId", site_.id}, {"capabilities", {"authorisation_approver", "commercial_viewer"}},
         {"effectiveFrom", "2026-06-01T00:00:00.000Z"}, {"expiresAt", "2026-12-31T23:59:59.000Z"}},
        {{"projectId", app_.id}, {"capabilities", {"invoice_viewer"}}, {"effectiveFrom", "2026-06-02T00:00:00.000Z"},
         {"expiresAt", nullptr}}}}};
  ASSERT_EQ(call("PATCH", path, first, admin_).status, 204);
  auto c = byId(contacts(admin_), dana);
  EXPECT_EQ(c["commercialRoles"], json::array({"billing", "executive_sponsor"})) << "\"primary\" is not a role";
  // Sending the primary role sets isPrimary.
  EXPECT_EQ(c["isPrimary"], true);
  // Grants come back with project names and in a different order from the one sent, App before
  // Site.
  EXPECT_EQ(c["projectGrants"],
            json::array({{{"projectId", app_.id}, {"projectName", "App"}, {"capabilities", {"invoice_viewer"}},
                          {"effectiveFrom", "2026-06-02T00:00:00.000Z"}, {"expiresAt", nullptr}},
                         {{"projectId", site_.id}, {"projectName", "Site"},
                          {"capabilities", {"authorisation_approver", "commercial_viewer"}},
                          {"effectiveFrom", "2026-06-01T00:00:00.000Z"}, {"expiresAt", "2026-12-31T23:59:59.000Z"}}}));

  // The site's capabilities were all unticked: it is left out and loses its grant.
  const json second = {{"roles", {"project"}},
                       {"grants",
                        {{{"projectId", app_.id}, {"capabilities", {"limit_administrator"}},
                          {"effectiveFrom", "2026-06-03T00:00:00.000Z"}, {"expiresAt", nullptr}}}}};
  // A manager's call replaces roles and grants whole; nothing from the first call is merged in.
  ASSERT_EQ(call("PATCH", path, second, manager_).status, 204);
  c = byId(contacts(admin_), dana);
  EXPECT_EQ(c["commercialRoles"], json::array({"project"}));
  ASSERT_EQ(c["projectGrants"].size(), 1u) << c.dump();
  EXPECT_EQ(c["projectGrants"][0]["projectId"], app_.id);
  EXPECT_EQ(c["projectGrants"][0]["capabilities"], json::array({"limit_administrator"}));

  // Empty lists clear both.
  ASSERT_EQ(call("PATCH", path, json{{"roles", json::array()}, {"grants", json::array()}}, admin_).status, 204);
  c = byId(contacts(admin_), dana);
  EXPECT_EQ(c["projectGrants"], json::array());
  EXPECT_EQ(c["commercialRoles"], json::array());
}

TEST_F(ClientsTest, DeletingAContactRemovesItAndItsGrants) {
  const std::string dana = addContact(kDana);
  const std::string sam = addContact({{"firstName", "Sam"}});
  // Gives a contact a grant on Site, so two contacts hold grants on the same project.
  const auto grantSite = [&](const std::string& id) {
    return call("PATCH", "/api/clients/contacts/" + id + "/commercial-access",
                json{{"roles", json::array()},
                     {"grants", {{{"projectId", site_.id}, {"capabilities", {"authorisation_approver"}},
                                  {"effectiveFrom", "2026-06-01T00:00:00.000Z"}, {"expiresAt", nullptr}}}}},
                admin_)
        .status;
  };
  ASSERT_EQ(grantSite(dana), 204);
  ASSERT_EQ(grantSite(sam), 204);
  // Deleting takes the contact's grants with it, and later edits or deletes of the same id are not
  // found.
  ASSERT_EQ(call("DELETE", "/api/clients/contacts/" + dana, "", admin_).status, 204);
  EXPECT_EQ(count("SELECT count(*) FROM contact_project_grants WHERE contact_id = '" + dana + "'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE id = '" + dana + "'"), 0);
  EXPECT_EQ(call("PATCH", "/api/clients/contacts/" + dana, json{{"firstName", "D"}}, admin_).status, 404);
  EXPECT_EQ(call("DELETE", "/api/clients/contacts/" + dana, "", admin_).status, 404);
  const auto left = contacts(admin_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["projectGrants"].size(), 1u) << "another contact's grant on the same project stays";
}

// Two currencies, entries in and out of the figure, per-entry rounding.
TEST_F(ClientsTest, TheSummaryValuesUninvoicedBillableTimePerCurrency) {
  // Extra projects on Acme: one in euros, one of fixed type, one archived and one at 18.00/h.
  Project euro, fixed, archived, halfUnits;
  store_->write([&](Tx& tx) {
    euro = project(tx, w_.orgA, acme_.id, "Euro work", "EU", 20000);
    fixed = project(tx, w_.orgA, acme_.id, "Fixed", std::nullopt, 10000);
    archived = project(tx, w_.orgA, acme_.id, "Old", std::nullopt, 10000);
    halfUnits = project(tx, w_.orgA, acme_.id, "Tiny", std::nullopt, 1800);
  });
  // Set straight through SQL after the insert, since project() sets none of these columns.
  sql("UPDATE projects SET currency_override = 'EUR' WHERE id = '" + euro.id + "'");
  sql("UPDATE projects SET type = 'fixed' WHERE id = '" + fixed.id + "'");
  sql("UPDATE projects SET archived_at = 1 WHERE id = '" + archived.id + "'");
  // The latest change on Acme's work; the other organisation's entry at now_ is later but must not
  // count.
  const Millis latest = now_ - 60'000;
  entry(site_, 3600, true, std::nullopt, now_ - 3'600'000);      // 100.00 USD
  entry(site_, 3600, true, std::nullopt, now_ - 3'600'000);      // 100.00 USD, same group
  entry(site_, 7200, true, std::string("inv-1"), latest);        // invoiced: left out
  entry(site_, 7200, false, std::nullopt, now_ - 7'200'000);     // not billable: left out
  entry(euro, 1800, true, std::nullopt, now_ - 7'200'000);       // 100.00 EUR
  entry(fixed, 3600, true, std::nullopt, now_ - 7'200'000);      // fixed fee: not valued by the hour
  entry(archived, 360, true, std::nullopt, now_ - 7'200'000);    // 10.00 USD: archived work still counts
  // Worked: 1 second at 1800 per hour is 0.5 minor; each entry rounds up to 1, so two give 2, not
  // the 1 a rounded sum would give.
  entry(halfUnits, 1, true, std::nullopt, now_ - 7'200'000);     // half a cent each, rounded up per entry
  entry(halfUnits, 1, true, std::nullopt, now_ - 7'200'000);
  // hoursSeconds is 0; the value comes from the timer's 30 minutes before now_.
  entry(app_, 0, true, std::nullopt, now_ - 9'000'000, now_ - 1'800'000);  // running 30 min at 200.00: 100.00 USD
  entry(otherOrgProject_, 3600, true, std::nullopt, now_);                   // another organisation's

  ASSERT_EQ(addContact(kDana).empty(), false);
  addContact({{"firstName", "Sam"}, {"lastName", "Okafor"}, {"email", "sam@acme.test"}});

  const auto summary = byId(call("GET", "/api/clients/summary", "", admin_).body, acme_.id, "clientId");
  // USD: Site 20000 + archived 1000 + tiny 2 + running App 10000 = 31002; EUR: 1800 s at 200.00 =
  // 10000, listed before USD.
  EXPECT_EQ(summary["uninvoicedByCurrency"],
            json::array({{{"currency", "EUR"}, {"amountMinor", 10000}},
                         {{"currency", "USD"}, {"amountMinor", 20000 + 1000 + 2 + 10000}}}));
  // Site, App, Euro work, Fixed and Tiny; the unattached project has no client.
  EXPECT_EQ(summary["activeProjectCount"], 5) << "the archived project is not counted";
  // latest comes from the invoiced entry, so activity counts work that is not valued.
  EXPECT_EQ(summary["lastActivityAt"], formatInstant(latest));
  EXPECT_EQ(summary["lastActivityAt"].get<std::string>().size(), 24u) << "milliseconds and Z";
  EXPECT_EQ(summary["sentUnpaidByCurrency"], json::array());
  EXPECT_EQ(summary["invoiceableAuthoritative"], true);
  // searchText takes contacts' names and emails and projects' names and codes.
  for (const char* text : {"Dana", "Whitfield", "dana@acme.test", "Okafor", "sam@acme.test", "Site", "SITE",
                           "Euro work", "EU", "App"})
    EXPECT_NE(summary["searchText"].get<std::string>().find(text), std::string::npos) << text;

  const auto dashboard = call("GET", "/api/clients/" + acme_.id + "/dashboard", "", admin_).body;
  // Per project the dashboard repeats the summary's parts: Site's two billable hours, App's
  // running half hour.
  EXPECT_EQ(byId(dashboard["projects"], site_.id)["uninvoicedMinor"], 20000);
  EXPECT_EQ(byId(dashboard["projects"], euro.id)["uninvoicedCurrency"], "EUR");
  EXPECT_EQ(byId(dashboard["projects"], app_.id)["uninvoicedMinor"], 10000);
  EXPECT_EQ(byId(dashboard["projects"], archived.id)["isActive"], false);
  EXPECT_EQ(byId(dashboard["projects"], site_.id)["latestActivityAt"], formatInstant(latest));
  EXPECT_EQ(dashboard["summary"]["activeProjectCount"], 5);

  // other_ belongs to orgB, so the admin's summary has no row for it.
  const auto empty = byId(call("GET", "/api/clients/summary", "", admin_).body, other_.id, "clientId");
  EXPECT_EQ(empty, nullptr);
}

}  // namespace
}  // namespace velmora::testing
