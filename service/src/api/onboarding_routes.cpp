// A new organisation's setup: its name and defaults, then skipping,
// finishing, or importing people and projects from the CSV templates.
#include <algorithm>
#include <set>

#include "api/context.h"
#include "api/serialize.h"
#include "domain/people_rules.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Same capacity range, in seconds, as member creation: one hour up to 168 hours.
constexpr std::int64_t kMinWeeklyCapacity = 3600;
constexpr std::int64_t kMaxWeeklyCapacity = 168 * 3600;
// Per-list cap on template rows, enforced in rowList before any row is parsed.
constexpr std::size_t kMaxTemplateRows = 5000;

void requireAdmin(const Ctx& ctx) {
  if (!ctx.me().isAdmin()) throw forbidden("Only organisation administrators can set up the organisation");
}

// Strips spaces, tabs and line breaks from both ends. An all-blank string becomes empty, because
// the first erase removes everything.
std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  return s;
}

// The organisation's default rate is included only for managers, since isManager is passed
// through. The currencies flag comes from the resolved feature switches.
nlohmann::json settingsReply(Tx& tx, const Ctx& ctx) {
  const auto org = tx.orgs().org(ctx.me().org.id);
  if (!org) throw notFound("Organisation");
  const bool currencies = resolveFeatures(tx.orgs().featureSwitches(org->id)).at("currencies").enabled;
  return orgSettingsJson(*org, currencies, ctx.me().isManager());
}

// Setup ends once; a later finish keeps the first time and method.
void completeSetup(Org& org, const std::string& method, Millis now) {
  // Returns early once a completion time is set. A skipped organisation can still complete later,
  // because onboardingSkippedAt is not checked.
  if (org.onboardingCompletedAt) return;
  org.onboardingCompletedAt = now;
  org.onboardingSetupMethod = method;
}

// Every field is optional. Only the fields sent change the organisation.
http::Response savePreferences(Ctx& ctx) {
  requireAdmin(ctx);
  const Body body = ctx.body();
  auto name = body.string("name", 255);
  // A name that is sent but null or blank is a 400. The stored name is the trimmed one.
  if (name.present && (!name.value || trimmed(*name.value).empty()))
    throw badRequest("Enter an organisation name to continue.");
  const auto timezone = body.string("timezone", 64);
  if (timezone.present && (!timezone.value || !isKnownTimezone(*timezone.value)))
    throw badRequest("timezone must be an IANA time-zone name");
  const auto weekStart = body.integer("weekStartDay", 1, 7);
  const auto capacity = body.integer("defaultCapacitySeconds", kMinWeeklyCapacity, kMaxWeeklyCapacity);
  const auto timerMode = body.enumeration("timerMode", {"duration", "clock"});
  // The currency is only length-limited here. Inside the write it must also be one of the
  // organisation's active currencies.
  const auto currency = body.string("defaultCurrency", 3);
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    auto org = *tx.orgs().org(ctx.me().org.id);
    if (name.value) org.name = trimmed(*name.value);
    if (timezone.value) org.timezone = *timezone.value;
    if (weekStart.value) org.weekStartDay = static_cast<int>(*weekStart.value);
    if (capacity.value) org.defaultCapacitySeconds = *capacity.value;
    if (timerMode.value) org.timerMode = *timerMode.value;
    if (currency.value) {
      const auto& active = org.activeCurrencies;
      // The default has to be in activeCurrencies already. That list is changed only by the
      // currencies route.
      if (std::find(active.begin(), active.end(), *currency.value) == active.end())
        throw badRequest("defaultCurrency must be one of the organisation's currencies");
      org.defaultCurrency = *currency.value;
    }
    tx.orgs().updateOrg(org);
    j = settingsReply(tx, ctx);
  });
  ctx.callers.clear();  // callers carry the organisation's name and week start
  return jsonReply(200, j);
}

http::Response skip(Ctx& ctx) {
  requireAdmin(ctx);
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    auto org = *tx.orgs().org(ctx.me().org.id);
    // Skipping is stamped at most once, and never after completion. Repeated calls just return the
    // settings.
    if (!org.onboardingCompletedAt && !org.onboardingSkippedAt) {
      org.onboardingSkippedAt = ctx.now;
      tx.orgs().updateOrg(org);
    }
    j = settingsReply(tx, ctx);
  });
  ctx.callers.clear();
  return jsonReply(200, j);
}

http::Response complete(Ctx& ctx) {
  requireAdmin(ctx);
  const Body body = ctx.body();
  // Templates finish through their import, which is what completes them.
  const auto method = body.requiredEnum("setupMethod", {"harvest", "manual"});
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    auto org = *tx.orgs().org(ctx.me().org.id);
    completeSetup(org, method, ctx.now);
    tx.orgs().updateOrg(org);
    j = settingsReply(tx, ctx);
  });
  ctx.callers.clear();
  return jsonReply(200, j);
}

struct ProjectRow {
  std::string clientName, projectName;
  OptString projectCode;
  std::string projectType, billBy;
  OptInt hourlyRateMinor;
};

struct UserRow {
  std::string name, email, role, timezone;
  // Imported users default to 40 hours (144000 s) and to access to all future projects. addMember
  // defaults that access to false instead.
  std::int64_t weeklyCapacitySeconds = 144000;
  bool allProjects = true;
};

// An absent or null key gives a static empty array, so the returned reference stays valid.
// Otherwise the reference points into the body's JSON, which the caller keeps alive.
const nlohmann::json& rowList(const Body& body, const char* key) {
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const auto it = body.raw().find(key);
  if (it == body.raw().end() || it->is_null()) return kEmpty;
  if (!it->is_array()) throw badRequest(std::string(key) + " must be a list");
  if (it->size() > kMaxTemplateRows)
    throw badRequest(std::string(key) + " must have at most " + std::to_string(kMaxTemplateRows) + " rows");
  return *it;
}

// The rows are checked again here, with the templates' own rules: the page
// checked them too, but the Service writes whatever it is sent.
std::vector<ProjectRow> readProjectRows(const nlohmann::json& list) {
  std::vector<ProjectRow> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Rows are numbered from 1 in messages.
    const std::string where = "Project row " + std::to_string(i + 1) + ": ";
    if (!list[i].is_object()) throw badRequest(where + "must be an object");
    const Body row(list[i]);
    // Errors inside the row are rethrown with the row prefix. A third row with no client gives
    // "Project row 3: client_name is required".
    try {
      ProjectRow p;
      p.clientName = trimmed(row.string("clientName", 255).value.value_or(""));
      if (p.clientName.empty()) throw badRequest("client_name is required");
      p.projectName = trimmed(row.string("projectName", 255).value.value_or(""));
      if (p.projectName.empty()) throw badRequest("project_name is required");
      // A blank code counts as no code. The stored code is the trimmed one.
      if (auto code = row.string("projectCode", 64).value; code && !trimmed(*code).empty()) p.projectCode = trimmed(*code);
      p.projectType = row.enumeration("projectType", {"tm", "fixed", "non_billable"}).value.value_or("fixed");
      p.billBy = row.enumeration("billBy", {"project", "tasks", "people", "none"}).value.value_or("project");
      // Same upper bound on rates as the member and organisation routes.
      p.hourlyRateMinor = row.integer("hourlyRateMinor", 0, 100000000000).value;
      out.push_back(std::move(p));
    } catch (const ApiError& e) {
      throw badRequest(where + e.what());
    }
  }
  return out;
}

std::vector<UserRow> readUserRows(const nlohmann::json& list) {
  std::vector<UserRow> out;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "User row " + std::to_string(i + 1) + ": ";
    if (!list[i].is_object()) throw badRequest(where + "must be an object");
    const Body row(list[i]);
    try {
      UserRow u;
      u.name = trimmed(row.string("name", 255).value.value_or(""));
      if (u.name.empty()) throw badRequest("name is required");
      u.email = lowerTrimmed(row.string("email", 254).value.value_or(""));
      if (!looksLikeEmail(u.email)) throw badRequest("enter a valid email");
      if (!seen.insert(u.email).second) throw badRequest("duplicate email");
      u.role = row.enumeration("role", {"admin", "manager", "member"}).value.value_or("member");
      u.timezone = row.string("timezone", 64).value.value_or("UTC");
      if (!isKnownTimezone(u.timezone)) throw badRequest("timezone must be a valid IANA timezone");
      u.weeklyCapacitySeconds =
          row.integer("weeklyCapacitySeconds", kMinWeeklyCapacity, kMaxWeeklyCapacity).value.value_or(144000);
      // An unset flag defaults to true.
      u.allProjects = row.boolean("hasAccessToAllFutureProjects").value.value_or(true);
      out.push_back(std::move(u));
    } catch (const ApiError& e) {
      throw badRequest(where + e.what());
    }
  }
  return out;
}

// The key used to match client and project names: trimmed, with letter case ignored.
std::string folded(const std::string& s) { return lowerTrimmed(s); }

// One transaction: every row is written, or none. Clients are matched by
// name (letter case ignored) or created; a project already under its client
// with the same name, and a person already a member, count as existing, so
// importing the same files again adds nothing.
http::Response templateImport(Ctx& ctx) {
  requireAdmin(ctx);
  const Body body = ctx.body();
  // Both lists are fully checked before any write. One bad row fails the whole request and nothing
  // is imported.
  const auto projects = readProjectRows(rowList(body, "projects"));
  const auto users = readUserRows(rowList(body, "users"));
  if (projects.empty() && users.empty())
    throw badRequest("Upload at least one completed project or user template.");
  // The clients feature is needed only when project rows are sent.
  if (!projects.empty()) requireFeature(ctx, "clients");

  std::int64_t projectsImported = 0, projectsExisting = 0, usersImported = 0, usersExisting = 0;
  ctx.store.write([&](Tx& tx) {
    // The counts restart at zero on every run of the callback, so they cannot build up across
    // runs.
    projectsImported = projectsExisting = usersImported = usersExisting = 0;
    const auto& orgId = ctx.me().org.id;
    auto org = *tx.orgs().org(orgId);

    std::map<std::string, std::string> clientIds;  // folded name -> id
    for (const auto& c : tx.work().clientSummaries(orgId)) clientIds.emplace(folded(c.client.name), c.client.id);
    std::set<std::pair<std::string, std::string>> existingProjects;  // client id, folded name
    ProjectFilter all;
    all.orgId = orgId;
    all.status = "all";
    // A project with no client is keyed under an empty id. The "all" filter makes archived
    // projects count as existing too.
    for (const auto& p : tx.work().projects(all))
      existingProjects.emplace(p.clientId.value_or(""), folded(p.name));

    for (const auto& row : projects) {
      auto client = clientIds.find(folded(row.clientName));
      if (client == clientIds.end()) {
        Client c{newUuid(), orgId, row.clientName, org.defaultCurrency};
        tx.work().insertClient(c);
        // A new client is added to the map, so later rows naming it in any letter case reuse it
        // rather than creating a second one.
        client = clientIds.emplace(folded(row.clientName), c.id).first;
      }
      // emplace both tests and records the pair, so a repeated row within the same upload is
      // counted as existing as well.
      if (!existingProjects.emplace(client->second, folded(row.projectName)).second) {
        ++projectsExisting;
        continue;
      }
      Project p;
      p.id = newUuid();
      p.orgId = orgId;
      p.clientId = client->second;
      p.name = row.projectName;
      p.code = row.projectCode;
      p.type = row.projectType;
      p.billBy = row.billBy;
      p.hourlyRateMinor = row.hourlyRateMinor;
      tx.work().insertProject(p);
      ++projectsImported;
    }

    for (const auto& row : users) {
      // An existing account with this email is reused, and its stored name, timezone and capacity
      // are kept.
      auto user = tx.people().userByEmail(row.email);
      if (user && tx.people().membership(orgId, user->id)) {
        ++usersExisting;
        continue;
      }
      if (!user) {
        User u;
        u.id = newUuid();
        u.email = row.email;
        u.name = row.name;
        u.timezone = row.timezone;
        u.weeklyCapacitySeconds = row.weeklyCapacitySeconds;
        tx.people().insertUser(u);
        user = u;
      }
      Membership m;
      m.orgId = orgId;
      m.userId = user->id;
      m.role = row.role;
      m.accessToAllFutureProjects = row.allProjects;
      tx.people().insertMembership(m);
      ++usersImported;
    }

    // Setup is marked complete with the "templates" method unless it was already complete. The
    // organisation is saved even when every row already existed.
    completeSetup(org, "templates", ctx.now);
    tx.orgs().updateOrg(org);
  });
  ctx.callers.clear();
  return jsonReply(200, {{"projectsImported", projectsImported},
                         {"usersImported", usersImported},
                         {"projectsExisting", projectsExisting},
                         {"usersExisting", usersExisting}});
}

}  // namespace

void addOnboardingRoutes(RouteTable& t) {
  t.add("PATCH", "/orgs/me/onboarding/preferences", Access::Signed, savePreferences);
  t.add("POST", "/orgs/me/onboarding/skip", Access::Signed, skip);
  t.add("POST", "/orgs/me/onboarding/complete", Access::Signed, complete);
  t.add("POST", "/orgs/me/onboarding/template-import", Access::Signed, templateImport);
}

}  // namespace velmora::api
