// Invoice plans of fixed fees: the project's plans, replacing a scope's plan
// and marking a planned part invoiceable. Writers are admins, managers and
// the project's own project managers; amounts go only to those who may see
// the project's money. A scope or component of another client is not found.
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/invoice_plans.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

constexpr std::size_t kMaxMilestones = 100;
constexpr std::size_t kLabelMax = 255;

// The scope's own newest terms; null when it has none.
std::optional<CommercialTerms> ownNewestTerms(Tx& tx, const CommercialScope& scope) {
  std::optional<CommercialTerms> newest;
  for (auto& t : tx.commercial().terms(scope.orgId, scope.projectId))
    if (t.scopeId == scope.id && (!newest || t.version > newest->version)) newest = std::move(t);
  return newest;
}

json componentJson(const InvoiceComponent& c, bool showMoney) {
  return {{"id", c.id},
          {"scopeId", c.scopeId},
          {"componentKind", c.componentKind},
          {"position", c.position},
          {"label", c.label},
          {"amountMinor", showMoney ? json(c.amountMinor) : json(nullptr)},
          {"dueOn", optional(c.dueOn)},
          {"eligibilityState", c.eligibilityState}};
}

json planJson(const CommercialScope& scope, const CommercialTerms& terms, const Project& project,
              const std::vector<InvoiceComponent>& components, bool showMoney) {
  json list = json::array();
  for (const auto& c : components) list.push_back(componentJson(c, showMoney));
  return {{"scopeId", scope.id},
          {"scopeName", scope.name},
          {"scopeKind", scope.scopeKind},
          {"fixedFeeMinor", showMoney ? optional(terms.fixedFeeMinor) : json(nullptr)},
          {"currency", optional(terms.currency ? terms.currency : project.effectiveCurrency)},
          {"invoiceBy", terms.invoiceBy},
          {"termsVersion", terms.version},
          {"locked", isLocked(components)},
          {"components", list}};
}

// The scope of a client's project, as a writer of its plan may reach it.
struct Owned {
  CommercialScope scope;
  Project project;
};

// `what` names the thing the caller asked for when it is not found.
Owned requireWritableScope(Tx& tx, const Ctx& ctx, const std::string& clientId, const std::string& scopeId,
                           const std::string& what) {
  const auto scope = tx.commercial().scope(ctx.me().org.id, scopeId);
  if (!scope) throw notFound(what);
  const auto project = tx.work().project(scope->orgId, scope->projectId);
  if (!project || project->clientId != clientId) throw notFound(what);
  if (!ctx.me().isManager() && !Visibility::of(tx, ctx.me()).manages(project->id))
    throw forbidden("Only admins, managers and the project's project managers can change invoice plans");
  return {*scope, *project};
}

http::Response projectPlans(Ctx& ctx) {
  const auto& id = idParam(ctx, "id", "Project");
  json reply = json::array();
  ctx.store.read([&](Tx& tx) {
    reply = json::array();
    const auto project = tx.work().project(ctx.me().org.id, id);
    if (!project) throw notFound("Project");
    const bool showMoney = Visibility::of(tx, ctx.me()).projectMoney(id);
    std::map<std::string, CommercialTerms> newest;
    for (auto& t : tx.commercial().terms(project->orgId, project->id)) newest[t.scopeId] = t;  // oldest first
    std::map<std::string, std::vector<InvoiceComponent>> byScope;
    for (auto& c : tx.invoicePlans().projectComponents(project->orgId, project->id))
      byScope[c.scopeId].push_back(std::move(c));
    for (const auto& scope : tx.commercial().scopes(project->orgId, project->id)) {
      const auto it = newest.find(scope.id);
      if (it == newest.end() || !ownsFixedFee(&it->second)) continue;
      reply.push_back(planJson(scope, it->second, *project, byScope[scope.id], showMoney));
    }
  });
  return jsonReply(200, reply);
}

std::vector<MilestoneDraft> milestoneDrafts(const Body& body) {
  std::vector<MilestoneDraft> out;
  for (const auto& item : body.objectList("milestones", kMaxMilestones, "at most 100 milestones")) {
    item.allowOnly({"label", "amountMinor", "dueOn"});
    MilestoneDraft m;
    const auto label = item.string("label", 4 * kLabelMax).value;
    m.label = label ? trimmed(*label) : "";
    if (codePointCount(m.label) > kLabelMax) throw item.fail("label", " must be at most 255 characters");
    m.amountMinor = item.integer("amountMinor", -kMoneyMax, kMoneyMax).value;
    m.dueOn = item.date("dueOn").value;
    out.push_back(std::move(m));
  }
  return out;
}

// Replaces an unlocked plan planned against the terms the caller saw. A
// milestone kept as it was keeps its state; changing how the fee is
// invoiced is a change of terms, so it adds a version of them.
http::Response savePlan(Ctx& ctx) {
  const auto& clientId = idParam(ctx, "clientId", "Client");
  const auto& scopeId = idParam(ctx, "scopeId", "Commercial scope");
  const Body body = ctx.body();
  body.allowOnly({"expectedTermsVersion", "invoiceBy", "milestones"});
  const auto expectedVersion = body.requiredInt("expectedTermsVersion", 0, 1'000'000'000);
  const auto invoiceBy = body.requiredEnum("invoiceBy", {"upfront", "completion", "milestones"});
  const auto milestones = milestoneDrafts(body);
  if (invoiceBy != "milestones" && !milestones.empty())
    throw invalidField("milestones", "milestones must be empty unless invoicing by milestones");
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto [scope, project] = requireWritableScope(tx, ctx, clientId, scopeId, "Commercial scope");
    auto terms = ownNewestTerms(tx, scope);
    if (!terms || !ownsFixedFee(&*terms))
      throw conflict("NO_FIXED_FEE", "This scope has no fixed fee to plan; price it as a fixed fee first");
    if (terms->version != expectedVersion)
      throw conflict("STALE_TERMS", "The terms of this scope have changed; reload and try again.");
    const auto current = tx.invoicePlans().scopeComponents(scope.id);
    if (isLocked(current)) throw conflict("PLAN_LOCKED", "This plan has invoiced milestones.");
    if (invoiceBy == "milestones")
      if (const auto fault = milestonesFault(milestones, *terms->fixedFeeMinor)) throw invalidField("milestones", *fault);
    if (invoiceBy != terms->invoiceBy) {
      CommercialTerms next = *terms;
      next.id = newUuid();
      next.version = terms->version + 1;
      next.effectiveFrom = std::max(ctx.now, terms->effectiveFrom + 1);
      next.invoiceBy = invoiceBy;
      next.createdAt = ctx.now;
      tx.commercial().insertTerms(next);
      terms = next;
    }
    auto components = replanComponents(current, *terms, invoiceBy, milestones);
    for (auto& c : components)
      if (c.id.empty()) {
        c.id = newUuid();
        c.orgId = scope.orgId;
        c.scopeId = scope.id;
        c.createdAt = ctx.now;
        // Upfront and completion parts start as a new plan's would.
        c.eligibilityState = c.componentKind == "upfront" ? "eligible" : "pending";
      }
    tx.invoicePlans().replaceComponents(scope.id, components);
    reply = planJson(scope, *terms, project, tx.invoicePlans().scopeComponents(scope.id), true);
  });
  return jsonReply(200, reply);
}

// Planned parts become ready to invoice when achieved; marking one that is
// already ready changes nothing, and an invoiced one cannot go back.
http::Response markComponent(Ctx& ctx) {
  const auto& clientId = idParam(ctx, "clientId", "Client");
  const auto& componentId = idParam(ctx, "componentId", "Invoice component");
  const Body body = ctx.body();
  body.allowOnly({"eligibilityState"});
  const auto state = body.requiredEnum("eligibilityState", {"eligible"});
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto component = tx.invoicePlans().component(ctx.me().org.id, componentId);
    if (!component) throw notFound("Invoice component");
    requireWritableScope(tx, ctx, clientId, component->scopeId, "Invoice component");
    if (component->eligibilityState == "invoiced")
      throw conflict("COMPONENT_INVOICED", "This part of the fee has already been invoiced");
    if (component->eligibilityState != state) {
      tx.invoicePlans().setEligibility(component->id, state);
      component->eligibilityState = state;
    }
    reply = componentJson(*component, true);
  });
  return jsonReply(200, reply);
}

}  // namespace

void addInvoicePlanRoutes(RouteTable& t) {
  t.add("GET", "/projects/:id/invoice-plans", Access::Signed, projectPlans);
  t.add("PUT", "/clients/:clientId/commercial-scopes/:scopeId/invoice-plan", Access::Signed, savePlan);
  t.add("PATCH", "/clients/:clientId/commercial-invoice-components/:componentId", Access::Signed, markComponent);
}

}  // namespace velmora::api
