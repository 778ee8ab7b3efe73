// Phase writes: the organisation's catalogue (create, rename, archive,
// order) and each project's phases (create, attach, detach, order). Only
// admins and managers change them. Every check runs before the first write,
// so a refused call leaves nothing behind.
#include <algorithm>
#include <set>

#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "domain/manual_project.h"
#include "storage/commercial/scope_upkeep.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::size_t kMaxCatalogPhases = 1000;

std::string phaseName(const Body& body) {
  auto f = body.string("name", 1024);
  const std::string name = f.value ? trimmed(*f.value) : "";
  if (name.empty()) throw body.fail("name", " is required");
  if (codePointCount(name) > kNameMax) throw body.fail("name", " must be at most 255 characters");
  return name;
}

Phase requirePhase(Tx& tx, const Ctx& ctx, const std::string& id) {
  auto p = tx.work().phase(ctx.me().org.id, id);
  if (!p) throw notFound("Phase");
  return *p;
}

Project requireProject(Tx& tx, const Ctx& ctx, const std::string& id) {
  auto p = tx.work().project(ctx.me().org.id, id);
  if (!p) throw notFound("Project");
  return *p;
}

// The project's phases in their order.
std::vector<ProjectPhase> phasesOf(Tx& tx, const Project& p) { return tx.work().projectPhases(p.orgId, p.id); }

void refuseNameOnProject(const std::vector<ProjectPhase>& phases, const std::string& name,
                         const std::string& except = "") {
  const std::string folded = foldName(name);
  for (const auto& ph : phases)
    if (ph.phaseId != except && foldName(ph.name) == folded)
      throw conflict("PHASE_NAME_TAKEN", "This project already has a phase named \"" + ph.name + "\"");
}

std::int64_t nextOrder(const std::vector<std::int64_t>& orders) {
  std::int64_t next = 0;
  for (auto o : orders) next = std::max(next, o + 1);
  return next;
}

std::int64_t nextCatalogOrder(Tx& tx, const std::string& orgId) {
  std::vector<std::int64_t> orders;
  for (const auto& p : tx.work().catalogPhases(orgId, "active")) orders.push_back(p.sortOrder);
  return nextOrder(orders);
}

// Every new phase joins the catalogue, after its active phases, whichever
// route makes it: the catalogue's own create or a project's. Archived phases
// count towards the limit, since they can be restored.
Phase addToCatalog(Tx& tx, const std::string& orgId, const std::string& name) {
  if (tx.work().catalogPhases(orgId, "all").size() >= kMaxCatalogPhases)
    throw conflict("TOO_MANY_PHASES", "An organisation can have at most 1000 phases");
  const Phase p{newUuid(), orgId, name, nextCatalogOrder(tx, orgId), std::nullopt};
  tx.work().insertPhase(p);
  return p;
}

// A refused reorder answers with the order the caller should have seen, so
// the page can show it without a second read.
http::Response staleOrder(const std::vector<std::string>& currentIds, const json& phases) {
  json body = {{"error", "The phase order has changed; reload and try again."},
               {"message", "The phase order has changed; reload and try again."},
               {"code", "STALE_ORDER"},
               {"currentIds", currentIds},
               {"phases", phases}};
  return jsonReply(409, body);
}

bool isPermutation(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b && std::adjacent_find(a.begin(), a.end()) == a.end();
}

// Catalogue.

json catalogJson(Tx& tx, const std::string& orgId) {
  json list = json::array();
  for (const auto& p : tx.work().catalogPhases(orgId, "active")) list.push_back(phaseJson(p));
  return list;
}

http::Response createPhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const Body body = ctx.body();
  body.allowOnly({"name"});
  const std::string name = phaseName(body);
  json reply;
  ctx.store.write([&](Tx& tx) {
    reply = phaseJson(addToCatalog(tx, ctx.me().org.id, name));
  });
  return jsonReply(201, reply);
}

http::Response renamePhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& id = idParam(ctx, "id", "Phase");
  const Body body = ctx.body();
  body.allowOnly({"name"});
  const std::string name = phaseName(body);
  json reply;
  ctx.store.write([&](Tx& tx) {
    const std::string& orgId = ctx.me().org.id;
    requirePhase(tx, ctx, id);
    // The new name must not clash on any project the phase is attached to.
    std::map<std::string, std::vector<ProjectPhase>> byProject;
    for (auto& ph : tx.work().projectPhases(orgId, std::nullopt)) byProject[ph.projectId].push_back(std::move(ph));
    for (const auto& [projectId, phases] : byProject) {
      (void)projectId;
      const bool attached =
          std::any_of(phases.begin(), phases.end(), [&](const ProjectPhase& ph) { return ph.phaseId == id; });
      if (attached) refuseNameOnProject(phases, name, id);
    }
    tx.work().renamePhase(orgId, id, name);
    tx.commercial().renamePhaseScopes(orgId, id, name);
    reply = phaseJson(*tx.work().phase(orgId, id));
  });
  return jsonReply(200, reply);
}

// Archiving keeps the phase on the projects that have it and their time;
// it only stops the phase being added anywhere else.
http::Response archivePhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& id = idParam(ctx, "id", "Phase");
  ctx.store.write([&](Tx& tx) {
    const auto p = requirePhase(tx, ctx, id);
    if (p.archivedAt) return;  // archiving again keeps the first archive time
    tx.work().setPhaseArchivedAt(p.orgId, id, ctx.now);
  });
  return noContent();
}

// A restored phase goes to the end of the active order.
http::Response unarchivePhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& id = idParam(ctx, "id", "Phase");
  ctx.store.write([&](Tx& tx) {
    const auto p = requirePhase(tx, ctx, id);
    if (!p.archivedAt) return;
    tx.work().setPhaseSortOrder(p.orgId, id, nextCatalogOrder(tx, p.orgId));
    tx.work().setPhaseArchivedAt(p.orgId, id, std::nullopt);
  });
  return noContent();
}

// `ids` must name exactly the active phases: one missing, archived or
// unknown means the caller's list is out of date.
http::Response reorderCatalog(Ctx& ctx) {
  requireManager(ctx, "phases");
  const Body body = ctx.body();
  body.allowOnly({"ids"});
  const auto ids = body.uuidList("ids", kMaxCatalogPhases);
  json reply;
  std::optional<http::Response> refused;
  ctx.store.write([&](Tx& tx) {
    refused.reset();  // the unit of work may run again after a conflict
    const std::string& orgId = ctx.me().org.id;
    std::vector<std::string> current;
    for (const auto& p : tx.work().catalogPhases(orgId, "active")) current.push_back(p.id);
    if (!isPermutation(ids, current)) {
      refused = staleOrder(current, catalogJson(tx, orgId));
      return;  // nothing written
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
      tx.work().setPhaseSortOrder(orgId, ids[i], static_cast<std::int64_t>(i));
    reply = catalogJson(tx, orgId);
  });
  if (refused) return *refused;
  return jsonReply(200, reply);
}

// Project phases.

json projectPhasesJson(const std::vector<ProjectPhase>& phases) {
  json list = json::array();
  for (const auto& p : phases) list.push_back(projectPhaseJson(p));
  return list;
}

std::vector<std::string> idsOf(const std::vector<ProjectPhase>& phases) {
  std::vector<std::string> ids;
  for (const auto& p : phases) ids.push_back(p.phaseId);
  return ids;
}

// Adds the phase after the project's last one and, on a client project,
// gives it a scope priced as the project until it is priced on its own.
ProjectPhase attachAtEnd(Tx& tx, const Ctx& ctx, const Project& project, const std::vector<ProjectPhase>& phases,
                         const Phase& phase) {
  if (phases.size() >= kMaxPhasesPerProject)
    throw conflict("TOO_MANY_PHASES", "A project can have at most 100 phases");
  std::vector<std::int64_t> orders;
  for (const auto& p : phases) orders.push_back(p.sortOrder);
  const ProjectPhase attached{project.id, phase.id, phase.name, nextOrder(orders)};
  tx.work().attachPhase(project.id, phase.id, attached.sortOrder);
  ensureProjectScopes(tx.commercial(), project, {attached}, ctx.now);
  return attached;
}

// `sort_order` is accepted for the page's sake, but a new phase always goes
// last: a stale count must not slot it between others.
http::Response createProjectPhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& projectId = idParam(ctx, "id", "Project");
  const Body body = ctx.body();
  body.allowOnly({"name", "sort_order"});
  const std::string name = phaseName(body);
  (void)body.integer("sort_order", 0, 1'000'000);  // checked, then ignored
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto project = requireProject(tx, ctx, projectId);
    const auto phases = phasesOf(tx, project);
    refuseNameOnProject(phases, name);
    const Phase phase = addToCatalog(tx, project.orgId, name);
    reply = projectPhaseJson(attachAtEnd(tx, ctx, project, phases, phase));
  });
  return jsonReply(201, reply);
}

http::Response attachCatalogPhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& projectId = idParam(ctx, "id", "Project");
  const auto& phaseId = idParam(ctx, "phaseId", "Phase");
  ctx.store.write([&](Tx& tx) {
    const auto project = requireProject(tx, ctx, projectId);
    const auto phase = requirePhase(tx, ctx, phaseId);
    if (phase.archivedAt)
      throw conflict("PHASE_ARCHIVED", "Phase \"" + phase.name + "\" is archived; unarchive it before adding it");
    const auto phases = phasesOf(tx, project);
    if (tx.work().phaseOnProject(project.id, phase.id))
      throw conflict("PHASE_ALREADY_ATTACHED", "Phase \"" + phase.name + "\" is already on this project");
    refuseNameOnProject(phases, phase.name);
    attachAtEnd(tx, ctx, project, phases, phase);
  });
  return noContent();
}

// Time logged to the phase keeps it, as does its commercial scope, so that
// time stays priced as it was.
http::Response detachPhase(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& projectId = idParam(ctx, "id", "Project");
  const auto& phaseId = idParam(ctx, "phaseId", "Phase");
  ctx.store.write([&](Tx& tx) {
    const auto project = requireProject(tx, ctx, projectId);
    if (!tx.work().phaseOnProject(project.id, phaseId)) throw notFound("Phase");
    tx.work().detachPhase(project.id, phaseId);
  });
  return noContent();
}

// All or nothing: `expected_ids` must be the order as stored and `ids` a
// permutation of it, else the caller moved a stale list.
http::Response reorderProjectPhases(Ctx& ctx) {
  requireManager(ctx, "phases");
  const auto& projectId = idParam(ctx, "id", "Project");
  const Body body = ctx.body();
  body.allowOnly({"expected_ids", "ids"});
  const auto expected = body.uuidList("expected_ids", kMaxPhasesPerProject);
  const auto ids = body.uuidList("ids", kMaxPhasesPerProject);
  json reply;
  std::optional<http::Response> refused;
  ctx.store.write([&](Tx& tx) {
    refused.reset();  // the unit of work may run again after a conflict
    const auto project = requireProject(tx, ctx, projectId);
    const auto phases = phasesOf(tx, project);
    const auto current = idsOf(phases);
    if (expected != current || !isPermutation(ids, current)) {
      refused = staleOrder(current, projectPhasesJson(phases));
      return;  // nothing written
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
      tx.work().setProjectPhaseSortOrder(project.id, ids[i], static_cast<std::int64_t>(i));
    reply = projectPhasesJson(phasesOf(tx, project));
  });
  if (refused) return *refused;
  return jsonReply(200, reply);
}

}  // namespace

void addPhaseRoutes(RouteTable& t) {
  t.add("POST", "/phases", Access::Signed, createPhase);
  t.add("POST", "/phases/reorder", Access::Signed, reorderCatalog);
  t.add("PATCH", "/phases/:id", Access::Signed, renamePhase);
  t.add("DELETE", "/phases/:id", Access::Signed, archivePhase);
  t.add("POST", "/phases/:id/unarchive", Access::Signed, unarchivePhase);
  t.add("POST", "/projects/:id/phases", Access::Signed, createProjectPhase);
  t.add("POST", "/projects/:id/phases/reorder", Access::Signed, reorderProjectPhases);
  t.add("POST", "/projects/:id/phases/:phaseId", Access::Signed, attachCatalogPhase);
  t.add("DELETE", "/projects/:id/phases/:phaseId", Access::Signed, detachPhase);
}

}  // namespace velmora::api
