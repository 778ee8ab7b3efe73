// The project dashboard: key figures, the time histogram with its entries,
// members, phases and activities, budget status and phase budgets. Every
// member of the organisation may read it; money goes only to those who may
// see the project's money (null for the others).
#include <set>
#include <unordered_map>

#include "api/budget_report.h"
#include "api/commercial_report.h"
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/budget.h"
#include "domain/dashboard.h"
#include "domain/features.h"
#include "util/crypto.h"
#include "util/json_writer.h"

namespace velmora::api {

namespace {

// With today as day N, weekAgo is day N - 6, so the window N - 6 through N inclusive spans seven
// days.
constexpr DayNumber kLastDays = 7;

// Reads the resolved state of the budgets switch; a key missing from the resolved states counts as
// off.
bool budgetsOn(Tx& tx, const std::string& orgId) {
  const auto states = resolveFeatures(tx.orgs().featureSwitches(orgId));
  const auto it = states.find("budgets");
  return it != states.end() && it->second.enabled;
}

// A fixed part, not discovered and with an empty link list, shared by the dashboard reply and its
// smartsheet route.
json smartsheetPart() { return {{"discoveredFromSmartsheet", false}, {"links", json::array()}}; }

// Id-to-name lookups are filled once per request. workItems holds pointers into the work item list
// that dashboard keeps alive until the histogram is written.
struct Names {
  std::unordered_map<std::string, std::string> users, tasks, phases;
  std::unordered_map<std::string, const WorkItem*> workItems;
};

// A text that may be missing, written from where it is kept rather than
// copied per entry.
const std::string* textOf(const OptString& s) { return s ? &*s : nullptr; }

// Returns null both for a missing id and for an id absent from the map, and the histogram writes
// either as JSON null.
const std::string* nameIn(const std::unordered_map<std::string, std::string>& names, const std::string* id) {
  if (!id) return nullptr;
  const auto it = names.find(*id);
  return it == names.end() ? nullptr : &it->second;
}

// Writes the buckets as a JSON array straight into out. Each bucket's entries are indices into
// entries, resolved here to names; seconds come from countedSeconds with now, as in the key
// figures.
void writeHistogram(std::string& out, const std::vector<TimeBucket>& buckets, const std::vector<TimeEntry>& entries,
                    const Names& names, Millis now) {
  JsonWriter w(out);
  const auto field = [&w](std::string_view key, const std::string* text) -> JsonWriter& {
    w.key(key);
    return text ? w.value(std::string_view(*text)) : w.null();
  };
  w.beginArray();
  for (const auto& b : buckets) {
    w.beginObject()
        .field("start", formatDate(b.start))
        .field("end", formatDate(b.end))
        .field("seconds", b.seconds)
        .field("invoicedSeconds", b.invoicedSeconds)
        .field("uninvoicedSeconds", b.uninvoicedSeconds)
        .key("entries")
        .beginArray();
    for (const auto i : b.entries) {
      const auto& e = entries[i];
      const WorkItem* item = nullptr;
      // When the work item is still found, its current name and WBS path are used; otherwise the
      // name stored on the entry is used, with an empty path.
      if (e.workItemId)
        if (const auto it = names.workItems.find(*e.workItemId); it != names.workItems.end()) item = it->second;
      w.beginObject().field("id", e.id).field("spentDate", e.spentDate).field("userId", e.userId);
      field("userName", nameIn(names.users, &e.userId));
      w.field("phaseId", e.phaseId);
      field("phaseName", nameIn(names.phases, textOf(e.phaseId)));
      w.field("taskId", e.taskId);
      field("taskName", nameIn(names.tasks, &e.taskId));
      field("workItemName", item ? &item->name : textOf(e.workItemName));
      w.key("workItemWbsPath").beginArray();
      if (item)
        for (const auto& part : item->wbsPath) w.value(part);
      w.endArray()
          .field("seconds", countedSeconds(e, now))
          .field("invoiceId", e.invoiceId)
          .field("notes", e.notes)
          .endObject();
    }
    w.endArray().endObject();
  }
  w.endArray();
}

// Builds the whole reply inside a single store read. Each tally walks the same entry list: key
// figures, per-member use, per-phase and per-task counts, then the histogram.
http::Response dashboard(Ctx& ctx) {
  const std::string& id = idParam(ctx, "id", "Project");
  const auto& org = ctx.me().org;
  // The histogram carries every entry, so it is written straight into the
  // reply body after the other members rather than through a JSON tree and a
  // second copy of tens of megabytes.
  std::string body;
  ctx.store.read([&](Tx& tx) {
    auto project = tx.work().project(org.id, id);
    if (!project) throw notFound("Project");
    const auto sees = Visibility::of(tx, ctx.me());
    const bool money = sees.projectMoney(id);
    // Set on the loaded copy before projectJson writes it out.
    project->viewerIsPm = sees.manages(id);
    // Falls back to the caller's organisation when the stored row is not found; its timezone
    // decides what today is.
    const auto settings = tx.orgs().org(org.id).value_or(org);
    const DayNumber today = localDateIn(settings.timezone, ctx.now);
    const std::string todayText = formatDate(today);
    const std::string weekAgo = formatDate(today - (kLastDays - 1));

    EntryFilter filter;
    filter.orgId = org.id;
    filter.projectId = id;
    const auto entries = tx.time().entries(filter);  // in date order

    Names names;
    std::map<std::string, Person> people;
    // Everyone of this organisation, deactivated people included: their
    // logged time still needs a name.
    for (auto& m : tx.people().members(org.id, "all")) {
      names.users[m.user.id] = m.user.name;
      people.emplace(m.user.id, Person{m.user, m.membership});
    }
    std::map<std::string, Task> tasks;
    for (auto& t : tx.work().tasks(org.id, "all")) {
      names.tasks[t.id] = t.name;
      tasks[t.id] = t;
    }
    const auto projectPhases = tx.work().projectPhases(org.id, id);
    for (const auto& ph : tx.work().catalogPhases(org.id, "all")) names.phases[ph.id] = ph.name;
    const auto workItems = tx.work().workItems(org.id, id);
    for (const auto& wi : workItems) names.workItems[wi.id] = &wi;

    const auto assignments = tx.work().taskAssignments(org.id, id);
    std::map<std::string, UserAssignment> allocated;
    // Only active user assignments count as allocated, both for rating time and for the member
    // list.
    for (auto& u : tx.work().userAssignments(org.id, id))
      if (u.isActive) allocated[u.userId] = u;
    const RatingContext rating{assignments, tasks, allocated};
    const auto view = loadCommercialView(tx, *project, settings.timezone);
    const RateSource projectRates{project->billBy, project->hourlyRateMinor};
    // An entry under a commercial scope is priced by that scope's terms. Otherwise only projects
    // of type "tm" price it, from the project's own rate source. Any other entry has no rate and
    // stays out of money totals.
    const auto rateOf = [&](const TimeEntry& e) -> OptInt {
      if (const auto* scope = view.book.scopeOfEntry(e)) return scopeRateOf(view.book, *scope, e, rating);
      if (project->type != "tm") return std::nullopt;
      return hourlyRateFor(projectRates, e, assignments, tasks, allocated);
    };

    // Key figures.
    std::int64_t total = 0, billable = 0, invoiced = 0, billableMinor = 0, uninvoicedMinor = 0;
    for (const auto& e : entries) {
      const auto seconds = countedSeconds(e, ctx.now);
      total += seconds;
      if (e.invoiceId) invoiced += seconds;
      // Non-billable time still counts toward total and invoiced seconds, but never toward money.
      if (!e.billable) continue;
      billable += seconds;
      if (const auto rate = rateOf(e)) {
        const auto value = valueOfTime(seconds, *rate);
        billableMinor += value;
        if (!e.invoiceId) uninvoicedMinor += value;
      }
    }
    const auto moneyOrNull = [&](std::int64_t v) { return money ? json(v) : json(nullptr); };
    const json currency = optional(project->effectiveCurrency);

    // People: those allocated and those who logged time here.
    const auto [windowFrom, windowTo] = budgetWindow(*project, today);
    struct MemberUse {
      std::int64_t total = 0, last7 = 0, window = 0, windowMinor = 0;
    };
    std::map<std::string, MemberUse> use;
    // Touching each allocated user creates a zero row, so allocated people with no time still
    // appear.
    for (const auto& [userId, a] : allocated) use[userId];
    for (const auto& e : entries) {
      auto& u = use[e.userId];
      const auto seconds = countedSeconds(e, ctx.now);
      u.total += seconds;
      if (e.spentDate >= weekAgo && e.spentDate <= todayText) u.last7 += seconds;
      // This check follows the total and last-seven-day sums, so time outside the budget window
      // still counts there but not in window seconds or spent money. A missing bound leaves that
      // side open.
      if ((windowFrom && e.spentDate < *windowFrom) || (windowTo && e.spentDate > *windowTo)) continue;
      u.window += seconds;
      if (e.billable)
        if (const auto rate = rateOf(e)) u.windowMinor += valueOfTime(seconds, *rate);
    }
    json members = json::array();
    for (const auto& [userId, u] : use) {
      const auto person = people.find(userId);
      const auto a = allocated.find(userId);
      members.push_back(
          {{"userId", userId},
           {"name", person != people.end() ? json(person->second.user.name) : json(nullptr)},
           {"email", person != people.end() && sees.emailOf(userId) ? json(person->second.user.email) : json(nullptr)},
           {"role", person != people.end() ? json(person->second.membership.role) : json(nullptr)},
           {"isProjectManager", a != allocated.end() && a->second.isProjectManager},
           {"isAllocated", a != allocated.end()},
           {"last7Seconds", u.last7},
           {"totalSeconds", u.total},
           {"budgetWindowSeconds", u.window},
           {"budgetAmount", a != allocated.end() ? optional(a->second.budgetAmount) : json(nullptr)},
           {"spentMinor", moneyOrNull(u.windowMinor)}});
    }
    // Sorts by the dumped JSON name, then by user id. A dumped string starts with a quote, which
    // sorts before the n of null, so members without a name come after named ones.
    std::sort(members.begin(), members.end(), [](const json& x, const json& y) {
      return x["name"].dump() != y["name"].dump() ? x["name"].dump() < y["name"].dump()
                                                  : x["userId"].get<std::string>() < y["userId"].get<std::string>();
    });

    // Phases and activities.
    // Keyed by views into the entries, which outlive these tallies: no
    // strings are made per entry.
    std::map<std::string_view, std::pair<std::int64_t, std::int64_t>> byPhase;  // entries, seconds
    // Keyed by task and phase, with an empty view for no phase, so the same task under two phases
    // gives two rows.
    std::map<std::pair<std::string_view, std::string_view>, std::pair<std::int64_t, std::int64_t>> byTask;
    for (const auto& e : entries) {
      const auto seconds = countedSeconds(e, ctx.now);
      if (e.phaseId) {
        auto& p = byPhase[*e.phaseId];
        ++p.first;
        p.second += seconds;
      }
      auto& t = byTask[{e.taskId, e.phaseId ? std::string_view(*e.phaseId) : std::string_view()}];
      ++t.first;
      t.second += seconds;
    }
    json phases = json::array();
    std::set<std::string> listedPhases;
    // Every phase attached to the project is listed, with zero counts when it has no time.
    for (const auto& ph : projectPhases) {
      const auto it = byPhase.find(ph.phaseId);
      listedPhases.insert(ph.phaseId);
      phases.push_back({{"id", ph.phaseId}, {"name", ph.name},
                        {"entryCount", it == byPhase.end() ? 0 : it->second.first},
                        {"hoursSeconds", it == byPhase.end() ? 0 : it->second.second}});
    }
    for (const auto& [phaseView, counts] : byPhase)  // time under phases since detached
      if (const std::string phaseId(phaseView); !listedPhases.count(phaseId)) {
        const auto name = names.phases.find(phaseId);
        phases.push_back({{"id", phaseId}, {"name", name == names.phases.end() ? json(nullptr) : json(name->second)},
                          {"entryCount", counts.first}, {"hoursSeconds", counts.second}});
      }
    json taskRows = json::array();
    std::set<std::pair<std::string, std::string>> listedTasks;
    // Records each key it writes, so the second pass below adds only task and phase pairs that no
    // assignment covers.
    const auto taskRow = [&](const std::string& rowId, const std::string& taskId, const OptString& phaseId) {
      const auto key = std::make_pair(taskId, phaseId.value_or(""));
      listedTasks.insert(key);
      const auto it = byTask.find({key.first, key.second});
      const auto taskName = names.tasks.find(taskId);
      const auto phaseName = phaseId ? names.phases.find(*phaseId) : names.phases.end();
      taskRows.push_back({{"id", rowId}, {"taskId", taskId}, {"phaseId", optional(phaseId)},
                          {"phaseName", phaseName == names.phases.end() ? json(nullptr) : json(phaseName->second)},
                          {"name", taskName == names.tasks.end() ? json(nullptr) : json(taskName->second)},
                          {"entryCount", it == byTask.end() ? 0 : it->second.first},
                          {"hoursSeconds", it == byTask.end() ? 0 : it->second.second}});
    };
    for (const auto& a : assignments) taskRow(a.id, a.taskId, a.phaseId);
    for (const auto& [taskKey, counts] : byTask)
      if (const auto key = std::make_pair(std::string(taskKey.first), std::string(taskKey.second)); !listedTasks.count(key))
        taskRow(key.first + (key.second.empty() ? "" : ":" + key.second), key.first,
                key.second.empty() ? OptString() : OptString(key.second));

    // The client is looked up only when the project has one.
    const auto client = project->clientId ? tx.clients().find(org.id, *project->clientId) : std::nullopt;
    // With budgets switched off the project reads as having none: its stored
    // budget and phase budgets stay, unshown, for when they come back.
    const bool budgets = budgetsOn(tx, org.id);
    // When budgets are off, budgetStatusJson gets this copy, with budgetBy "none" and no amount,
    // instead of the stored project.
    Project unbudgeted = *project;
    unbudgeted.budgetBy = "none";
    unbudgeted.budgetAmount.reset();
    const json reply = {{"project", projectJson(*project, money)},
             {"clientName", client ? json(client->name) : json(nullptr)},
             {"totals",
              {{"totalSeconds", total},
               {"billableSeconds", billable},
               {"invoicedSeconds", invoiced},
               {"uninvoicedSeconds", total - invoiced},
               {"billableAmountMinor", moneyOrNull(billableMinor)},
               {"uninvoicedAmountMinor", moneyOrNull(uninvoicedMinor)},
               {"currency", currency}}},
             {"expenses",
              {{"totalMinor", moneyOrNull(0)},
               {"billableMinor", moneyOrNull(0)},
               {"uninvoicedMinor", moneyOrNull(0)},
               {"count", 0},
               {"currency", currency}}},
             {"budgetStatus", budgetStatusJson(tx, budgets ? *project : unbudgeted, today, ctx.now, money, &entries)},
             {"invoices", json::array()},
             {"members", members},
             {"phases", phases},
             {"tasks", taskRows},
             {"commercialBudgets",
              budgets ? phaseBudgetsJson(view, entries, rating, today, ctx.now, money) : json::array()},
             {"smartsheet", smartsheetPart()}};
    // Buckets are cut using the organisation's week start day, relative to today.
    const auto buckets = bucketTime(entries, today, settings.weekStartDay, ctx.now);
    // With the replace handler, invalid UTF-8 in stored text is replaced instead of throwing in
    // the middle of the reply.
    body = reply.dump(-1, ' ', false, json::error_handler_t::replace);
    body.pop_back();  // the closing brace: the histogram follows
    // A rough per-bucket and per-entry size, so the large histogram append does not keep
    // reallocating.
    body.reserve(body.size() + buckets.size() * 128 + entries.size() * 400);
    body += ",\"histogram\":";
    writeHistogram(body, buckets, entries, names, ctx.now);
    // Closes the reply object that pop_back reopened.
    body += '}';
  });
  return jsonTextReply(200, std::move(body));
}

// No Smartsheet source is linked to projects yet: nothing discovered, no links.
http::Response dashboardSmartsheet(Ctx& ctx) {
  // Only checks that the project exists in the caller's organisation; otherwise it replies 404.
  const std::string& id = idParam(ctx, "id", "Project");
  ctx.store.read([&](Tx& tx) {
    if (!tx.work().project(ctx.me().org.id, id)) throw notFound("Project");
  });
  return jsonReply(200, smartsheetPart());
}

}  // namespace

// Both routes require a signed-in caller; money masking happens inside the dashboard handler.
void addDashboardRoutes(RouteTable& t) {
  t.add("GET", "/projects/:id/dashboard", Access::Signed, dashboard);
  t.add("GET", "/projects/:id/dashboard/smartsheet", Access::Signed, dashboardSmartsheet);
}

}  // namespace velmora::api
