/*
 * Aggregates time into per-project commercial figures. addProject registers a project with one
 * budget meter per internal budget; add then feeds each time record, which stands for t.count
 * entries, into delivered seconds per scope, those meters and uninvoiced totals per pricing scope,
 * as the uses bits select. deliveredSeconds, budgets and invoiceable read the totals back. Each
 * add must follow its project's addProject, since time for an unregistered project is dropped, and
 * rating uses the tally's own task map and clock.
 */
#include "domain/client_commercial.h"

#include "domain/budget.h"

namespace velmora {

namespace {

// Example: 1 gives "1 entry has", 3 gives "3 entries have", ready for the missing item to be
// appended.
std::string entriesText(std::int64_t n) { return n == 1 ? "1 entry has" : std::to_string(n) + " entries have"; }

void noteOldest(std::string& oldest, const std::string& date) {
  // An empty string means no date yet; dates compare as text, so the earliest is the lexically
  // smallest.
  if (oldest.empty() || date < oldest) oldest = date;
}

std::string pendingReason(const std::string& componentKind) {
  if (componentKind == "milestone") return "Waiting for the milestone to be achieved";
  if (componentKind == "completion") return "Waiting for completion to be confirmed";
  return "Not yet ready to invoice";
}

}  // namespace

bool isSetupComplete(const std::string& setupState) { return setupState == "active" || setupState == "ready"; }

bool needsAttention(const std::string& budgetState) {
  return budgetState == "warning" || budgetState == "exceeded" || budgetState == "unvalued";
}

void CommercialTally::addProject(CommercialProject p) {
  const std::string id = p.project.id;
  // Re-adding a project id replaces its state, discarding everything already tallied for it.
  auto& state = projects_.insert_or_assign(id, ProjectState{std::move(p), {}, {}, {}, {}}).first->second;
  // emplace keeps the first meter when two budgets name the same scope.
  for (const auto& b : state.p.budgets) state.meters.emplace(b.scopeId, InternalBudgetMeter(b));
}

const CommercialProject* CommercialTally::project(const std::string& id) const {
  const auto it = projects_.find(id);
  return it == projects_.end() ? nullptr : &it->second.p;
}

OptString CommercialTally::currencyOf(const ProjectState& s, const CommercialScope& scope) const {
  const auto* terms = s.p.book.latestTerms(scope);
  // Falls back to the project's currency when the latest terms set none; the result can still be
  // empty.
  if (terms && terms->currency) return terms->currency;
  return s.p.project.effectiveCurrency;
}

void CommercialTally::add(const CommercialTime& t, unsigned uses) {
  const auto it = projects_.find(t.projectId);
  if (it == projects_.end()) return;
  auto& s = it->second;
  const auto& book = s.p.book;
  TimeEntry e;
  e.projectId = t.projectId;
  e.userId = t.userId;
  e.taskId = t.taskId;
  e.phaseId = t.phaseId;
  e.spentDate = t.date;
  e.hoursSeconds = t.seconds;
  e.billable = t.billable;
  // The record is rebuilt as a TimeEntry so the shared rating and counting rules apply; having a
  // timer start marks it running.
  e.isRunning = t.timerStartedAt.has_value();
  e.timerStartedAt = t.timerStartedAt;
  const RatingContext rating{s.p.assignments, tasks_, s.p.people};
  const auto seconds = countedSeconds(e, now_);
  const auto* priced = book.scopeOfEntry(e);  // the scope whose terms price it
  const auto* phase = t.phaseId ? book.ofPhase(*t.phaseId) : nullptr;

  // A phase's figures follow the phase's time, also while the phase prices
  // it by the root's terms; the root's follow the time the root prices.
  const auto eachCountingScope = [&](const auto& fn) {
    if (phase) fn(*phase);
    // A phase that prices its own time is both phase and priced scope, so the inequality keeps its
    // time from counting twice.
    if (priced && priced != phase) fn(*priced);
  };
  if (uses & kDelivery) eachCountingScope([&](const CommercialScope& scope) { s.delivered[scope.id] += t.count * seconds; });
  if (uses & kBudgets)
    eachCountingScope([&](const CommercialScope& scope) {
      const auto m = s.meters.find(scope.id);
      if (m == s.meters.end()) return;
      const auto* budget = [&]() -> const InternalBudget* {
        for (const auto& b : s.p.budgets)
          if (b.scopeId == scope.id) return &b;
        return nullptr;
      }();
      // A monthly budget takes only time from its budget month; other budgets take all the time
      // fed to them.
      if (budget && budget->resetPeriod == "monthly" && !t.inBudgetMonth) return;
      // The rate is looked up only for meters that count money.
      m->second.add(seconds, t.billable, m->second.countsMoney() ? scopeRateOf(book, scope, e, rating) : OptInt(),
                    t.count);
    });
  if ((uses & kInvoicing) && t.billable && !t.invoiced) {
    // The returns in this block end the whole call; invoicing is the last use handled, so nothing
    // else is skipped.
    if (!priced) {
      // A client project always has scopes; time that finds none is shown, never valued.
      s.unscoped.seconds += t.count * seconds;
      noteOldest(s.unscoped.oldestDate, t.oldestDate);
      return;
    }
    // Uses the terms in force on the record's date, so time before a change of terms is priced by
    // the earlier ones.
    const auto* terms = book.termsOn(*priced, t.date);
    // Time under a fixed fee or non-billable terms is not invoiced by the hour.
    if (!terms || terms->pricingModel != "time_and_materials") return;
    auto& u = s.uninvoiced[priced->id];
    u.seconds += t.count * seconds;
    noteOldest(u.oldestDate, t.oldestDate);
    // Counts entries via t.count; the seconds are already added, so the time still shows as hours.
    if (!currencyOf(s, *priced)) {
      u.missingCurrency += t.count;
      return;
    }
    if (const auto rate = scopeRateOf(book, *priced, e, rating)) u.amountMinor += t.count * valueOfTime(seconds, *rate);
    else u.missingRate += t.count;
  }
}

std::int64_t CommercialTally::deliveredSeconds(const std::string& scopeId) const {
  // Returns the figure from the first project holding the scope id; an unknown scope reads as
  // zero.
  for (const auto& [id, s] : projects_)
    if (const auto it = s.delivered.find(scopeId); it != s.delivered.end()) return it->second;
  return 0;
}

std::vector<BudgetFigures> CommercialTally::budgets(const std::string& projectId) const {
  std::vector<BudgetFigures> out;
  const auto it = projects_.find(projectId);
  if (it == projects_.end()) return out;
  const auto& s = it->second;
  for (const auto& scope : s.p.book.scopes())
    for (const auto& b : s.p.budgets)
      if (b.scopeId == scope.id) out.push_back({b, s.meters.at(scope.id).use()});
  return out;
}

std::vector<InvoiceableItem> CommercialTally::invoiceable(const std::string& projectId) const {
  std::vector<InvoiceableItem> out;
  const auto it = projects_.find(projectId);
  if (it == projects_.end()) return out;
  const auto& s = it->second;
  const auto& project = s.p.project;
  for (const auto& scope : s.p.book.scopes())
    for (const auto& c : s.p.components) {
      // Invoiced components are omitted; the rest are listed even when not yet billable, with a
      // reason.
      if (c.scopeId != scope.id || c.eligibilityState == "invoiced") continue;
      InvoiceableItem item;
      item.id = c.id;
      item.projectId = project.id;
      item.projectName = project.name;
      item.scopeId = scope.id;
      item.scopeName = scope.name;
      item.label = c.label;
      item.componentKind = c.componentKind;
      item.eligibilityState = c.eligibilityState;
      item.amountMinor = c.amountMinor;
      item.currency = currencyOf(s, scope);
      item.eligible = c.eligibilityState == "eligible" && item.currency.has_value();
      if (!item.currency) {
        item.missingCurrencyCount = 1;
        item.blockingReason = "The fee has no currency";
      } else if (!item.eligible) {
        item.blockingReason = pendingReason(c.componentKind);
      }
      out.push_back(std::move(item));
    }
  const auto timeItem = [&](const std::string& scopeId, const std::string& scopeName, const Uninvoiced& u,
                            const OptString& currency) {
    InvoiceableItem item;
    // Example: project P and scope S give "P:S:time"; unscoped time gives "P:unclassified:time".
    item.id = project.id + ":" + (scopeId.empty() ? "unclassified" : scopeId) + ":time";
    item.projectId = project.id;
    item.projectName = project.name;
    item.scopeId = scopeId;
    item.scopeName = scopeName;
    item.label = "Rated uninvoiced time";
    item.componentKind = "time";
    item.hoursSeconds = u.seconds;
    item.amountMinor = u.amountMinor;
    item.currency = currency;
    item.missingRateCount = u.missingRate;
    item.missingCurrencyCount = u.missingCurrency;
    item.oldestDate = u.oldestDate;
    // Only one blocking reason is kept, in priority order: no scope, then missing rate, then
    // missing currency; an item without any is eligible.
    if (scopeId.empty()) {
      item.missingScopeCount = 1;
      item.blockingReason = "The time has no commercial scope";
    } else if (u.missingRate > 0) {
      item.blockingReason = entriesText(u.missingRate) + " no rate";
    } else if (u.missingCurrency > 0) {
      item.blockingReason = entriesText(u.missingCurrency) + " no currency";
    }
    item.eligible = !item.blockingReason;
    item.eligibilityState = item.eligible ? "eligible" : "pending";
    out.push_back(std::move(item));
  };
  for (const auto& scope : s.p.book.scopes())
    if (const auto u = s.uninvoiced.find(scope.id); u != s.uninvoiced.end())
      timeItem(scope.id, scope.name, u->second, currencyOf(s, scope));
  // The unscoped item appears only when unscoped seconds accrued.
  if (s.unscoped.seconds > 0) timeItem("", "", s.unscoped, project.effectiveCurrency);
  return out;
}

}  // namespace velmora
