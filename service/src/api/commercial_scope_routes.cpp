// A project's commercial scopes, new versions of their terms (admins and
// managers), and the internal budgets the phase budgets card saves. Budgets
// are delivery targets for admins, managers and the project's own project
// managers.
#include "api/commercial_report.h"
#include "api/context.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "storage/invoice_plans/plan_upkeep.h"
#include "storage/authorisation/pool_upkeep.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// A malformed id and an id not found in the caller's organisation both give the same Project
// not-found reply. Money visibility is decided for this project through the caller's Visibility.
http::Response projectScopes(Ctx& ctx) {
  const std::string& id = ctx.param("id");
  if (!isUuid(id)) throw notFound("Project");
  json reply;
  ctx.store.read([&](Tx& tx) {
    const auto p = tx.work().project(ctx.me().org.id, id);
    if (!p) throw notFound("Project");
    const bool showMoney = Visibility::of(tx, ctx.me()).projectMoney(id);
    reply = scopesJson(loadCommercialView(tx, *p, ctx.me().org.timezone), showMoney);
  });
  return jsonReply(200, reply);
}

// amount is written as stored here, with no masking; only this module's save path uses it.
json budgetJson(const InternalBudget& b) {
  return {{"id", b.id},
          {"scopeId", b.scopeId},
          {"measure", b.measure},
          {"amount", b.amount},
          {"currency", optional(b.currency)},
          {"warningPercent", b.warningPercent},
          {"resetPeriod", b.resetPeriod},
          {"effectiveFrom", formatInstant(b.effectiveFrom)}};
}

// Each call inserts a new budget row with a fresh id. Body checks run before the write: unknown
// keys are refused, measure and resetPeriod must be listed values, amount must be 0 to kMoneyMax,
// and effectiveFrom defaults to now.
http::Response saveInternalBudget(Ctx& ctx) {
  const std::string& clientId = ctx.param("clientId");
  if (!isUuid(clientId)) throw notFound("Client");
  const Body body = ctx.body();
  body.allowOnly({"scopeId", "measure", "amount", "currency", "warningPercent", "resetPeriod", "effectiveFrom"});
  InternalBudget b;
  b.id = newUuid();
  b.orgId = ctx.me().org.id;
  b.scopeId = body.requiredUuid("scopeId");
  b.measure = body.requiredEnum("measure", {"effort_hours", "labour_cost", "chargeable_value"});
  b.amount = body.requiredInt("amount", 0, kMoneyMax);
  b.currency = body.string("currency", 16).value;
  const auto pct = body.number("warningPercent", 0, 100);
  // A missing warningPercent and a null one both leave no value, so both are refused as missing.
  if (!pct.value) throw body.fail("warningPercent", " is required");
  b.warningPercent = *pct.value;
  b.resetPeriod = body.requiredEnum("resetPeriod", {"none", "monthly"});
  b.effectiveFrom = ctx.now;
  if (auto f = body.string("effectiveFrom", 40); f.value) {
    const auto at = parseInstant(*f.value);
    if (!at) throw body.fail("effectiveFrom", " must be an ISO 8601 instant");
    b.effectiveFrom = *at;
  }
  b.createdAt = ctx.now;
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto scope = tx.commercial().scope(b.orgId, b.scopeId);
    if (!scope) throw notFound("Commercial scope");
    const auto project = tx.work().project(b.orgId, scope->projectId);
    // A scope that belongs to another client's project reads as not found rather than forbidden,
    // so the client id in the path must match the scope's project.
    if (!project || project->clientId != clientId) throw notFound("Commercial scope");
    // The role check runs only after the scope and project are found, so an unknown scope gives
    // 404 before any 403 is possible.
    if (!ctx.me().isManager() && !Visibility::of(tx, ctx.me()).manages(project->id))
      throw forbidden("Only admins, managers and the project's project managers can set internal budgets");
    if (b.measure == "effort_hours") {
      if (b.currency) throw invalidField("currency", "currency must be null for effort-hours budgets");
    } else {
      // A project with no effective currency gives an empty string here, so any non-empty currency
      // sent for a money budget is refused.
      const std::string currency = project->effectiveCurrency.value_or("");
      if (!b.currency) throw invalidField("currency", "currency is required for money budgets");
      if (*b.currency != currency)
        throw invalidField("currency", "currency must be the project's currency (" + currency + ")");
    }
    tx.commercial().saveBudget(b);
    reply = budgetJson(b);
  });
  return jsonReply(201, reply);
}


// Each save is a new version from `effectiveFrom` on; older versions keep
// pricing the time before it. Versions of a scope start strictly one after
// another, so two saves racing from the same page never share an instant:
// the second is refused (or, when both read the same newest version, loses
// on the version's uniqueness).
http::Response saveCommercialTerms(Ctx& ctx) {
  const std::string& clientId = ctx.param("clientId");
  if (!isUuid(clientId)) throw notFound("Client");
  // Only admins and managers may save terms, and this is checked before the body is read; project
  // managers, who may save budgets, cannot save terms.
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can change commercial terms");
  const Body body = ctx.body();
  body.allowOnly({"scopeId", "effectiveFrom", "pricingModel", "billBy", "invoiceBy", "currency", "fixedFeeMinor",
                  "hourlyRateMinor", "setupState"});
  CommercialTerms t;
  t.id = newUuid();
  t.scopeId = body.requiredUuid("scopeId");
  const auto at = parseInstant(body.requiredString("effectiveFrom", 40));
  if (!at) throw body.fail("effectiveFrom", " must be an ISO 8601 instant");
  t.effectiveFrom = *at;
  t.pricingModel = body.requiredEnum("pricingModel", {"inherit", "fixed_fee", "time_and_materials", "non_billable"});
  t.billBy = body.requiredEnum("billBy", {"inherit", "project", "tasks", "people", "none"});
  t.invoiceBy = body.requiredEnum("invoiceBy", {"inherit", "actuals", "upfront", "completion", "milestones", "none"});
  // A sent currency with a value is refused; the currency is filled in below from the previous
  // version or from the project.
  if (body.string("currency", 16).value)
    throw body.fail("currency", " must be null: the scope's currency applies");
  t.fixedFeeMinor = body.integer("fixedFeeMinor", 0, kMoneyMax).value;
  t.hourlyRateMinor = body.integer("hourlyRateMinor", 0, kMoneyMax).value;
  // The state follows from the terms; "active" is all a caller may ask for.
  (void)body.enumeration("setupState", {"active"});
  t.createdAt = ctx.now;
  json reply;
  ctx.store.write([&](Tx& tx) {
    const std::string& orgId = ctx.me().org.id;
    const auto scope = tx.commercial().scope(orgId, t.scopeId);
    if (!scope) throw notFound("Commercial scope");
    const auto project = tx.work().project(orgId, scope->projectId);
    if (!project || project->clientId != clientId) throw notFound("Commercial scope");
    // termsShapeFault is told whether the scope is the project root (no phaseId). Its field and
    // message become the invalid-field reply.
    if (const auto fault = termsShapeFault(t, !scope->phaseId)) throw invalidField(fault->field, fault->message);
    auto view = loadCommercialView(tx, *project, ctx.me().org.timezone);
    // ownLatestTerms gives the scope's own newest version, never inherited ones, so a phase's
    // first own version is numbered 1 even while the root already has several.
    const auto* current = view.book.ownLatestTerms(*scope);
    if (const auto fault = termsStartFault(t.effectiveFrom, current, ctx.now))
      throw conflict("EFFECTIVE_FROM_REFUSED", *fault);
    // Example: with own versions 1 and 2 present this save becomes 3, and a scope with no own
    // version starts at 1.
    t.version = current ? current->version + 1 : 1;
    // The scope keeps its currency: the previous version's, else the project's own setting for the root.
    t.currency = current ? current->currency : (scope->phaseId ? std::nullopt : project->currencyOverride);
    tx.commercial().insertTerms(t);
    // The invoice plan and authorisation pools are brought in line after the insert, inside the
    // same write.
    syncInvoicePlan(tx, *scope, &t, ctx.now);
    syncAuthorisationPools(tx, *project, ctx.now);
    // The view is loaded again after the insert so the reply shows the new version. Money is
    // always included, since only managers get this far, and only this scope's row is returned.
    const auto scopes = scopesJson(loadCommercialView(tx, *project, ctx.me().org.timezone), true);
    for (const auto& s : scopes)
      if (s["id"] == scope->id) reply = s;
  });
  return jsonReply(201, reply);
}

}  // namespace

// All three routes require a signed-in caller; the role and scope checks happen inside the
// handlers.
void addCommercialScopeRoutes(RouteTable& t) {
  t.add("POST", "/clients/:clientId/commercial-terms", Access::Signed, saveCommercialTerms);
  t.add("GET", "/projects/:id/commercial-scopes", Access::Signed, projectScopes);
  t.add("POST", "/clients/:clientId/internal-budgets", Access::Signed, saveInternalBudget);
}

}  // namespace velmora::api
