// Project templates: listing, building, saving a project as one, archiving,
// and starting a project from one. A personal template belongs to its owner
// alone (others get 404); sharing with the organisation, and archiving
// shared templates, is for admins and managers.
#include <algorithm>
#include <set>

#include "api/context.h"
#include "api/entry_support.h"
#include "api/names.h"
#include "api/project_create.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "domain/project_template.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

constexpr std::int64_t kVersionMax = 1'000'000'000'000;  // a bound for the check, not a real count
constexpr std::size_t kDescriptionMax = 2000;
constexpr std::size_t kNotesMax = 10000;

const std::vector<std::string> kTypes = {"tm", "fixed", "non_billable"};
const std::vector<std::string> kBillBy = {"project", "tasks", "people", "none"};
const std::vector<std::string> kBudgetBy = {"project_hours", "project_fees", "task_hours", "task_fees",
                                            "person_hours", "none"};
const std::vector<std::string> kActivityKeys = {"task_id", "name", "phase_id", "billable", "hourly_rate_minor",
                                                "budget_amount"};

// Money in a template is the organisation's pricing: like project records,
// it goes to admins and managers (and to the template's owner, who typed
// it); others read null.
json templateJson(const ProjectTemplate& t, bool showMoney) {
  json def = definitionJson(t.definition);
  if (!showMoney) {
    auto& p = def["project"];
    p["hourly_rate_minor"] = nullptr;
    p["fee_minor"] = nullptr;
    if (t.definition.project.budgetBy == "project_fees") p["budget_amount"] = nullptr;
    for (auto& a : def["activities"]) {
      a["hourly_rate_minor"] = nullptr;
      if (t.definition.project.budgetBy == "task_fees") a["budget_amount"] = nullptr;
    }
  }
  return {{"id", t.id},
          {"name", t.name},
          {"description", optional(t.description)},
          {"visibility", t.visibility},
          {"lastUsedAt", instantOrNull(t.lastUsedAt)},
          {"currentVersion", t.currentVersion},
          {"definition", def},
          {"createdAt", instantOrNull(t.createdAt)},
          {"archivedAt", instantOrNull(t.archivedAt)}};
}

bool showsMoney(const Ctx& ctx, const ProjectTemplate& t) {
  return ctx.me().isManager() || t.ownerId == ctx.me().user.id;
}

// A template the caller may see: another organisation's, and someone
// else's personal one, are unknown here.
ProjectTemplate visibleTemplate(Tx& tx, const Ctx& ctx, const std::string& id) {
  auto t = tx.templates().find(ctx.me().org.id, id);
  if (!t || !visibleTo(*t, ctx.me().user.id)) throw notFound("Project template");
  return *t;
}

OptString description(const Body& body) {
  auto f = body.string("description", kDescriptionMax);
  if (!f.value) return std::nullopt;
  std::string t = trimmed(*f.value);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string visibility(const Ctx& ctx, const Body& body) {
  const auto v = body.enumeration("visibility", {"personal", "shared"}).value.value_or("personal");
  if (v == "shared" && !ctx.me().isManager())
    throw forbidden("Only admins and managers can share templates");
  return v;
}

TemplateActivity readActivity(const Body& b) {
  b.allowOnly(kActivityKeys);
  TemplateActivity a;
  a.taskId = b.requiredUuid("task_id");
  (void)b.string("name", 4 * kRecordNameMax);  // the activity's own name is stored
  a.phaseId = b.uuid("phase_id").value;
  a.billable = b.boolean("billable").value.value_or(true);
  a.hourlyRateMinor = b.integer("hourly_rate_minor", 0, kMoneyMax).value;
  a.budgetAmount = b.integer("budget_amount", 0, kMoneyMax).value;
  return a;
}

std::vector<TemplateActivity> readActivities(const Body& body) {
  std::vector<TemplateActivity> out;
  for (const auto& a : body.objectList("activities", kMaxTemplateActivities,
                                       "a template can have at most 1000 activity allocations"))
    out.push_back(readActivity(a));
  return out;
}

TemplateDefinition readDefinition(const Body& d) {
  d.allowOnly({"schema_version", "project", "phases", "activities", "require_project_manager"});
  (void)d.integer("schema_version", 1, 1);
  const auto p = d.object("project");
  if (!p) throw d.fail("project", " is required");
  p->allowOnly({"type", "bill_by", "hourly_rate_minor", "fee_minor", "budget_by", "budget_amount",
                "budget_is_monthly", "over_budget_pct", "notes"});
  TemplateDefinition def;
  auto& proj = def.project;
  proj.type = p->requiredEnum("type", kTypes);
  proj.billBy = p->requiredEnum("bill_by", kBillBy);
  proj.hourlyRateMinor = p->integer("hourly_rate_minor", 0, kMoneyMax).value;
  proj.feeMinor = p->integer("fee_minor", 0, kMoneyMax).value;
  proj.budgetBy = p->enumeration("budget_by", kBudgetBy).value.value_or("none");
  proj.budgetAmount = p->integer("budget_amount", 0, kMoneyMax).value;
  proj.budgetIsMonthly = p->boolean("budget_is_monthly").value.value_or(false);
  proj.overBudgetPct = p->number("over_budget_pct", 0, 100).value;
  if (auto notes = p->string("notes", kNotesMax); notes.value && !trimmed(*notes.value).empty())
    proj.notes = trimmed(*notes.value);

  // Phases keep the order of their sort_order (ticking order), else the list's.
  std::vector<std::pair<std::int64_t, TemplatePhase>> phases;
  const auto list = d.objectList("phases", kMaxPhasesPerProject, "a project can have at most 100 phases");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& ph = list[i];
    ph.allowOnly({"phase_id", "name", "sort_order"});
    TemplatePhase t;
    t.phaseId = ph.requiredUuid("phase_id");
    (void)ph.string("name", 4 * kRecordNameMax);  // the catalogue's name is stored
    const auto order = ph.integer("sort_order", 0, 1'000'000).value.value_or(static_cast<std::int64_t>(i));
    phases.push_back({order, std::move(t)});
  }
  std::stable_sort(phases.begin(), phases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [order, t] : phases) def.phases.push_back(std::move(t));
  def.activities = readActivities(d);
  def.requireProjectManager = d.boolean("require_project_manager").value.value_or(false);
  return def;
}

// Names the template's phases and activities from the catalogue, refusing
// unknown (404) and archived (400) ones, then normalises the definition and
// applies its rules. `at` is where the definition sits in the body
// ("definition." or "" when its lists are the body's own).
void resolveCatalog(Tx& tx, const Ctx& ctx, TemplateDefinition& def, const std::string& at) {
  const std::string phasesAt = at + "phases.", activitiesAt = at + "activities.";
  std::map<std::string, Phase> phases;
  for (auto& p : tx.work().catalogPhases(ctx.me().org.id, "all")) phases.emplace(p.id, std::move(p));
  for (std::size_t i = 0; i < def.phases.size(); ++i) {
    auto& ph = def.phases[i];
    const auto it = phases.find(ph.phaseId);
    if (it == phases.end()) throw notFound("Phase");
    if (it->second.archivedAt)
      throw invalidField(phasesAt + std::to_string(i) + ".phase_id", "Phase “" + it->second.name + "” is archived");
    ph.name = it->second.name;
  }
  std::map<std::string, Task> tasks;
  for (auto& t : tx.work().tasks(ctx.me().org.id, "all")) tasks.emplace(t.id, std::move(t));
  for (std::size_t i = 0; i < def.activities.size(); ++i) {
    auto& a = def.activities[i];
    const auto it = tasks.find(a.taskId);
    if (it == tasks.end()) throw notFound("Activity");
    if (it->second.archivedAt)
      throw invalidField(activitiesAt + std::to_string(i) + ".task_id",
                         "Activity “" + it->second.name + "” is archived");
    a.name = it->second.name;
  }
  normalise(def);
  if (const auto broken = firstBrokenRule(def)) throw invalidField(at + broken->path, broken->message);
}

json saveTemplate(Tx& tx, const ProjectTemplate& t) {
  tx.templates().insert(t);
  return templateJson(*tx.templates().find(t.orgId, t.id), true);
}

http::Response listTemplates(Ctx& ctx) {
  const auto status = statusQuery(ctx);
  json list = json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& t : tx.templates().visibleTo(ctx.me().org.id, ctx.me().user.id, status))
      list.push_back(templateJson(t, showsMoney(ctx, t)));
  });
  return jsonReply(200, list);
}

http::Response getTemplate(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project template");
  json reply;
  ctx.store.read([&](Tx& tx) {
    const auto t = visibleTemplate(tx, ctx, id);
    reply = templateJson(t, showsMoney(ctx, t));
  });
  return jsonReply(200, reply);
}

ProjectTemplate newTemplate(const Ctx& ctx, const Body& body) {
  ProjectTemplate t;
  t.id = newUuid();
  t.orgId = ctx.me().org.id;
  t.ownerId = ctx.me().user.id;
  t.name = requiredName(body, "name");
  t.description = description(body);
  t.visibility = visibility(ctx, body);
  t.createdAt = ctx.now;
  return t;
}

http::Response createTemplate(Ctx& ctx) {
  const Body body = ctx.body();
  body.allowOnly({"name", "description", "visibility", "definition"});
  ProjectTemplate t = newTemplate(ctx, body);
  const auto def = body.object("definition");
  if (!def) throw body.fail("definition", " is required");
  t.definition = readDefinition(*def);
  json reply;
  ctx.store.write([&](Tx& tx) {
    ProjectTemplate made = t;
    resolveCatalog(tx, ctx, made.definition, "definition.");
    reply = saveTemplate(tx, made);
  });
  return jsonReply(201, reply);
}

// Pricing, budget, the attached phases in order and the activity
// allocations; no client, dates, people or history. Archived phases and
// activities are left out, since a template cannot offer them.
http::Response templateFromProject(Ctx& ctx) {
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can save projects as templates");
  const auto& projectId = idParam(ctx, "projectId", "Project");
  const Body body = ctx.body();
  body.allowOnly({"name", "description", "visibility", "require_project_manager"});
  ProjectTemplate t = newTemplate(ctx, body);
  const auto requirePm = body.boolean("require_project_manager").value;
  json reply;
  ctx.store.write([&](Tx& tx) {
    ProjectTemplate made = t;
    const auto p = tx.work().project(ctx.me().org.id, projectId);
    if (!p) throw notFound("Project");
    auto& def = made.definition;
    def.project.type = p->type;
    def.project.billBy = p->billBy;
    def.project.hourlyRateMinor = p->hourlyRateMinor;
    def.project.feeMinor = p->feeMinor;
    def.project.budgetBy = p->budgetBy;
    def.project.budgetAmount = p->budgetAmount;
    def.project.budgetIsMonthly = p->budgetIsMonthly;
    def.project.overBudgetPct = p->overBudgetPct;  // notes stay with the project
    std::set<std::string> archivedPhases, phases;
    for (const auto& ph : tx.work().catalogPhases(made.orgId, "archived")) archivedPhases.insert(ph.id);
    for (const auto& ph : tx.work().projectPhases(made.orgId, p->id))
      if (!archivedPhases.count(ph.phaseId)) {
        def.phases.push_back({ph.phaseId, ph.name, 0});
        phases.insert(ph.phaseId);
      }
    std::set<std::string> activeTasks;
    for (const auto& task : tx.work().tasks(made.orgId, "active")) activeTasks.insert(task.id);
    for (const auto& a : tx.work().taskAssignments(made.orgId, p->id)) {
      if (!a.isActive || !activeTasks.count(a.taskId) || (a.phaseId && !phases.count(*a.phaseId))) continue;
      def.activities.push_back({a.taskId, "", a.phaseId, a.billable, a.hourlyRateMinor, a.budgetAmount});
    }
    // A project run with a project manager makes a template that asks for one.
    bool hasPm = false;
    for (const auto& u : tx.work().userAssignments(made.orgId, p->id)) hasPm = hasPm || (u.isActive && u.isProjectManager);
    def.requireProjectManager = requirePm.value_or(hasPm);
    resolveCatalog(tx, ctx, def, "");
    // Rows as the builder lists them: no phase first, then by phase order, by name.
    const auto position = [&](const OptString& phaseId) -> std::ptrdiff_t {
      if (!phaseId) return -1;
      const auto it = std::find_if(def.phases.begin(), def.phases.end(),
                                   [&](const TemplatePhase& ph) { return ph.phaseId == *phaseId; });
      return it - def.phases.begin();
    };
    std::stable_sort(def.activities.begin(), def.activities.end(),
                     [&](const TemplateActivity& a, const TemplateActivity& b) {
                       const auto pa = position(a.phaseId), pb = position(b.phaseId);
                       return pa != pb ? pa < pb : a.name < b.name;
                     });
    reply = saveTemplate(tx, made);
  });
  return jsonReply(201, reply);
}

// A revision: a new definition is a new version, so a project start based
// on the one before is refused rather than made from what the person did
// not see. Name, description and visibility leave the version alone.
http::Response reviseTemplate(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project template");
  const Body body = ctx.body();
  body.allowOnly({"name", "description", "visibility", "definition"});
  std::optional<TemplateDefinition> definition;
  if (const auto d = body.object("definition")) definition = readDefinition(*d);
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto t = visibleTemplate(tx, ctx, id);
    if (t.visibility == "shared" && !ctx.me().isManager())
      throw forbidden("Only admins and managers can change shared templates");
    if (t.archivedAt) throw conflict("TEMPLATE_ARCHIVED", "This template is archived.");
    if (body.has("name")) t.name = requiredName(body, "name");
    if (body.has("description")) t.description = description(body);
    if (body.has("visibility")) t.visibility = visibility(ctx, body);
    if (definition) {
      t.definition = *definition;
      resolveCatalog(tx, ctx, t.definition, "definition.");
      t.currentVersion += 1;
    }
    tx.templates().update(t);
    reply = templateJson(*tx.templates().find(t.orgId, t.id), true);
  });
  return jsonReply(200, reply);
}

http::Response archiveTemplate(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project template");
  ctx.store.write([&](Tx& tx) {
    const auto t = visibleTemplate(tx, ctx, id);
    if (t.visibility == "shared" && !ctx.me().isManager())
      throw forbidden("Only admins and managers can archive shared templates");
    if (t.archivedAt) return;  // archiving again keeps the first time
    tx.templates().setArchivedAt(t.orgId, t.id, ctx.now);
  });
  return noContent();
}

// The project manager named for the new project: an active member of the
// organisation, and required when the template asks for one.
OptString projectManager(Tx& tx, const Ctx& ctx, const ProjectTemplate& t, const OptString& id) {
  if (!id) {
    if (t.definition.requireProjectManager)
      throw invalidField("project_manager_id", "A project manager is required for this template");
    return std::nullopt;
  }
  const auto m = tx.people().membership(ctx.me().org.id, *id);
  if (!m || m->status != "active")
    throw invalidField("project_manager_id", "The project manager must be an active member of this organisation");
  return id;
}

// One transaction: the project under the projects rules, the template's
// phases in order, the activity allocations and the project manager, and
// the template's last use. The idempotency key is looked at first, so a
// retry gets the first answer even if the template changed since.
http::Response instantiateTemplate(Ctx& ctx) {
  requireManager(ctx, "projects");
  const auto& id = idParam(ctx, "id", "Project template");
  const Body body = ctx.body();
  body.allowOnly({"expected_version", "idempotency_key", "project", "activities", "project_manager_id"});
  const auto expectedVersion = body.requiredInt("expected_version", 1, kVersionMax);
  const auto projectBody = body.object("project");
  if (!projectBody) throw body.fail("project", " is required");
  const Project project = readNewProject(ctx, *projectBody);
  const bool activitiesGiven = body.has("activities") && !body.raw().at("activities").is_null();
  const auto activities = readActivities(body);
  const OptString pmId = body.uuid("project_manager_id").value;
  const OptString key = idempotencyKeyOf(ctx, body);

  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    reply = idempotent(tx, ctx, key, [&] {
      const auto t = visibleTemplate(tx, ctx, id);
      if (t.archivedAt) throw conflict("TEMPLATE_ARCHIVED", "This template is archived.");
      if (t.currentVersion != expectedVersion)
        throw conflict("TEMPLATE_VERSION_CHANGED",
                       "This template has changed since it was loaded. Reload it and try again.");
      const OptString pm = projectManager(tx, ctx, t, pmId);

      // The allocations as edited, checked against the catalogue and the
      // template's phases; their budgets follow the new project's kind.
      TemplateDefinition def = t.definition;
      def.project.budgetBy = project.budgetBy;
      if (activitiesGiven) def.activities = activities;
      std::map<std::string, Phase> catalog;
      for (auto& p : tx.work().catalogPhases(t.orgId, "all")) catalog.emplace(p.id, std::move(p));
      for (const auto& ph : def.phases) {
        const auto it = catalog.find(ph.phaseId);
        if (it == catalog.end() || it->second.archivedAt)
          throw conflict("PHASE_ARCHIVED", "Phase “" + ph.name + "” of this template is archived.");
      }
      resolveCatalog(tx, ctx, def, "");
      if (!def.phases.empty()) requireFeature(tx, ctx.me(), "project_phases");

      ManualProjectDraft draft;
      draft.clientId = project.clientId;
      for (const auto& ph : def.phases) {
        PhaseDraft d;
        d.phaseId = ph.phaseId;
        d.name = ph.name;
        d.inherits = true;
        draft.phases.push_back(std::move(d));
      }
      const auto saved = createProject(tx, ctx, project, draft);
      for (const auto& a : def.activities)
        tx.work().insertTaskAssignment({newUuid(), t.orgId, saved.id, a.phaseId, a.taskId, a.billable,
                                        a.hourlyRateMinor, a.budgetAmount, true});
      if (pm)
        tx.work().insertUserAssignment({newUuid(), t.orgId, saved.id, *pm, true, true, std::nullopt, std::nullopt,
                                        std::nullopt, true});
      tx.templates().markUsed(t.orgId, t.id, ctx.now);
      return jsonReply(201, projectJson(saved, true));
    });
  });
  return reply;
}

}  // namespace

void addTemplateRoutes(RouteTable& t) {
  t.add("GET", "/project-templates", Access::Signed, listTemplates);
  t.add("POST", "/project-templates", Access::Signed, createTemplate);
  t.add("GET", "/project-templates/:id", Access::Signed, getTemplate);
  t.add("PATCH", "/project-templates/:id", Access::Signed, reviseTemplate);
  t.add("DELETE", "/project-templates/:id", Access::Signed, archiveTemplate);
  t.add("POST", "/project-templates/from-project/:projectId", Access::Signed, templateFromProject);
  t.add("POST", "/project-templates/:id/instantiate", Access::Signed, instantiateTemplate);
}

}  // namespace velmora::api
