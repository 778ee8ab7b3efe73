// Project writes: details, archive and unarchive, and a project made
// together with its client and phases.
#include <algorithm>
#include <regex>

#include "api/context.h"
#include "api/entry_support.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/commercial.h"
#include "api/project_create.h"
#include "domain/manual_project.h"
#include "storage/commercial/scope_upkeep.h"
#include "storage/invoice_plans/plan_upkeep.h"
#include "storage/authorisation/pool_upkeep.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

// Handles project writes: editing a project's fields, archiving and unarchiving it, and making a
// project in one request with an optional new client and a list of phases. Body readers check and
// normalise input before any transaction opens. Each handler then re-reads the stored project or
// organisation inside ctx.store.write, checks role, features and rules, writes, and re-reads for
// its reply. readNewProject, idempotencyKeyOf and createProject are also declared for the template
// start. A pricing change fans out to commercial scopes, invoice plans and authorisation pools
// through the sync calls.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kCodeMax = 255;  // the same bound on create and update; never truncated
constexpr std::size_t kNotesMax = 10000;

const std::vector<std::string> kTypes = {"tm", "fixed", "non_billable"};
const std::vector<std::string> kBillBy = {"project", "tasks", "people", "none"};
const std::vector<std::string> kBudgetBy = {"project_hours", "project_fees", "task_hours", "task_fees",
                                            "person_hours", "none"};

// A malformed id answers 404, like an unknown project, before any store read.
const std::string& projectIdParam(const Ctx& ctx) {
  const std::string& id = ctx.param("id");
  if (!isUuid(id)) throw notFound("Project");
  return id;
}

OptString currencyCode(const Body& body, const std::string& key) {
  // The value is read with a cap of 3 and must then be exactly three capitals, so "usd" or "EU" is
  // refused. Absent or null gives no value.
  auto f = body.string(key, 3);
  if (!f.value) return std::nullopt;
  static const std::regex kCode("^[A-Z]{3}$");
  if (!std::regex_match(*f.value, kCode)) throw body.fail(key, " must be a three-letter currency code in capitals");
  return f.value;
}

std::string projectName(const Body& body) {
  // The value is read with a 1024 cap before trimming, so surrounding spaces don't count. It is
  // then limited to 255 code points, not bytes.
  auto f = body.string("name", 1024);
  if (!f.value) throw body.fail("name", " is required");
  std::string name = trimmed(*f.value);
  if (name.empty()) throw body.fail("name", " is required");
  if (codePointCount(name) > kNameMax) throw body.fail("name", " must be at most 255 characters");
  return name;
}

// Blank text is no value.
OptString optionalText(const Body& body, const std::string& key, std::size_t maxLen) {
  auto f = body.string(key, maxLen);
  if (!f.value) return std::nullopt;
  std::string t = trimmed(*f.value);
  // A value of only spaces therefore clears a code or notes instead of storing them.
  if (t.empty()) return std::nullopt;
  return t;
}

// With the "budgets" switch off a project keeps whatever budget it has, and
// no write may set or change one.
bool sameBudget(const Project& a, const Project& b) {
  return a.budgetBy == b.budgetBy && a.budgetAmount == b.budgetAmount && a.budgetIsMonthly == b.budgetIsMonthly &&
         a.overBudgetPct == b.overBudgetPct;
}

bool sameProjectPricing(const Project& a, const Project& b) {
  // Any difference in client, type, bill_by, rate, fee or currency override counts as a pricing
  // change for patchProject's sync step.
  return a.clientId == b.clientId && a.type == b.type && a.billBy == b.billBy &&
         a.hourlyRateMinor == b.hourlyRateMinor && a.feeMinor == b.feeMinor && a.currencyOverride == b.currencyOverride;
}

// Customers authorised fee limits in the project's currency: those amounts
// cannot be re-read in another one, so the currency stays while any limit
// is held. Called after the change is written, on the stored project, so
// the currency compared is the one the project now derives.
void refuseCurrencyChangeOverAuthorisedLimits(Tx& tx, const Project& before) {
  const auto after = tx.work().project(before.orgId, before.id);
  if (!after || after->effectiveCurrency == before.effectiveCurrency) return;
  // Pools at zero don't block. Example: a project going from EUR to USD with one pool holding 5000
  // minor units is refused, and the throw undoes the update already made in this transaction.
  for (const auto& pool : tx.authorisation().projectPools(before.orgId, before.id))
    if (pool.currentLimitMinor > 0)
      throw conflict("PROJECT_CURRENCY_LOCKED",
                     "The project's currency cannot change while customers have authorised fee limits in it");
}

void checkDates(const Project& p) {
  // Equal dates pass, and a project with only one date set is never refused.
  if (p.startsOn && p.endsOn && *p.endsOn < *p.startsOn)
    throw invalidField("ends_on", "ends_on must not be before starts_on");
}

// The project fields both the editor and the create body may carry.
void applyProjectFields(const Body& body, Project& p, bool creating) {
  // On create, name, type and bill_by are required. On update only keys present in the body change
  // anything, so a PATCH of just notes leaves the rest as stored.
  if (creating || body.has("name")) p.name = projectName(body);
  if (body.has("code")) p.code = optionalText(body, "code", kCodeMax);
  // A key sent as null is present but empty and is refused, so type and bill_by can never be
  // cleared.
  if (auto f = body.enumeration("type", kTypes); f.present) {
    if (!f.value) throw body.fail("type", " is required");
    p.type = *f.value;
  } else if (creating) {
    throw body.fail("type", " is required");
  }
  if (auto f = body.enumeration("bill_by", kBillBy); f.present) {
    if (!f.value) throw body.fail("bill_by", " is required");
    p.billBy = *f.value;
  } else if (creating) {
    throw body.fail("bill_by", " is required");
  }
  if (auto f = body.integer("hourly_rate_minor", 0, kMoneyMax); f.present) p.hourlyRateMinor = f.value;
  if (auto f = body.integer("fee_minor", 0, kMoneyMax); f.present) p.feeMinor = f.value;
  // Null budget_by means "none" and null budget_is_monthly means false. The other present keys
  // take their value as parsed.
  if (auto f = body.enumeration("budget_by", kBudgetBy); f.present) p.budgetBy = f.value.value_or("none");
  if (auto f = body.integer("budget_amount", 0, kMoneyMax); f.present) p.budgetAmount = f.value;
  if (auto f = body.boolean("budget_is_monthly"); f.present) p.budgetIsMonthly = f.value.value_or(false);
  if (auto f = body.number("over_budget_pct", 0, 100); f.present) p.overBudgetPct = f.value;
  if (auto f = body.date("starts_on"); f.present) p.startsOn = f.value;
  if (auto f = body.date("ends_on"); f.present) p.endsOn = f.value;
  if (body.has("notes")) p.notes = optionalText(body, "notes", kNotesMax);
  if (body.has("currency_override")) p.currencyOverride = currencyCode(body, "currency_override");
  // Activity and person budgets are set on each allocation: the project has no amount of its own.
  if (p.budgetBy != "project_hours" && p.budgetBy != "project_fees") p.budgetAmount.reset();
  // Runs on the merged project, so a PATCH of only ends_on is still checked against the stored
  // starts_on.
  checkDates(p);
}

const std::vector<std::string> kEditableFields = {
    "name", "code", "type", "bill_by", "hourly_rate_minor", "fee_minor", "starts_on", "ends_on", "notes",
    "currency_override", "budget_by", "budget_amount", "budget_is_monthly", "over_budget_pct"};
// What a project's own project manager may change.
const std::vector<std::string> kRateFields = {"hourly_rate_minor", "fee_minor"};

http::Response patchProject(Ctx& ctx) {
  const auto& id = projectIdParam(ctx);
  const Body body = ctx.body();
  body.allowOnly(kEditableFields);
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto p = tx.work().project(ctx.me().org.id, id);
    if (!p) throw notFound("Project");
    const auto sees = Visibility::of(tx, ctx.me());
    // A non-manager may still patch a project they manage, but every key in the raw body, even one
    // sent as null, must be a rate field. Anything else is 403 before a write.
    if (!ctx.me().isManager()) {
      if (!sees.manages(id)) throw forbidden("Only admins and managers can change projects");
      for (const auto& [key, value] : body.raw().items()) {
        (void)value;
        if (std::find(kRateFields.begin(), kRateFields.end(), key) == kRateFields.end())
          throw forbidden("Project managers can change only the project's hourly rate and fee");
      }
    }
    const Project before = *p;
    applyProjectFields(body, *p, false);
    // Compared after applying, so sending the stored budget values back passes even with the
    // budgets switch off.
    if (!sameBudget(before, *p)) requireFeature(tx, ctx.me(), "budgets");
    tx.projects().update(*p);
    // The update is already written here; a refusal throws inside the transaction and undoes it.
    refuseCurrencyChangeOverAuthorisedLimits(tx, before);
    // Only a change of the project's own pricing moves its root terms: a
    // rename must not put back pricing or a plan saved on the root since.
    if (!sameProjectPricing(before, *p)) {
      followProjectPricing(tx.commercial(), tx.work(), *p, ctx.now);
      syncProjectInvoicePlans(tx, *p, ctx.now);
      syncAuthorisationPools(tx, *p, ctx.now);
    }
    // Re-read after the sync steps, so the reply carries what the store holds now.
    auto saved = tx.work().project(ctx.me().org.id, id);
    saved->viewerIsPm = sees.manages(id);
    reply = projectJson(*saved, sees.projectMoney(id));
  });
  return jsonReply(200, reply);
}

http::Response setArchived(Ctx& ctx, bool archive) {
  const auto& id = projectIdParam(ctx);
  // The id is checked before the role, so a malformed id answers 404 even to someone who may not
  // archive.
  requireManager(ctx, "projects");
  ctx.store.write([&](Tx& tx) {
    const auto p = tx.work().project(ctx.me().org.id, id);
    if (!p) throw notFound("Project");
    // Archiving again keeps the first archive time.
    if (archive && p->archivedAt) return;
    // Unarchiving has no guard: it always writes a null archive time, even on an active project.
    tx.projects().setArchivedAt(ctx.me().org.id, id, archive ? OptInt(ctx.now) : std::nullopt);
  });
  return noContent();
}

http::Response archiveProject(Ctx& ctx) { return setArchived(ctx, true); }
http::Response unarchiveProject(Ctx& ctx) { return setArchived(ctx, false); }

const std::vector<std::string> kPhaseKeys = {"phase_id", "name", "pricing_model", "bill_by", "invoice_by",
                                             "effective_from", "hourly_rate_minor", "fixed_fee_minor", "budget"};
const std::vector<std::string> kBudgetKeys = {"measure", "amount", "currency", "warning_percent", "reset_period",
                                              "effective_from"};
const std::string kTooManyPhases = "a project can have at most 100 phases";

std::int64_t requiredInstant(const Body& body, const std::string& key) {
  auto f = body.string(key, 40);
  if (!f.value) throw body.fail(key, " is required");
  // A plain date counts as the start of that day: the day number times 86,400,000 ms, e.g. day 2
  // becomes 172,800,000. Any other text must parse as a full instant.
  if (auto day = parseDate(*f.value)) return *day * 86400000;
  const auto at = parseInstant(*f.value);
  if (!at) throw body.fail(key, " must be an ISO 8601 instant");
  return *at;
}

PhaseDraft readPhase(const Body& b) {
  // Each phase object has strict keys. phase_id is optional; pricing_model, bill_by, invoice_by
  // and effective_from are required, while the rate and fee may be left out.
  b.allowOnly(kPhaseKeys);
  PhaseDraft p;
  p.phaseId = b.uuid("phase_id").value;
  auto name = b.string("name", 1024);
  p.name = name.value ? trimmed(*name.value) : "";
  if (p.name.empty()) throw b.fail("name", " is required");
  if (codePointCount(p.name) > kNameMax) throw b.fail("name", " must be at most 255 characters");
  p.pricingModel = b.requiredEnum("pricing_model", {"time_and_materials", "fixed_fee"});
  p.billBy = b.requiredEnum("bill_by", {"project", "tasks", "people", "none"});
  p.invoiceBy = b.requiredEnum("invoice_by", {"actuals", "upfront", "completion"});
  p.effectiveFrom = requiredInstant(b, "effective_from");
  p.hourlyRateMinor = b.integer("hourly_rate_minor", 0, kMoneyMax).value;
  p.fixedFeeMinor = b.integer("fixed_fee_minor", 0, kMoneyMax).value;
  // A budget object, when sent, must carry every field except currency, which may be absent.
  if (const auto budget = b.object("budget")) {
    budget->allowOnly(kBudgetKeys);
    PhaseBudgetDraft d;
    d.measure = budget->requiredEnum("measure", {"effort_hours", "labour_cost", "chargeable_value"});
    d.amount = budget->requiredInt("amount", 0, kMoneyMax);
    d.currency = currencyCode(*budget, "currency");
    auto pct = budget->number("warning_percent", 0, 100);
    if (!pct.value) throw budget->fail("warning_percent", " is required");
    d.warningPercent = *pct.value;
    d.resetPeriod = budget->requiredEnum("reset_period", {"none", "monthly"});
    d.effectiveFrom = requiredInstant(*budget, "effective_from");
    p.budget = d;
  }
  return p;
}

// Copies only the pricing fields; createProject fills in id, scopeId and createdAt.
CommercialTerms phaseTerms(const PhaseDraft& d) {
  CommercialTerms t;
  t.pricingModel = d.pricingModel;
  t.billBy = d.billBy;
  t.invoiceBy = d.invoiceBy;
  t.hourlyRateMinor = d.hourlyRateMinor;
  t.fixedFeeMinor = d.fixedFeeMinor;
  t.effectiveFrom = d.effectiveFrom;
  return t;
}

http::Response createManualProject(Ctx& ctx) {
  requireManager(ctx, "projects");
  const Body body = ctx.body();
  body.allowOnly({"project", "client_name", "phases", "idempotency_key"});
  const auto projectBody = body.object("project");
  if (!projectBody) throw body.fail("project", " is required");
  const Project project = readNewProject(ctx, *projectBody);

  ManualProjectDraft draft;
  draft.clientId = project.clientId;
  // Unlike code or notes, a blank client_name is refused, not dropped; absent or null makes no
  // client.
  if (auto name = body.string("client_name", 1024); name.value) {
    const std::string t = trimmed(*name.value);
    if (t.empty()) throw body.fail("client_name", " must not be blank");
    if (codePointCount(t) > kNameMax) throw body.fail("client_name", " must be at most 255 characters");
    draft.clientName = t;
  }
  for (const auto& phase : body.objectList("phases", kMaxPhasesPerProject, kTooManyPhases))
    draft.phases.push_back(readPhase(phase));

  // The key and the feature checks are settled before the write opens, so a bad Idempotency-Key or
  // a switched-off feature is refused first.
  const OptString key = idempotencyKeyOf(ctx, body);
  if (draft.clientName) requireFeature(ctx, "clients");
  if (!draft.phases.empty()) requireFeature(ctx, "project_phases");

  http::Response reply;
  ctx.store.write([&](Tx& tx) {
    // The create and its 201 reply run through idempotent with the key, which may be absent; the
    // handler returns whatever idempotent gives back.
    reply = idempotent(tx, ctx, key, [&] {
      const auto saved = createProject(tx, ctx, project, draft);
      return jsonReply(201, projectJson(saved, true));
    });
  });
  return reply;
}

}  // namespace

Project readNewProject(const Ctx& ctx, const Body& projectBody) {
  projectBody.allowOnly({"client_id", "name", "code", "type", "bill_by", "hourly_rate_minor", "fee_minor",
                         "budget_by", "budget_amount", "budget_is_monthly", "over_budget_pct", "starts_on",
                         "ends_on", "notes", "currency_override"});
  Project project;
  project.id = newUuid();
  project.orgId = ctx.me().org.id;
  applyProjectFields(projectBody, project, true);
  // client_id is optional and read after the shared fields; createProject checks it against the
  // store.
  project.clientId = projectBody.uuid("client_id").value;
  return project;
}

OptString idempotencyKeyOf(const Ctx& ctx, const Body& body) {
  // A body key wins over the header. body.uuid checks its form, and a header that is set must be a
  // UUID, else 400.
  OptString key = body.uuid("idempotency_key").value;
  if (key) return key;
  const std::string header = ctx.req.header("idempotency-key");
  if (header.empty()) return std::nullopt;
  if (!isUuid(header)) throw badRequest("Idempotency-Key must be a UUID");
  return header;
}

Project createProject(Tx& tx, const Ctx& ctx, Project project, const ManualProjectDraft& draft) {
  // The organisation as stored now: a signed-in caller's copy may be a second old.
  const Org org = tx.orgs().org(ctx.me().org.id).value_or(ctx.me().org);
  std::string clientCurrency = org.defaultCurrency;
  // An unknown client is 404 and an archived one 409, both before anything is written.
  if (draft.clientId) {
    const auto client = tx.clients().find(org.id, *draft.clientId);
    if (!client) throw notFound("Client");
    if (!client->isActive()) throw conflict("CLIENT_ARCHIVED", "This client is archived; reactivate it to add projects");
    clientCurrency = client->currency;
  }
  // The currency falls back in order: the project's currency_override, then the chosen client's
  // currency, then the organisation default.
  const std::string currency = project.currencyOverride.value_or(clientCurrency);
  // firstBrokenRule checks the draft against that currency; its path and message become the field
  // error.
  if (const auto broken = firstBrokenRule(draft, currency)) throw invalidField(broken->path, broken->message);
  const bool phaseBudgets =
      std::any_of(draft.phases.begin(), draft.phases.end(), [](const auto& d) { return d.budget.has_value(); });
  // A project budget or any phase budget needs the budgets switch.
  if (project.budgetBy != "none" || phaseBudgets) requireFeature(tx, ctx.me(), "budgets");

  std::set<std::string> catalog;
  // Phases made here join the catalogue after its last one.
  std::int64_t nextCatalogOrder = 0;
  // Only active phases are collected, so a draft naming an archived or unknown phase gets 404.
  // nextCatalogOrder ends one past the highest order, e.g. orders 0, 1 and 4 give 5.
  for (auto& ph : tx.work().catalogPhases(org.id, "active")) {
    nextCatalogOrder = std::max(nextCatalogOrder, ph.sortOrder + 1);
    catalog.insert(std::move(ph.id));
  }
  for (const auto& d : draft.phases)
    if (d.phaseId && !catalog.count(*d.phaseId)) throw notFound("Phase");
  if (draft.clientName) {
    // A client made by name is in the organisation's own currency.
    Client c{newUuid(), org.id, *draft.clientName, org.defaultCurrency};
    tx.clients().insert(c);
    project.clientId = c.id;
  }
  tx.work().insertProject(project);
  std::vector<ProjectPhase> attached, inheriting;
  for (std::size_t i = 0; i < draft.phases.size(); ++i) {
    const auto& d = draft.phases[i];
    std::string phaseId;
    if (d.phaseId) {
      phaseId = *d.phaseId;
    } else {
      phaseId = newUuid();
      tx.work().insertPhase({phaseId, org.id, d.name, nextCatalogOrder++, std::nullopt});
    }
    // Phases attach in body order 0, 1, 2 and so on. New ones also join the catalogue, each taking
    // the next catalogue order.
    tx.work().attachPhase(project.id, phaseId, static_cast<std::int64_t>(i));
    attached.push_back({project.id, phaseId, d.name, static_cast<std::int64_t>(i)});
    // attached grows once per draft, so attached[i] below is the phase of draft i.
    if (d.inherits) inheriting.push_back(attached.back());
  }
  // The root's terms copy the project's pricing; phases that inherit them get
  // their scopes with it, the others are priced on their own.
  ensureProjectScopes(tx.commercial(), project, inheriting, ctx.now);
  for (std::size_t i = 0; i < draft.phases.size(); ++i) {
    const auto& d = draft.phases[i];
    if (d.inherits) continue;
    // A phase priced on its own gets its own scope, terms from phaseTerms with ids and time filled
    // in, and its budget when the draft has one.
    CommercialScope scope{newUuid(), org.id, project.id, attached[i].phaseId, d.name, "phase", false, ctx.now};
    tx.commercial().insertScope(scope);
    CommercialTerms terms = phaseTerms(d);
    terms.id = newUuid();
    terms.scopeId = scope.id;
    terms.createdAt = ctx.now;
    tx.commercial().insertTerms(terms);
    if (d.budget) {
      InternalBudget b;
      b.id = newUuid();
      b.orgId = org.id;
      b.scopeId = scope.id;
      b.measure = d.budget->measure;
      b.amount = d.budget->amount;
      b.currency = d.budget->currency;
      b.warningPercent = d.budget->warningPercent;
      b.resetPeriod = d.budget->resetPeriod;
      b.effectiveFrom = d.budget->effectiveFrom;
      b.createdAt = ctx.now;
      tx.commercial().saveBudget(b);
    }
  }
  // Plans and pools sync last, once the project, its phases and all scopes exist.
  syncProjectInvoicePlans(tx, project, ctx.now);
  syncAuthorisationPools(tx, project, ctx.now);
  // Re-read so the answer carries what the store fills in.
  return *tx.work().project(org.id, project.id);
}

void addProjectRoutes(RouteTable& t) {
  // Every route is only Signed; each handler checks role and features itself.
  t.add("PATCH", "/projects/:id", Access::Signed, patchProject);
  t.add("DELETE", "/projects/:id", Access::Signed, archiveProject);
  t.add("POST", "/projects/:id/unarchive", Access::Signed, unarchiveProject);
  t.add("POST", "/projects/manual", Access::Signed, createManualProject);
}

}  // namespace velmora::api
