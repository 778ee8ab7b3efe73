// Clients and their contact people: the portfolio list and summary, the
// client workspace aggregate, client edits and archiving, contacts and their
// customer access to the client's projects.
//
// Admins and managers change everything here and hold every capability;
// other members read, without money and without customer access grants.
// Another organisation's client or contact is answered as unknown (404).
#include <algorithm>

#include "api/authorisation_json.h"
#include "api/client_commercial.h"
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/clients.h"
#include "storage/authorisation/pool_upkeep.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

// Length limits are checked on the text as sent, before trimming. kMaxGrants caps the grants of
// one access request.
constexpr std::size_t kMaxContactName = 255;
constexpr std::size_t kMaxEmail = 320;
constexpr std::size_t kMaxPhone = 64;
constexpr std::size_t kMaxGrants = 500;

// Called first in each write handler, so a non-manager is refused before the body is parsed or the
// store is touched.
void requireWriter(const Ctx& ctx) {
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can change clients and contacts");
}

// A malformed id gets the same 404 as an unknown one, without a query. The lookup is scoped to the
// organisation, so another organisation's contact also reads as unknown.
Contact contactOr404(Tx& tx, const std::string& orgId, const std::string& id) {
  if (!isUuid(id)) throw notFound("Contact");
  auto c = tx.contacts().find(orgId, id);
  if (!c) throw notFound("Contact");
  return *c;
}

json clientJson(const Client& c) {
  return {{"id", c.id}, {"name", c.name}, {"currency", c.currency}, {"isActive", c.isActive()}};
}

json moneyListJson(const std::vector<MoneyByCurrency>& list) {
  json out = json::array();
  for (const auto& m : list) out.push_back({{"currency", m.currency}, {"amountMinor", m.amountMinor}});
  return out;
}

// Grants are customer access: only those who administer it read them.
json contactJson(const Contact& c, bool withGrants) {
  // Without grants the key still appears as an empty list, so the reply keeps one shape.
  json grants = json::array();
  if (withGrants)
    for (const auto& g : c.grants)
      grants.push_back({{"projectId", g.projectId},
                        {"projectName", g.projectName},
                        {"capabilities", g.capabilities},
                        {"effectiveFrom", formatInstant(g.effectiveFrom)},
                        {"expiresAt", instantOrNull(g.expiresAt)}});
  return {{"id", c.id},
          {"clientId", c.clientId},
          {"firstName", optional(c.firstName)},
          {"lastName", optional(c.lastName)},
          {"title", optional(c.title)},
          {"email", optional(c.email)},
          {"phoneOffice", optional(c.phoneOffice)},
          {"phoneMobile", optional(c.phoneMobile)},
          {"isPrimary", c.isPrimary},
          {"commercialRoles", c.commercialRoles},
          {"projectGrants", std::move(grants)}};
}

// ---- reading bodies

// A list of words from a fixed vocabulary, in the order given, repeats
// dropped; anything else is refused.
std::vector<std::string> wordList(const Body& body, const std::string& key, const std::vector<std::string>& allowed,
                                  bool dropPrimaryMarker) {
  std::vector<std::string> out;
  const auto& raw = body.raw();
  const auto it = raw.find(key);
  // An absent or null key yields an empty list, not an error.
  if (it == raw.end() || it->is_null()) return out;
  if (!it->is_array()) throw body.fail(key, " must be a list");
  for (const auto& item : *it) {
    if (!item.is_string()) throw body.fail(key, " must be a list of texts");
    const auto word = item.get<std::string>();
    // The primary marker is skipped before the vocabulary check, so it never lands in the list
    // whether or not `allowed` holds it.
    if (dropPrimaryMarker && word == kPrimaryRoleMarker) continue;
    if (std::find(allowed.begin(), allowed.end(), word) == allowed.end())
      throw body.fail(key, " holds an unknown value \"" + word + "\"");
    // Repeats keep their first position: b, a, b becomes b, a.
    if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
  }
  return out;
}

// A trimmed optional text: an empty one is none.
void readText(const Body& body, const std::string& key, std::size_t maxLen, OptString& into) {
  const auto f = body.string(key, maxLen);
  // An absent key keeps the current value. A present null or blank text clears it, so an update
  // can erase a field.
  if (!f.present) return;
  into = std::nullopt;
  if (f.value)
    if (auto t = trimmed(*f.value); !t.empty()) into = std::move(t);
}

// Applies a contact body onto `c` (absent fields keep their value).
void applyContactBody(const Body& body, Contact& c) {
  // Unknown keys are refused before any field is applied.
  body.allowOnly({"firstName", "lastName", "title", "email", "phoneOffice", "phoneMobile", "isPrimary",
                  "commercialRoles"});
  readText(body, "firstName", kMaxContactName, c.firstName);
  readText(body, "lastName", kMaxContactName, c.lastName);
  readText(body, "title", kMaxContactName, c.title);
  readText(body, "email", kMaxEmail, c.email);
  readText(body, "phoneOffice", kMaxPhone, c.phoneOffice);
  readText(body, "phoneMobile", kMaxPhone, c.phoneMobile);
  if (const auto primary = body.boolean("isPrimary"); primary.present) {
    // A present isPrimary that holds no boolean is refused rather than ignored.
    if (!primary.value) throw body.fail("isPrimary", " must be true or false");
    c.isPrimary = *primary.value;
  }
  if (body.has("commercialRoles")) c.commercialRoles = wordList(body, "commercialRoles", relationshipRoles(), true);
  // Checked on the merged contact, so an update may clear one name only while the other stays set.
  if (!c.firstName && !c.lastName) throw badRequest("A contact needs a first or last name");
  // The e-mail is checked after trimming.
  if (c.email && !isPlausibleEmail(*c.email)) throw body.fail("email", " is not a valid e-mail address");
}

// An absent or null field returns `absent`; text that does not parse is refused.
Millis instantField(const Body& body, const std::string& key, Millis absent) {
  const auto f = body.string(key, 64);
  if (!f.value) return absent;
  const auto ms = parseInstant(*f.value);
  if (!ms) throw body.fail(key, " must be an ISO 8601 timestamp");
  return *ms;
}

// ---- clients

http::Response listClients(Ctx& ctx) {
  json list = json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& c : tx.clients().list(ctx.me().org.id, true)) list.push_back(clientJson(c));
  });
  return jsonReply(200, list);
}

http::Response createClient(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  body.allowOnly({"name", "currency"});
  const auto name = body.string("name", 1024);
  const auto currency = body.string("currency", 64);
  // The name is trimmed and checked before the write opens. The currency is filled inside it.
  Client c{newUuid(), ctx.me().org.id, name.value ? trimmed(*name.value) : "", ""};
  if (const auto problem = clientNameProblem(c.name)) throw invalidField("name", *problem);
  ctx.store.write([&](Tx& tx) {
    // Uses the stored organisation, falling back to the caller's copy when the store has none.
    const auto org = tx.orgs().org(c.orgId).value_or(ctx.me().org);
    const auto choice = chooseClientCurrency(currency.value, org, featureInEffect(tx, c.orgId, "currencies"));
    if (choice.problem) throw invalidField("currency", *choice.problem);
    c.currency = choice.currency;
    tx.clients().insert(c);
  });
  return jsonReply(201, clientJson(c));
}

// Name, currency and archiving (`is_active`), each only when given.
http::Response updateClient(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  body.allowOnly({"name", "currency", "is_active"});
  const auto name = body.string("name", 1024);
  const auto currency = body.string("currency", 64);
  const auto active = body.boolean("is_active");
  // A present is_active that holds no boolean is refused.
  if (active.present && !active.value) throw invalidField("is_active", "is_active must be true or false");
  Client c;
  ctx.store.write([&](Tx& tx) {
    const auto& orgId = ctx.me().org.id;
    c = clientOr404(tx, orgId, ctx.param("id"));
    const std::string formerCurrency = c.currency;
    if (name.present) {
      c.name = name.value ? trimmed(*name.value) : "";
      if (const auto problem = clientNameProblem(c.name)) throw invalidField("name", *problem);
    }
    if (currency.present) {
      const auto org = tx.orgs().org(orgId).value_or(ctx.me().org);
      const auto choice = chooseClientCurrency(currency.value, org, featureInEffect(tx, orgId, "currencies"));
      if (choice.problem) throw invalidField("currency", *choice.problem);
      // The lock is checked only on a real change, so resending the current currency passes even
      // when it is locked.
      if (choice.currency != c.currency)
        if (const auto locked = currencyLockReason(tx, c)) throw conflict("CLIENT_CURRENCY_LOCKED", *locked);
      c.currency = choice.currency;
    }
    // Archiving stamps the request time and reactivating clears it. Sending the state the client
    // already has changes nothing.
    if (active.value && *active.value != c.isActive())
      c.archivedAt = *active.value ? OptInt() : OptInt(ctx.now);
    // The pool resync runs after the client row is saved, in the same write, and only when the
    // currency changed. Every project of the organisation is scanned, and only this client's
    // projects are synced.
    tx.clients().update(c);
    // Pools holding no authorised money follow their project's currency,
    // which follows the client's unless the project overrides it.
    if (c.currency != formerCurrency)
      for (const auto& p : tx.work().projects(ProjectFilter{orgId, "all", std::nullopt}))
        if (p.clientId == c.id) syncAuthorisationPools(tx, p, ctx.now);
  });
  return jsonReply(200, clientJson(c));
}

// ---- the portfolio and the workspace

struct PortfolioData {
  std::vector<Client> clients;
  std::vector<Project> projects;
  std::vector<Contact> contacts;
  std::vector<TaskAssignment> assignments;
  std::map<std::string, Task> tasks;
  std::vector<UserAssignment> people;
};

// Everything the figures need, read in a fixed number of queries whatever
// the number of clients and projects.
void loadPortfolio(Tx& tx, const std::string& orgId, PortfolioData& d) {
  // Clients are not loaded here; each caller fills d.clients first, the summary with all clients
  // and the dashboard with one.
  d.projects = tx.work().projects(ProjectFilter{orgId, "all", std::nullopt});
  d.contacts = tx.contacts().ofOrg(orgId);
  d.assignments = tx.work().taskAssignments(orgId, std::nullopt);
  for (auto& t : tx.work().tasks(orgId, "all")) d.tasks.emplace(t.id, std::move(t));
  d.people = tx.clients().peopleAllocations(orgId);
}

http::Response clientSummary(Ctx& ctx) {
  // Money figures are added only for managers; the rest of each row is the same for every reader.
  const bool showMoney = ctx.me().isManager();
  const auto& orgId = ctx.me().org.id;
  std::vector<PortfolioClient> figures;
  AuthorisationSummary authorisations;
  std::map<std::string, ClientCommercialFigures> commercial;
  ctx.store.read([&](Tx& tx) {
    PortfolioData d;
    d.clients = tx.clients().list(orgId, true);
    loadPortfolio(tx, orgId, d);
    PortfolioTally tally({d.clients, d.projects, d.contacts, d.assignments, d.tasks, d.people, ctx.now});
    // The uninvoiced time the commercial figures read also makes the portfolio's figures.
    const auto org = tx.orgs().org(orgId).value_or(ctx.me().org);
    // The hook feeds each uninvoiced group from the commercial read into the portfolio tally.
    // uninvoicedByCurrency therefore needs no read of its own.
    commercial = clientCommercialFigures(
        tx, {d.projects, d.tasks, d.assignments, d.people, org.timezone, ctx.now, featureInEffect(tx, orgId, "budgets")},
        d.clients, [&](const CommercialTime& t) {
          tally.add({t.projectId, t.userId, t.taskId, t.phaseId, t.seconds, t.count, t.timerStartedAt});
        });
    for (const auto& [projectId, at] : tx.clients().lastEntryChanges(orgId, std::nullopt))
      tally.noteActivity(projectId, at);
    figures = tally.result();
    authorisations = AuthorisationSummary::load(tx, orgId, ctx.now);
  });
  json list = json::array();
  for (const auto& f : figures) {
    json j = {{"clientId", f.client.id},
              {"name", f.client.name},
              {"isActive", f.client.isActive()},
              {"searchText", f.searchText},
              {"activeProjectCount", f.activeProjectCount},
              {"lastActivityAt", instantOrNull(f.lastActivityAt)}};
    if (f.primaryContact) {
      json contact = {{"name", contactDisplayName(*f.primaryContact)}};
      if (f.primaryContact->email) contact["email"] = *f.primaryContact->email;
      j["primaryContact"] = std::move(contact);
    }
    // Yields empty figures for a client missing from the commercial map. The authorisation part is
    // set here, before total() reads it.
    auto& money = commercial[f.client.id];
    money.attention.authorisations = authorisations.attentionOf(f.client.id);
    // The setup count goes to every reader; attention and the money lists go only to managers.
    j["commercialSetupIncompleteCount"] = money.setupIncompleteCount;
    if (showMoney) {
      j["attentionCount"] = money.attention.total();
      j["invoiceableAuthoritative"] = true;
      j["invoiceableByCurrency"] = moneyListJson(money.invoiceableByCurrency);
      j["uninvoicedByCurrency"] = moneyListJson(f.uninvoicedByCurrency);
      // Sent-unpaid figures are fixed at empty and zero.
      j["sentUnpaidByCurrency"] = json::array();
      j["sentUnpaidInvoiceCount"] = 0;
    }
    authorisations.addTo(f.client.id, f.lastActivityAt, showMoney, j);
    list.push_back(std::move(j));
  }
  return jsonReply(200, list);
}

json capabilitiesJson(bool manages, bool invoicesOn) {
  // Every capability follows `manages`; creating invoices also needs the invoices feature in
  // effect.
  return {{"canManageClient", manages},
          {"canViewFinancials", manages},
          {"canCreateInvoice", manages && invoicesOn},
          {"canManageCommercialTerms", manages},
          {"canPrepareAuthorisationRequest", manages},
          {"canSendAuthorisationRequest", manages},
          {"canAdministerCustomerAccess", manages}};
}

http::Response clientDashboard(Ctx& ctx) {
  const auto& orgId = ctx.me().org.id;
  const bool manages = ctx.me().isManager();
  json reply;
  ctx.store.read([&](Tx& tx) {
    PortfolioData d;
    // The client is looked up before the portfolio is loaded, so an unknown id costs no further
    // reads. The tally holds this one client, which is why front() is its figures.
    d.clients.push_back(clientOr404(tx, orgId, ctx.param("id")));
    const Client& client = d.clients.front();
    loadPortfolio(tx, orgId, d);
    PortfolioTally tally({d.clients, d.projects, d.contacts, d.assignments, d.tasks, d.people, ctx.now});
    // Uninvoiced time comes from a per-client read here, not from the commercial read the summary
    // uses.
    tx.clients().uninvoicedTime(orgId, client.id, [&](const EntryGroup& g) { tally.add(g); });
    for (const auto& [projectId, at] : tx.clients().lastEntryChanges(orgId, client.id))
      tally.noteActivity(projectId, at);
    const auto figures = tally.result().front();
    const auto sees = Visibility::of(tx, ctx.me());

    std::map<std::string, std::string> names;
    // A manager allocation whose user is not among the members is left out.
    for (const auto& m : tx.people().members(orgId, "all")) names[m.user.id] = m.user.name;
    std::map<std::string, std::vector<std::string>> managers;
    for (const auto& u : d.people)
      if (u.isActive && u.isProjectManager)
        if (const auto n = names.find(u.userId); n != names.end()) managers[u.projectId].push_back(n->second);

    json projects = json::array();
    for (const auto& p : d.projects) {
      if (p.clientId != client.id) continue;
      const bool money = sees.projectMoney(p.id);
      const auto f = tally.projectFigures(p.id);
      json pm = json::array();
      auto listed = managers[p.id];
      // Sorted by name, so the order does not follow storage order.
      std::sort(listed.begin(), listed.end());
      for (const auto& n : listed) pm.push_back({{"name", n}});
      // Uninvoiced value and currency are null for projects whose money the caller cannot see.
      projects.push_back({{"id", p.id},
                          {"name", p.name},
                          {"code", optional(p.code)},
                          {"isActive", p.isActive && !p.archivedAt},
                          {"archivedAt", instantOrNull(p.archivedAt)},
                          {"canSeeFinancials", money},
                          {"startsOn", optional(p.startsOn)},
                          {"endsOn", optional(p.endsOn)},
                          {"managers", std::move(pm)},
                          {"uninvoicedMinor", money ? json(f.uninvoicedMinor) : json(nullptr)},
                          {"uninvoicedCurrency", money ? optional(p.effectiveCurrency) : json(nullptr)},
                          {"latestActivityAt", instantOrNull(f.lastActivityAt)}});
    }
    json contacts = json::array();
    // Grants are included only for managers.
    for (const auto& c : tx.contacts().ofClient(orgId, client.id)) contacts.push_back(contactJson(c, manages));

    // Sets the base reply; writeClientCommercial and addAuthorisationMembers then add keys to it,
    // so they must run after this assignment.
    reply = {{"client", clientJson(client)},
             {"capabilities", capabilitiesJson(manages, featureInEffect(tx, orgId, "invoices"))},
             {"summary", {{"activeProjectCount", figures.activeProjectCount}, {"sentUnpaidInvoiceCount", 0}}},
             {"summaryByCurrency", json::array()},
             {"contacts", std::move(contacts)},
             {"projects", std::move(projects)},
             {"attentionItems", json::array()}};
    const auto org = tx.orgs().org(orgId).value_or(ctx.me().org);
    writeClientCommercial(
        tx, {d.projects, d.tasks, d.assignments, d.people, org.timezone, ctx.now, featureInEffect(tx, orgId, "budgets")},
        client, sees, reply);
    addAuthorisationMembers(tx, client, ctx.me(), ctx.now, reply);
  });
  return jsonReply(200, reply);
}

// ---- contacts

http::Response listContacts(Ctx& ctx) {
  const bool manages = ctx.me().isManager();
  json list = json::array();
  ctx.store.read([&](Tx& tx) {
    const auto client = clientOr404(tx, ctx.me().org.id, ctx.param("id"));
    for (const auto& c : tx.contacts().ofClient(client.orgId, client.id)) list.push_back(contactJson(c, manages));
  });
  return jsonReply(200, list);
}

http::Response createContact(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  Contact c;
  c.id = newUuid();
  c.orgId = ctx.me().org.id;
  // Both timestamps start at the request time.
  c.createdAt = c.updatedAt = ctx.now;
  // The body is checked before the write opens, so a bad body changes nothing.
  applyContactBody(body, c);
  ctx.store.write([&](Tx& tx) {
    // The client is resolved inside the write. Other primaries are cleared before the insert, in
    // the same write, so at most one primary results.
    c.clientId = clientOr404(tx, c.orgId, ctx.param("id")).id;
    // The one primary contact: setting one clears the others in the same write.
    if (c.isPrimary) tx.contacts().clearPrimary(c.orgId, c.clientId, c.id);
    tx.contacts().insert(c);
  });
  return jsonReply(201, contactJson(c, true));
}

http::Response updateContact(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  Contact c;
  ctx.store.write([&](Tx& tx) {
    // The stored contact is loaded and the body merged onto it in one write, so absent fields keep
    // their stored values.
    c = contactOr404(tx, ctx.me().org.id, ctx.param("contactId"));
    applyContactBody(body, c);
    c.updatedAt = ctx.now;
    // Every save of a primary contact clears the others, even when it was already primary.
    if (c.isPrimary) tx.contacts().clearPrimary(c.orgId, c.clientId, c.id);
    tx.contacts().update(c);
  });
  return jsonReply(200, contactJson(c, true));
}

http::Response deleteContact(Ctx& ctx) {
  requireWriter(ctx);
  ctx.store.write([&](Tx& tx) {
    const auto c = contactOr404(tx, ctx.me().org.id, ctx.param("contactId"));
    tx.contacts().remove(c.orgId, c.id);
  });
  return noContent();
}

// Replaces the contact's relationship roles and grants: a project left out
// of `grants` loses its grant.
http::Response setCommercialAccess(Ctx& ctx) {
  requireWriter(ctx);
  const Body body = ctx.body();
  body.allowOnly({"roles", "grants"});
  // An absent roles key gives an empty list, and the roles are replaced along with the grants.
  const auto roles = wordList(body, "roles", relationshipRoles(), true);
  // Midnight UTC of the request day in milliseconds: the day number from utcDayOf times
  // 86,400,000. For example, day 2 gives 172,800,000.
  const Millis today = utcDayOf(ctx.now) * 86'400'000LL;
  std::vector<GrantRequest> requested;
  // Each grant is parsed before the write. capabilities must be present, though this step accepts
  // an empty list.
  for (const auto& g : body.objectList("grants", kMaxGrants, "At most 500 grants")) {
    g.allowOnly({"projectId", "projectName", "capabilities", "effectiveFrom", "expiresAt"});
    GrantRequest r;
    r.projectId = g.requiredUuid("projectId");
    if (!g.has("capabilities")) throw g.fail("capabilities", " is required");
    r.capabilities = wordList(g, "capabilities", grantCapabilities(), false);
    // effectiveFrom defaults to today's midnight; expiresAt is set only when given as text.
    r.effectiveFrom = instantField(g, "effectiveFrom", today);
    if (g.string("expiresAt", 64).value) r.expiresAt = instantField(g, "expiresAt", 0);
    requested.push_back(std::move(r));
  }
  ctx.store.write([&](Tx& tx) {
    const auto c = contactOr404(tx, ctx.me().org.id, ctx.param("contactId"));
    std::vector<std::string> clientProjects;
    std::map<std::string, std::string> projectNames;
    for (const auto& p : tx.work().projects(ProjectFilter{c.orgId, "all", std::nullopt}))
      if (p.clientId == c.clientId) clientProjects.push_back(p.id), projectNames[p.id] = p.name;
    // Checked against this client's projects inside the write. A failure names the field as
    // grants, then the index, then the field.
    if (const auto problem = grantsProblem(requested, clientProjects))
      throw invalidField("grants." + std::to_string(problem->index) + "." + problem->field, problem->message);
    std::vector<ProjectGrant> grants;
    // Project names come from the store; a projectName sent in the body is accepted but not used.
    for (const auto& r : requested)
      grants.push_back({r.projectId, projectNames[r.projectId], r.capabilities, r.effectiveFrom, r.expiresAt});
    // replaceAccess takes the full lists, so a project not sent loses its grant.
    tx.contacts().replaceAccess(c, roles, grants, ctx.now);
  });
  return noContent();
}

}  // namespace

void addClientRoutes(RouteTable& t) {
  // Every route needs a signed-in caller; the write handlers check the manager role themselves.
  t.add("GET", "/clients", Access::Signed, listClients);
  t.add("POST", "/clients", Access::Signed, createClient);
  t.add("GET", "/clients/summary", Access::Signed, clientSummary);
  t.add("PATCH", "/clients/:id", Access::Signed, updateClient);
  t.add("GET", "/clients/:id/dashboard", Access::Signed, clientDashboard);
  t.add("GET", "/clients/:id/contacts", Access::Signed, listContacts);
  t.add("POST", "/clients/:id/contacts", Access::Signed, createContact);
  t.add("PATCH", "/clients/contacts/:contactId", Access::Signed, updateContact);
  t.add("DELETE", "/clients/contacts/:contactId", Access::Signed, deleteContact);
  t.add("PATCH", "/clients/contacts/:contactId/commercial-access", Access::Signed, setCommercialAccess);
}

}  // namespace velmora::api
