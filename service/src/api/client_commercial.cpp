/*
 * Builds clients' commercial figures from one pass over the organisation's commercial records.
 * readTally reads scopes, terms, budgets and invoice components for the whole organisation and
 * files each under a project through its scope id. It adds each listed client's projects to a
 * CommercialTally, then streams time into it for each requested read. writeClientCommercial
 * renders one client's tally as workspace JSON, hiding money per project. clientCommercialFigures
 * folds several clients into counts and per-currency totals. currencyLockReason checks, in a fixed
 * order, what ties a client to its currency.
 */
#include "api/client_commercial.h"

#include <functional>
#include <set>

#include "api/commercial_report.h"
#include "api/serialize.h"
#include "domain/client_commercial.h"

namespace velmora::api {

namespace {

using TimeRead = CommercialRepo::TimeRead;

// Moves each item into the group of its `key` member. Groups come out in key order, and items
// sharing a key keep their input order.
template <typename T>
std::map<std::string, std::vector<T>> byKey(std::vector<T> items, std::string T::*key) {
  std::map<std::string, std::vector<T>> out;
  for (auto& item : items) out[item.*key].push_back(std::move(item));
  return out;
}

// The organisation's commercial records of the listed clients' projects,
// with their time read as `reads` ask (each with its uses).
CommercialTally readTally(Tx& tx, const CommercialInputs& in, const std::set<std::string>& clientIds,
                          const OptString& onlyClient, const std::vector<std::pair<TimeRead, unsigned>>& reads,
                          const std::function<void(const CommercialTime&)>& alsoUninvoiced = nullptr) {
  // The first project's organisation stands for all of them. With no projects the tally comes back
  // empty and nothing is read from the store.
  const std::string orgId = in.projects.empty() ? std::string() : in.projects.front().orgId;
  CommercialTally tally(in.tasks, in.now);
  if (orgId.empty()) return tally;
  auto& repo = tx.commercial();
  auto scopes = byKey(repo.scopesOfOrg(orgId), &CommercialScope::projectId);
  const auto allTerms = repo.termsOfOrg(orgId);
  std::map<std::string, std::vector<std::string>> termDays;  // by project
  std::map<std::string, std::string> projectOfScope;
  // Terms, budgets and components are stored by scope, so this scope-to-project map files them by
  // project. A record whose scope is not among the organisation's scopes is skipped.
  for (const auto& [projectId, list] : scopes)
    for (const auto& s : list) projectOfScope[s.id] = projectId;
  std::map<std::string, std::vector<CommercialTerms>> terms;
  for (const auto& t : allTerms) {
    const auto p = projectOfScope.find(t.scopeId);
    if (p == projectOfScope.end()) continue;
    terms[p->second].push_back(t);
  }
  std::map<std::string, std::vector<InternalBudget>> budgets;
  if (in.budgetsOn)
    for (auto& b : repo.budgetsOfOrg(orgId))
      if (const auto p = projectOfScope.find(b.scopeId); p != projectOfScope.end()) budgets[p->second].push_back(b);
  std::map<std::string, std::vector<InvoiceComponent>> components;
  for (auto& c : tx.invoicePlans().orgComponents(orgId))
    if (const auto p = projectOfScope.find(c.scopeId); p != projectOfScope.end()) components[p->second].push_back(c);
  auto assignments = byKey(in.assignments, &TaskAssignment::projectId);
  std::map<std::string, std::map<std::string, UserAssignment>> people;
  // Only active allocations are kept, one per project and user. A later one for the same pair
  // replaces an earlier one.
  for (const auto& u : in.people)
    if (u.isActive) people[u.projectId][u.userId] = u;

  for (const auto& p : in.projects) {
    // A project without a client, or whose client is not asked for, is neither added to the tally
    // nor given term days.
    if (!p.clientId || !clientIds.count(*p.clientId)) continue;
    // Per project, the local date in the organisation's timezone on which each terms record took
    // effect, as handed to the time reads.
    for (const auto& t : terms[p.id]) termDays[p.id].push_back(formatDate(localDateIn(in.timezone, t.effectiveFrom)));
    tally.addProject({p, ScopeBook(scopes[p.id], terms[p.id], in.timezone), budgets[p.id], components[p.id],
                      assignments[p.id], people[p.id]});
  }
  const std::string today = formatDate(localDateIn(in.timezone, in.now));
  // Both ends reuse the first eight characters of today's formatted local date, with 01 and 31
  // appended.
  const std::pair<std::string, std::string> month{today.substr(0, 8) + "01", today.substr(0, 8) + "31"};
  for (const auto& [read, uses] : reads) {
    // A budgeted read is dropped when budgets are off, matching the empty budget lists above.
    if (read == TimeRead::Budgeted && !in.budgetsOn) continue;
    repo.commercialTime(orgId, onlyClient, read, termDays, month,
                        [&](const CommercialTime& t) {
                          // Each group counts toward the uses paired with this read. Only
                          // Uninvoiced reads are also forwarded, so the hook sees nothing unless
                          // such a read is listed.
                          tally.add(t, uses);
                          if (read == TimeRead::Uninvoiced && alsoUninvoiced) alsoUninvoiced(t);
                        });
  }
  return tally;
}

json itemJson(const InvoiceableItem& i) {
  // Empty scope id and name go out as null rather than empty text.
  return {{"id", i.id},
          {"projectId", i.projectId},
          {"projectName", i.projectName},
          {"scopeId", i.scopeId.empty() ? json(nullptr) : json(i.scopeId)},
          {"scopeName", i.scopeName.empty() ? json(nullptr) : json(i.scopeName)},
          {"label", i.label},
          {"componentKind", i.componentKind},
          {"eligibilityState", i.eligibilityState},
          {"hoursSeconds", optional(i.hoursSeconds)},
          {"amountMinor", i.amountMinor},
          {"currency", optional(i.currency)},
          {"eligible", i.eligible},
          {"blockingReason", optional(i.blockingReason)},
          {"missingRateCount", i.missingRateCount},
          {"missingCurrencyCount", i.missingCurrencyCount},
          {"missingScopeCount", i.missingScopeCount},
          {"oldestDate", optional(i.oldestDate)}};
}

json budgetJson(const BudgetFigures& f, const CommercialScope& scope) {
  const auto& b = f.budget;
  return {{"id", b.id},
          {"scopeId", b.scopeId},
          {"scopeName", scope.name},
          {"projectId", scope.projectId},
          {"phaseId", optional(scope.phaseId)},
          {"measure", b.measure},
          {"amount", b.amount},
          {"usedAmount", optional(f.use.used)},
          {"remainingAmount", optional(f.use.remaining)},
          {"percentUsed", optional(f.use.percent)},
          {"currency", optional(b.currency)},
          {"warningPercent", b.warningPercent},
          {"resetPeriod", b.resetPeriod},
          {"state", f.use.state}};
}

// The older per-project reading of the same time: one row per project and currency.
void addUninvoicedWork(const Project& p, const std::vector<InvoiceableItem>& items, json& rows) {
  // Items without a currency gather under the empty key and form their own row. That row comes
  // first, because rows are emitted in key order.
  std::map<std::string, json> byCurrency;
  for (const auto& i : items) {
    if (i.componentKind != "time") continue;
    auto& row = byCurrency[i.currency.value_or("")];
    // A row starts with zero totals on the first time item of its currency. For example, items of
    // 3600 and 1800 seconds in one currency end as one row of 5400.
    if (row.is_null())
      row = {{"projectId", p.id}, {"projectName", p.name}, {"hoursSeconds", 0}, {"valueMinor", 0},
             {"currency", optional(i.currency)}, {"missingRateEntryCount", 0}, {"missingCurrencyEntryCount", 0},
             {"oldestEntryDate", nullptr}};
    row["hoursSeconds"] = row["hoursSeconds"].get<std::int64_t>() + i.hoursSeconds.value_or(0);
    row["valueMinor"] = row["valueMinor"].get<std::int64_t>() + i.amountMinor;
    row["missingRateEntryCount"] = row["missingRateEntryCount"].get<std::int64_t>() + i.missingRateCount;
    row["missingCurrencyEntryCount"] = row["missingCurrencyEntryCount"].get<std::int64_t>() + i.missingCurrencyCount;
    // Keeps the earliest date by text comparison. A row with no dated item keeps null.
    if (i.oldestDate && (row["oldestEntryDate"].is_null() || *i.oldestDate < row["oldestEntryDate"].get<std::string>()))
      row["oldestEntryDate"] = *i.oldestDate;
  }
  for (auto& [currency, row] : byCurrency) rows.push_back(std::move(row));
}

}  // namespace

void writeClientCommercial(Tx& tx, const CommercialInputs& in, const Client& client, const Visibility& sees,
                           json& reply) {
  // A one-client tally, with the store read limited to that client and all time counted for every
  // use.
  const auto tally = readTally(tx, in, {client.id}, client.id, {{TimeRead::All, CommercialTally::kAll}});
  json scopes = json::array(), budgets = json::array(), items = json::array(), uninvoiced = json::array();
  for (const auto& p : in.projects) {
    const auto* cp = tally.project(p.id);
    if (!cp) continue;
    const bool money = sees.projectMoney(p.id);
    const CommercialView view{cp->book, cp->budgets};
    // Scopes are listed for every project; scopesJson gets the visibility flag to shape what each
    // shows.
    auto listed = scopesJson(view, money);
    for (auto& s : listed) {
      // No delivery estimate is kept per scope; an estimate is never read off a budget.
      s["estimatedHoursSeconds"] = nullptr;
      s["actualHoursSeconds"] = tally.deliveredSeconds(s["id"].get<std::string>());
      scopes.push_back(std::move(s));
    }
    // Budgets, invoiceable sources and uninvoiced rows are added only for projects whose money the
    // caller sees.
    if (!money) continue;
    // Each budget is matched to its scope by scanning the project's scopes. A budget whose scope
    // is not in the book is not sent.
    for (const auto& f : tally.budgets(p.id))
      for (const auto& scope : cp->book.scopes())
        if (scope.id == f.budget.scopeId) budgets.push_back(budgetJson(f, scope));
    const auto sources = tally.invoiceable(p.id);
    for (const auto& i : sources) items.push_back(itemJson(i));
    addUninvoicedWork(p, sources, uninvoiced);
  }
  reply["commercialScopes"] = std::move(scopes);
  reply["internalBudgets"] = std::move(budgets);
  reply["invoiceableSources"] = {{"label", "Invoiceable sources"}, {"authoritative", true}, {"items", std::move(items)}};
  reply["uninvoicedWork"] = std::move(uninvoiced);
  reply["invoices"] = json::array();  // no invoices are kept yet
}

std::map<std::string, ClientCommercialFigures> clientCommercialFigures(
    Tx& tx, const CommercialInputs& in, const std::vector<Client>& clients,
    const std::function<void(const CommercialTime&)>& alsoUninvoiced) {
  std::set<std::string> ids;
  for (const auto& c : clients) ids.insert(c.id);
  // No client filter goes to the store; the id set limits the tally. Uninvoiced time feeds
  // invoicing and the hook, and budgeted time feeds budgets unless budgets are off.
  const auto tally = readTally(tx, in, ids, std::nullopt,
                               {{TimeRead::Uninvoiced, CommercialTally::kInvoicing},
                                {TimeRead::Budgeted, CommercialTally::kBudgets}},
                               alsoUninvoiced);
  std::map<std::string, ClientCommercialFigures> out;
  std::map<std::string, std::map<std::string, std::int64_t>> invoiceable;  // client -> currency -> minor units
  // Seeds an entry for every listed client, even one with no projects.
  for (const auto& c : clients) out[c.id];
  for (const auto& p : in.projects) {
    const auto* cp = tally.project(p.id);
    if (!cp) continue;
    // readTally adds only projects whose client id is set and listed, so a found project has a
    // client id to read.
    auto& f = out[*p.clientId];
    // Counted per scope from its latest terms, and only for active, unarchived projects.
    if (p.isActive && !p.archivedAt)
      for (const auto& s : cp->book.scopes())
        if (!isSetupComplete(setupStateOf(cp->book.latestTerms(s)))) ++f.setupIncompleteCount;
    for (const auto& b : tally.budgets(p.id))
      if (needsAttention(b.use.state)) ++f.attention.budgets;
    for (const auto& i : tally.invoiceable(p.id))
      if (i.eligible && i.currency) invoiceable[*p.clientId][*i.currency] += i.amountMinor;
  }
  // Currencies that net to zero are dropped. The rest come out in currency order.
  for (auto& [clientId, byCurrency] : invoiceable)
    for (const auto& [currency, amount] : byCurrency)
      if (amount != 0) out[clientId].invoiceableByCurrency.push_back({currency, amount});
  return out;
}

std::optional<std::string> currencyLockReason(Tx& tx, const Client& client) {
  // The first matching check decides the message, so this order matters. None means the currency
  // may change.
  if (tx.commercial().clientHasMoneyBudget(client.orgId, client.id))
    return "The client's currency cannot change while its projects have internal budgets in money";
  if (tx.commercial().clientHasFixedFee(client.orgId, client.id))
    return "The client's currency cannot change while its projects have fixed fees";
  // Only a pool with a positive current limit locks the currency.
  for (const auto& pool : tx.authorisation().clientPools(client.orgId, client.id))
    if (pool.currentLimitMinor > 0)
      return "The client's currency cannot change while customers have authorised fee limits in it";
  if (tx.clients().hasInvoicedTime(client.orgId, client.id))
    return "The client's currency cannot change once its time has been invoiced";
  return std::nullopt;
}

}  // namespace velmora::api
