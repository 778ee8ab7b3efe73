#include "domain/commercial.h"

#include <algorithm>
#include <cmath>

#include "domain/budget.h"

namespace velmora {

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
    if (p.billBy == "project") t.hourlyRateMinor = p.hourlyRateMinor;
  } else {
    t.billBy = "none";
    t.invoiceBy = t.pricingModel == "fixed_fee" ? "completion" : "none";
    if (t.pricingModel == "fixed_fee") t.fixedFeeMinor = p.feeMinor;
  }
  t.currency = p.currencyOverride;
  return t;
}

std::string setupStateOf(const CommercialTerms* terms) {
  if (!terms) return "unconfigured";
  if (terms->pricingModel == "time_and_materials" && terms->billBy == "project" && !terms->hourlyRateMinor)
    return "missing_rate";
  if (terms->pricingModel == "fixed_fee" && !terms->fixedFeeMinor) return "missing_fee";
  return "active";
}

ScopeBook::ScopeBook(std::vector<CommercialScope> scopes, std::vector<CommercialTerms> terms, std::string timezone)
    : scopes_(std::move(scopes)) {
  // Pricing a dashboard's worth of entries asks for these per entry:
  // effective days and phase lookups are worked out once.
  for (auto& t : terms) {
    std::string day = formatDate(localDateIn(timezone, t.effectiveFrom));
    terms_[t.scopeId].push_back({std::move(t), std::move(day)});
  }
  for (auto& [id, versions] : terms_)
    std::sort(versions.begin(), versions.end(),
              [](const Version& a, const Version& b) { return a.terms.version < b.terms.version; });
  for (std::size_t i = 0; i < scopes_.size(); ++i) {
    if (scopes_[i].phaseId) byPhase_.emplace(*scopes_[i].phaseId, i);
    else if (!root_) root_ = i;
  }
}

const CommercialScope* ScopeBook::root() const { return root_ ? &scopes_[*root_] : nullptr; }

const CommercialScope* ScopeBook::ofPhase(const std::string& phaseId) const {
  const auto it = byPhase_.find(phaseId);
  return it == byPhase_.end() ? nullptr : &scopes_[it->second];
}

const CommercialScope* ScopeBook::owner(const CommercialScope& s) const {
  if (s.inherits && s.phaseId && root_) return root();
  return &s;
}

const CommercialScope* ScopeBook::scopeOfEntry(const TimeEntry& e) const {
  if (e.phaseId)
    if (const auto* s = ofPhase(*e.phaseId); s && !s->inherits) return s;
  return root();
}

const CommercialTerms* ScopeBook::latestTerms(const CommercialScope& s) const {
  const auto it = terms_.find(owner(s)->id);
  if (it == terms_.end() || it->second.empty()) return nullptr;
  return &it->second.back().terms;
}

const CommercialTerms* ScopeBook::termsOn(const CommercialScope& s, const std::string& date) const {
  const auto it = terms_.find(owner(s)->id);
  if (it == terms_.end()) return nullptr;
  const CommercialTerms* found = nullptr;
  for (const auto& v : it->second)
    if (v.effectiveDay <= date) found = &v.terms;
  return found;
}

OptInt scopeRateOf(const ScopeBook& book, const CommercialScope& scope, const TimeEntry& e,
                   const RatingContext& rating) {
  const auto* terms = book.termsOn(scope, e.spentDate);
  if (!terms || terms->pricingModel != "time_and_materials") return std::nullopt;
  return hourlyRateFor({terms->billBy, terms->hourlyRateMinor}, e, rating.assignments, rating.tasks, rating.people);
}

InternalBudgetUse internalBudgetUse(const InternalBudget* budget, const ScopeBook& book, const CommercialScope& scope,
                                    const std::vector<const TimeEntry*>& entries, const RatingContext& rating,
                                    Millis now) {
  InternalBudgetUse use;
  if (!budget) return use;
  std::int64_t used = 0;
  bool unvalued = false;
  for (const auto* e : entries) {
    const auto seconds = countedSeconds(*e, now);
    if (budget->measure == "effort_hours") {
      used += seconds;
      continue;
    }
    if (budget->measure == "chargeable_value" && !e->billable) continue;
    const auto rate = scopeRateOf(book, scope, *e, rating);
    if (!rate) {
      if (seconds > 0) unvalued = true;
      continue;
    }
    used += valueOfTime(seconds, *rate);
  }
  use.used = used;
  if (unvalued) {
    use.state = "unvalued";
    return use;  // known spend only: no remaining amount or percentage
  }
  use.remaining = std::max<std::int64_t>(0, budget->amount - used);
  if (budget->amount > 0)
    use.percent = static_cast<std::int64_t>(
        std::llround(static_cast<double>(used) * 100.0 / static_cast<double>(budget->amount)));
  if (used > budget->amount) use.state = "exceeded";
  else if (use.percent && static_cast<double>(*use.percent) >= budget->warningPercent) use.state = "warning";
  else use.state = "on_track";
  return use;
}

}  // namespace velmora
