/*
 * Builds the JSON that replies carry for a project's commercial scopes and for its phase budgets.
 * loadCommercialView reads the project's scopes, terms and internal budgets in one transaction
 * into a CommercialView. The view's ScopeBook answers which terms a scope uses and which scope
 * owns them. scopesJson writes one row per scope. phaseBudgetsJson writes one row per phase scope
 * and values its time. Both replace money values with null when the viewer may not see them.
 */
#include "api/commercial_report.h"

#include "api/serialize.h"

namespace velmora::api {

// A linear scan that returns the first budget with a matching scopeId, or null when the scope has
// none; the pointer points into budgets and is valid only while the view lives.
const InternalBudget* CommercialView::budgetOf(const std::string& scopeId) const {
  for (const auto& b : budgets)
    if (b.scopeId == scopeId) return &b;
  return nullptr;
}

// The organisation's timezone goes into the ScopeBook together with the scopes and terms.
CommercialView loadCommercialView(Tx& tx, const Project& project, const std::string& timezone) {
  return {ScopeBook(tx.commercial().scopes(project.orgId, project.id),
                    tx.commercial().terms(project.orgId, project.id), timezone),
          tx.commercial().budgets(project.orgId, project.id)};
}

namespace {

// Null when the scope has no terms yet. fieldSources reports pricingModel as coming from the phase
// when the owning scope has a phaseId, and otherwise from the project root.
json termsJson(const CommercialTerms* t, const CommercialScope& owner, bool showMoney) {
  if (!t) return nullptr;
  return {{"version", t->version},
          {"effectiveFrom", formatInstant(t->effectiveFrom)},
          {"pricingModel", t->pricingModel},
          {"billBy", t->billBy},
          {"invoiceBy", t->invoiceBy},
          {"hourlyRateMinor", showMoney ? optional(t->hourlyRateMinor) : json(nullptr)},
          {"fixedFeeMinor", showMoney ? optional(t->fixedFeeMinor) : json(nullptr)},
          {"currency", optional(t->currency)},
          {"fieldSources", {{"pricingModel", owner.phaseId ? "phase" : "project_root"}}}};
}

}  // namespace

json scopesJson(const CommercialView& view, bool showMoney) {
  json list = json::array();
  for (const auto& s : view.book.scopes()) {
    const auto* terms = view.book.latestTerms(s);
    const auto* owner = view.book.owner(s);
    // A scope inherits when its effective terms are owned by another scope, as when a phase is
    // priced by the root's terms.
    const bool inherited = owner->id != s.id;
    // The pricing editor's next version must follow the scope's own newest
    // one, so that is the instant it is given (the root's while it has none).
    const auto* own = view.book.ownLatestTerms(s);
    const auto* current = own ? own : terms;
    // Only rates and fees are hidden when showMoney is false; currency, pricing model, bill-by and
    // invoice-by stay visible.
    const auto money = [&](const OptInt& v) { return showMoney ? optional(v) : json(nullptr); };
    list.push_back({{"id", s.id},
                    {"projectId", s.projectId},
                    {"phaseId", optional(s.phaseId)},
                    {"name", s.name},
                    {"scopeKind", s.scopeKind},
                    {"inheritsTerms", inherited},
                    {"setupState", setupStateOf(terms)},
                    {"effectiveTerms", termsJson(terms, *owner, showMoney)},
                    {"termsVersion", terms ? json(terms->version) : json(nullptr)},
                    // The phases card's reading: the terms in force, and whether they are the project's.
                    {"pricingInheritance", inherited ? "inherit" : "override"},
                    {"pricingModel", terms ? json(terms->pricingModel) : json(nullptr)},
                    {"billBy", terms ? json(terms->billBy) : json(nullptr)},
                    {"invoiceBy", terms ? json(terms->invoiceBy) : json(nullptr)},
                    {"fixedFeeMinor", terms ? money(terms->fixedFeeMinor) : json(nullptr)},
                    {"hourlyRateMinor", terms ? money(terms->hourlyRateMinor) : json(nullptr)},
                    {"currency", terms ? optional(terms->currency) : json(nullptr)},
                    {"effectiveFrom", current ? json(formatInstant(current->effectiveFrom)) : json(nullptr)}});
  }
  return list;
}

json phaseBudgetsJson(const CommercialView& view, const std::vector<TimeEntry>& entries, const RatingContext& rating,
                      DayNumber today, Millis now, bool showMoney) {
  // Keeps the first eight characters of the formatted day, year-month and dash, and appends 01 and
  // 31. Every day of that month then falls between the two as text, even in months shorter than 31
  // days.
  const std::string day = formatDate(today);
  const std::string monthStart = day.substr(0, 8) + "01";
  const std::string monthEnd = day.substr(0, 8) + "31";  // dates compare as text
  json rows = json::array();
  for (const auto& s : view.book.scopes()) {
    // Only phase scopes get a row; the project root scope is skipped.
    if (!s.phaseId) continue;
    const auto* budget = view.budgetOf(s.id);
    std::vector<const TimeEntry*> counted;
    for (const auto& e : entries) {
      // A phase's budget follows the phase's time, also while the phase
      // still prices its time by the root's terms.
      if (e.phaseId != s.phaseId) continue;
      // Monthly budgets count only entries dated inside today's month. Budgets that never reset,
      // and scopes with no budget, count all of the phase's entries.
      if (budget && budget->resetPeriod == "monthly" && (e.spentDate < monthStart || e.spentDate > monthEnd))
        continue;
      counted.push_back(&e);
    }
    // counted holds pointers into entries, which the caller keeps alive for the whole call.
    const auto use = internalBudgetUse(budget, view.book, s, counted, rating, now);
    // Effort-hours budgets and scopes with no budget are never treated as money, so their amounts
    // show to every viewer. Only money budgets are nulled when showMoney is false.
    const bool money = budget && budget->measure != "effort_hours";
    const auto amount = [&](const OptInt& v) { return money && !showMoney ? json(nullptr) : optional(v); };
    // percentUsed and state are sent to every viewer, even when the amounts behind them are null.
    rows.push_back({{"scopeId", s.id},
                    {"scopeName", s.name},
                    {"phaseId", optional(s.phaseId)},
                    {"budgetId", budget ? json(budget->id) : json(nullptr)},
                    {"measure", budget ? json(budget->measure) : json(nullptr)},
                    {"amount", budget ? amount(budget->amount) : json(nullptr)},
                    {"currency", budget ? optional(budget->currency) : json(nullptr)},
                    {"resetPeriod", budget ? json(budget->resetPeriod) : json(nullptr)},
                    {"warningPercent", budget ? json(budget->warningPercent) : json(nullptr)},
                    {"usedAmount", amount(use.used)},
                    {"remainingAmount", amount(use.remaining)},
                    {"percentUsed", optional(use.percent)},
                    {"state", use.state}});
  }
  return rows;
}

}  // namespace velmora::api
