// Reads of the work structure that the time-entry forms make.
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/budget.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Absent, empty, "false" and "0" read false, and "true" and "1" read true. Anything else, such as
// "yes" or "True", is a bad request.
bool flagQuery(const Ctx& ctx, const std::string& key) {
  const auto* v = ctx.query(key);
  if (!v || v->empty() || *v == "false" || *v == "0") return false;
  if (*v == "true" || *v == "1") return true;
  throw badRequest(key + " must be true or false");
}

// An empty value counts as not given rather than as an invalid UUID.
OptString uuidQuery(const Ctx& ctx, const std::string& key) {
  const auto* v = ctx.query(key);
  if (!v || v->empty()) return std::nullopt;
  if (!isUuid(*v)) throw badRequest(key + " must be a UUID");
  return *v;
}

http::Response listProjects(Ctx& ctx) {
  ProjectFilter f;
  f.orgId = ctx.me().org.id;
  f.status = statusQuery(ctx);
  // Either flag limits the list to the caller's assignments. When mine is true, assigned_only is
  // never read, so its value goes unchecked.
  if (flagQuery(ctx, "mine") || flagQuery(ctx, "assigned_only")) f.assignedUserId = ctx.me().user.id;
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // Visibility is worked out once per request, then asked per project about manager status and
    // money.
    const auto sees = Visibility::of(tx, ctx.me());
    for (auto p : tx.work().projects(f)) {
      // viewerIsPm is set on the loop's own copy of the project before serialising.
      p.viewerIsPm = sees.manages(p.id);
      list.push_back(projectJson(p, sees.projectMoney(p.id)));
    }
  });
  return jsonReply(200, list);
}

http::Response getProject(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project");
  nlohmann::json j;
  ctx.store.read([&](Tx& tx) {
    auto p = tx.work().project(ctx.me().org.id, id);
    if (!p) throw notFound("Project");
    const auto sees = Visibility::of(tx, ctx.me());
    p->viewerIsPm = sees.manages(p->id);
    j = projectJson(*p, sees.projectMoney(p->id));
  });
  return jsonReply(200, j);
}

http::Response projectPhases(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project");
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // The project check comes first, so an unknown id gives not found instead of an empty list.
    if (!tx.work().project(ctx.me().org.id, id)) throw notFound("Project");
    for (const auto& p : tx.work().projectPhases(ctx.me().org.id, id)) list.push_back(projectPhaseJson(p));
  });
  return jsonReply(200, list);
}

http::Response orgPhaseRows(Ctx& ctx) {
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // Passes no project id, unlike projectPhases, which passes the path's project.
    for (const auto& p : tx.work().projectPhases(ctx.me().org.id, std::nullopt)) list.push_back(projectPhaseJson(p));
  });
  return jsonReply(200, list);
}

http::Response phaseCatalog(Ctx& ctx) {
  const auto status = statusQuery(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& p : tx.work().catalogPhases(ctx.me().org.id, status)) list.push_back(phaseJson(p));
  });
  return jsonReply(200, list);
}

http::Response listTasks(Ctx& ctx) {
  const auto status = statusQuery(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // Entry types and phase names are loaded with "all", whatever the status query says, so each
    // listed task's references can be looked up.
    std::map<std::string, EntryType> types;
    for (auto& t : tx.work().entryTypes(ctx.me().org.id, "all")) types[t.id] = t;
    std::map<std::string, std::string> phaseNames;
    for (auto& p : tx.work().catalogPhases(ctx.me().org.id, "all")) phaseNames[p.id] = p.name;
    // Rates go only to managers; other callers still get the task list.
    const bool showRates = ctx.me().isManager();
    for (const auto& t : tx.work().tasks(ctx.me().org.id, status))
      list.push_back(taskJson(t, types, phaseNames, showRates));
  });
  return jsonReply(200, list);
}

http::Response listEntryTypes(Ctx& ctx) {
  const auto status = statusQuery(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& t : tx.work().entryTypes(ctx.me().org.id, status)) list.push_back(entryTypeJson(t));
  });
  return jsonReply(200, list);
}

http::Response allTaskAssignments(Ctx& ctx) {
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    const auto sees = Visibility::of(tx, ctx.me());
    // Filled from projects of every status. A project missing from the map reads false through
    // operator[].
    std::map<std::string, bool> moneyBudget;  // by project
    ProjectFilter all;
    all.orgId = ctx.me().org.id;
    all.status = "all";
    for (const auto& p : tx.work().projects(all)) moneyBudget[p.id] = isMoneyBudget(p.budgetBy);
    for (const auto& a : tx.work().taskAssignments(ctx.me().org.id, std::nullopt))
      list.push_back(taskAssignmentJson(a, sees.projectMoney(a.projectId), moneyBudget[a.projectId]));
  });
  return jsonReply(200, list);
}

http::Response projectTaskAssignments(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project");
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    const auto project = tx.work().project(ctx.me().org.id, id);
    if (!project) throw notFound("Project");
    // Money visibility is asked once, since every assignment listed here belongs to this project.
    const bool showMoney = Visibility::of(tx, ctx.me()).projectMoney(id);
    for (const auto& a : tx.work().taskAssignments(ctx.me().org.id, id))
      list.push_back(taskAssignmentJson(a, showMoney, isMoneyBudget(project->budgetBy)));
  });
  return jsonReply(200, list);
}

http::Response projectUserAssignments(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project");
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    // The lookup is scoped by org id, so an id from another organisation also gives not found.
    if (!tx.work().project(ctx.me().org.id, id)) throw notFound("Project");
    const auto sees = Visibility::of(tx, ctx.me());
    for (const auto& a : tx.work().userAssignments(ctx.me().org.id, id))
      list.push_back(userAssignmentJson(a, sees.projectMoney(id), sees.costs()));
  });
  return jsonReply(200, list);
}

http::Response listWorkItems(Ctx& ctx) {
  // An invalid project_id is refused before any store read.
  const auto projectId = uuidQuery(ctx, "project_id");
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& w : tx.work().workItems(ctx.me().org.id, projectId)) list.push_back(workItemJson(w));
  });
  return jsonReply(200, list);
}

// No personal report is configured in this Service; the forms show none.
http::Response myWorkReportItems(Ctx&) {
  // Always answers 200 with configured false, a null name and an empty item list, without touching
  // the store.
  return jsonReply(200, {{"configured", false}, {"reportName", nullptr}, {"items", nlohmann::json::array()}});
}

}  // namespace

// Every route here is a GET behind Access::Signed, and each handler applies its own money or rate
// visibility.
void addCatalogRoutes(RouteTable& t) {
  t.add("GET", "/projects", Access::Signed, listProjects);
  t.add("GET", "/projects/:id", Access::Signed, getProject);
  t.add("GET", "/projects/:id/phases", Access::Signed, projectPhases);
  t.add("GET", "/projects/:id/task-assignments", Access::Signed, projectTaskAssignments);
  t.add("GET", "/projects/:id/user-assignments", Access::Signed, projectUserAssignments);
  t.add("GET", "/phases", Access::Signed, orgPhaseRows);
  t.add("GET", "/phases/catalog", Access::Signed, phaseCatalog);
  t.add("GET", "/tasks", Access::Signed, listTasks);
  t.add("GET", "/entry-types", Access::Signed, listEntryTypes);
  t.add("GET", "/task-assignments", Access::Signed, allTaskAssignments);
  t.add("GET", "/work-items", Access::Signed, listWorkItems);
  t.add("GET", "/smartsheet/my-work-report/items", Access::Signed, myWorkReportItems);
}

}  // namespace velmora::api
