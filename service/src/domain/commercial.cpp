/*
 * Derives and checks commercial terms and resolves which scope and terms price an entry.
 * rootTermsFor and setupStateOf turn a project's type and pricing into root terms and a setup
 * state; termsShapeFault and termsStartFault check a new version. ScopeBook indexes scopes and
 * their versions with each version's local effective day, so that scopeOfEntry, termsOn and
 * latestTerms can resolve a phase's inheritance to the root. scopeRateOf supplies rates to
 * InternalBudgetMeter, which internalBudgetUse runs over one scope's entries.
 */
#include "domain/commercial.h"

#include <algorithm>
#include <cmath>

#include "domain/budget.h"

namespace velmora {

// Any other type, including an empty or unknown one, is priced as time and materials.
std::string pricingModelOfType(const std::string& projectType) {
  if (projectType == "fixed") return "fixed_fee";
  if (projectType == "non_billable") return "non_billable";
  return "time_and_materials";
}

CommercialTerms rootTermsFor(const Project& p) {
  CommercialTerms t;
  t.pricingModel = pricingModelOfType(p.type);
  if (t.pricingModel == "time_and_materials") {
    t.billBy = p.billBy;
    t.invoiceBy = "actuals";
    // The rate is copied only for billing by project; task and people billing get their rates
    // elsewhere, so the root keeps none.
    if (p.billBy == "project") t.hourlyRateMinor = p.hourlyRateMinor;
  } else {
    t.billBy = "none";
    t.invoiceBy = t.pricingModel == "fixed_fee" ? "completion" : "none";
    if (t.pricingModel == "fixed_fee") t.fixedFeeMinor = p.feeMinor;
  }
  t.currency = p.currencyOverride;
  return t;
}

// Inherit terms match neither check below and count as "active", as do time and materials billed
// by tasks or people with no root rate.
std::string setupStateOf(const CommercialTerms* terms) {
  if (!terms) return "unconfigured";
  if (terms->pricingModel == "time_and_materials" && terms->billBy == "project" && !terms->hourlyRateMinor)
    return "missing_rate";
  if (terms->pricingModel == "fixed_fee" && !terms->fixedFeeMinor) return "missing_fee";
  return "active";
}

// Checks run in a fixed order and only the first fault is returned: an inheriting phase with both
// a wrong billBy and a fee reports billBy.
std::optional<TermsFault> termsShapeFault(const CommercialTerms& t, bool isRoot) {
  const auto noFee = [&]() -> std::optional<TermsFault> {
    if (t.fixedFeeMinor) return TermsFault{"fixedFeeMinor", "only fixed-fee terms have a fixed fee"};
    return std::nullopt;
  };
  const auto noRate = [&]() -> std::optional<TermsFault> {
    if (t.hourlyRateMinor)
      return TermsFault{"hourlyRateMinor", "an hourly rate is only valid for time and materials billed by project"};
    return std::nullopt;
  };
  if (t.pricingModel == "inherit") {
    if (isRoot) return TermsFault{"pricingModel", "the project root cannot inherit its terms"};
    if (t.billBy != "inherit") return TermsFault{"billBy", "inherited terms must use billBy inherit"};
    if (t.invoiceBy != "inherit") return TermsFault{"invoiceBy", "inherited terms must use invoiceBy inherit"};
    if (auto f = noFee()) return f;
    return noRate();
  }
  // When both are "inherit", billBy is the field reported.
  if (t.billBy == "inherit" || t.invoiceBy == "inherit") {
    const std::string field = t.billBy == "inherit" ? "billBy" : "invoiceBy";
    return TermsFault{field, field + " inherit needs pricingModel inherit"};
  }
  if (t.pricingModel == "fixed_fee") {
    if (t.billBy != "none") return TermsFault{"billBy", "fixed-fee terms must use billBy none"};
    if (t.invoiceBy != "completion" && t.invoiceBy != "upfront" && t.invoiceBy != "milestones")
      return TermsFault{"invoiceBy", "fixed-fee terms invoice upfront, on completion or by milestones"};
    if (!t.fixedFeeMinor) return TermsFault{"fixedFeeMinor", "fixed-fee terms require a fee"};
    return noRate();
  }
  if (t.pricingModel == "time_and_materials") {
    if (t.billBy != "project" && t.billBy != "tasks" && t.billBy != "people")
      return TermsFault{"billBy", "time-and-materials terms bill by project, tasks or people"};
    if (t.invoiceBy != "actuals") return TermsFault{"invoiceBy", "time-and-materials terms invoice actuals"};
    if (auto f = noFee()) return f;
    if (t.billBy == "project" && !t.hourlyRateMinor)
      return TermsFault{"hourlyRateMinor", "an hourly rate is required when billing by project"};
    // For tasks or people billing a rate is refused; by project it was already required above.
    if (t.billBy != "project") return noRate();
    return std::nullopt;
  }
  if (t.pricingModel == "non_billable") {
    if (t.billBy != "none") return TermsFault{"billBy", "non-billable terms must use billBy none"};
    if (t.invoiceBy != "none") return TermsFault{"invoiceBy", "non-billable terms must use invoiceBy none"};
    if (auto f = noFee()) return f;
    return noRate();
  }
  // Reached for any model string other than the four.
  return TermsFault{"pricingModel", "unknown pricing model"};
}

std::optional<std::string> termsStartFault(Millis effectiveFrom, const CommercialTerms* current, Millis now) {
  // A start equal to the current version's start is refused too.
  if (current && effectiveFrom <= current->effectiveFrom)
    return "effectiveFrom must be after the current terms' start (" + formatInstant(current->effectiveFrom) + ")";
  // The window is inclusive: exactly now plus or minus kTermsClockWindow passes.
  if (effectiveFrom > now + kTermsClockWindow || effectiveFrom < now - kTermsClockWindow)
    return "effectiveFrom must be within five minutes of the Service's clock (" + formatInstant(now) + ")";
  return std::nullopt;
}

ScopeBook::ScopeBook(std::vector<CommercialScope> scopes, std::vector<CommercialTerms> terms, std::string timezone)
    : scopes_(std::move(scopes)) {
  // Pricing a dashboard's worth of entries asks for these per entry:
  // effective days and phase lookups are worked out once.
  for (auto& t : terms) {
    // Each version's local day is worked out once here rather than on every lookup.
    std::string day = formatDate(localDateIn(timezone, t.effectiveFrom));
    terms_[t.scopeId].push_back({std::move(t), std::move(day)});
  }
  for (auto& [id, versions] : terms_)
    std::sort(versions.begin(), versions.end(),
              [](const Version& a, const Version& b) { return a.terms.version < b.terms.version; });
  for (std::size_t i = 0; i < scopes_.size(); ++i) {
    // A later scope with a duplicate phase id is not indexed; only the first scope with no phase
    // becomes the root, any later one is never returned by root().
    if (scopes_[i].phaseId) byPhase_.emplace(*scopes_[i].phaseId, i);
    else if (!root_) root_ = i;
  }
}

const CommercialScope* ScopeBook::root() const { return root_ ? &scopes_[*root_] : nullptr; }

const CommercialScope* ScopeBook::ofPhase(const std::string& phaseId) const {
  const auto it = byPhase_.find(phaseId);
  return it == byPhase_.end() ? nullptr : &scopes_[it->second];
}

// The root never inherits, and with no root there is nothing to inherit from. A version present
// decides by its model; otherwise the scope's flag does.
bool ScopeBook::inherits(const CommercialScope& s, const CommercialTerms* own) const {
  if (!s.phaseId || !root_) return false;
  return own ? own->pricingModel == "inherit" : s.inherits;
}

const CommercialTerms* ScopeBook::ownLatestTerms(const CommercialScope& s) const {
  const auto it = terms_.find(s.id);
  if (it == terms_.end() || it->second.empty()) return nullptr;
  return &it->second.back().terms;
}

const CommercialTerms* ScopeBook::ownTermsOn(const std::string& scopeId, const std::string& date) const {
  const auto it = terms_.find(scopeId);
  if (it == terms_.end()) return nullptr;
  // Walks every version and keeps the last, in version order, whose day is on or before the date
  // (days compared as the formatted strings); if version 2 starts after the date, version 1 is
  // returned, and none when all start later.
  const CommercialTerms* found = nullptr;
  for (const auto& v : it->second)
    if (v.effectiveDay <= date) found = &v.terms;
  return found;
}

const CommercialScope* ScopeBook::owner(const CommercialScope& s) const {
  // Uses the newest own version, whereas scopeOfEntry looks at the version in force on the entry's
  // date.
  return inherits(s, ownLatestTerms(s)) ? root() : &s;
}

const CommercialScope* ScopeBook::scopeOfEntry(const TimeEntry& e) const {
  // A phase with no scope, or one inheriting on the entry's date, falls back to the root, which
  // may be null.
  if (e.phaseId)
    if (const auto* s = ofPhase(*e.phaseId); s && !inherits(*s, ownTermsOn(s->id, e.spentDate))) return s;
  return root();
}

const CommercialTerms* ScopeBook::latestTerms(const CommercialScope& s) const {
  const auto* own = ownLatestTerms(s);
  // inherits is only true when root_ is set, so dereferencing root() here is sound; termsOn below
  // relies on the same.
  return inherits(s, own) ? ownLatestTerms(*root()) : own;
}

const CommercialTerms* ScopeBook::termsOn(const CommercialScope& s, const std::string& date) const {
  const auto* own = ownTermsOn(s.id, date);
  return inherits(s, own) ? ownTermsOn(root()->id, date) : own;
}

OptInt scopeRateOf(const ScopeBook& book, const CommercialScope& scope, const TimeEntry& e,
                   const RatingContext& rating) {
  const auto* terms = book.termsOn(scope, e.spentDate);
  // An inheriting phase is priced by the root's terms through termsOn.
  if (!terms || terms->pricingModel != "time_and_materials") return std::nullopt;
  return hourlyRateFor({terms->billBy, terms->hourlyRateMinor}, e, rating.assignments, rating.tasks, rating.people);
}

void InternalBudgetMeter::add(std::int64_t seconds, bool billable, const OptInt& rate, std::int64_t count) {
  // Hour budgets count every second, billable or not, with no rate needed.
  if (!countsMoney()) {
    used_ += count * seconds;
    return;
  }
  if (budget_.measure == "chargeable_value" && !billable) return;
  if (!rate) {
    // Unrated time only marks the budget unvalued when it has seconds, so an empty entry does not.
    if (seconds > 0) unvalued_ = true;
    return;
  }
  // Valued per entry, then multiplied by `count`.
  used_ += count * valueOfTime(seconds, *rate);
}

InternalBudgetUse InternalBudgetMeter::use() const {
  InternalBudgetUse use;
  use.used = used_;
  if (unvalued_) {
    use.state = "unvalued";
    return use;  // known spend only: no remaining amount or percentage
  }
  // Floored at zero once spend passes the amount.
  use.remaining = std::max<std::int64_t>(0, budget_.amount - used_);
  // Percent only for a positive amount: 150 used of 200 gives 75.
  if (budget_.amount > 0)
    use.percent = static_cast<std::int64_t>(
        std::llround(static_cast<double>(used_) * 100.0 / static_cast<double>(budget_.amount)));
  // Only spend strictly over the amount is exceeded; exactly the amount gives 100 percent, a
  // warning when warningPercent is at most 100. A zero amount with zero spend has no percent and
  // stays on track.
  if (used_ > budget_.amount) use.state = "exceeded";
  else if (use.percent && static_cast<double>(*use.percent) >= budget_.warningPercent) use.state = "warning";
  else use.state = "on_track";
  return use;
}

InternalBudgetUse internalBudgetUse(const InternalBudget* budget, const ScopeBook& book, const CommercialScope& scope,
                                    const std::vector<const TimeEntry*>& entries, const RatingContext& rating,
                                    Millis now) {
  // No budget yields the default use, with state "unconfigured".
  if (!budget) return {};
  InternalBudgetMeter meter(*budget);
  for (const auto* e : entries)
    meter.add(countedSeconds(*e, now), e->billable,
              meter.countsMoney() ? scopeRateOf(book, scope, *e, rating) : OptInt());
  return meter.use();
}

}  // namespace velmora
