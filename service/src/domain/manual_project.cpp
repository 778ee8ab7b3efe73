/*
 * Validates a project draft created with its phases and returns the first broken rule, with a
 * dotted path to the offending field. Project-level checks on client and phase count come first.
 * Then, phase by phase in order, come pricing, budget, folded-name uniqueness and catalog-id
 * uniqueness. An earlier phase's fault is therefore reported before a later one's.
 */
#include "domain/manual_project.h"

#include <algorithm>
#include <set>

#include "util/fold.h"

namespace velmora {

namespace {

// Any model other than time_and_materials is judged by the fixed-fee rules below. Within each
// branch the order of checks decides which message is returned.
std::optional<RuleBreak> pricingRule(const PhaseDraft& p, const std::string& at) {
  if (p.pricingModel == "time_and_materials") {
    if (p.billBy == "none") return RuleBreak{at + "bill_by", "T&M phases require a rate source"};
    if (p.invoiceBy != "actuals") return RuleBreak{at + "invoice_by", "T&M phases invoice actual time"};
    if (p.fixedFeeMinor) return RuleBreak{at + "fixed_fee_minor", "T&M phases cannot have a fixed fee"};
    // For example, billBy "project" with no rate breaks the rate rule, while billBy "tasks" must
    // carry no phase rate.
    if (p.billBy == "project" && !p.hourlyRateMinor)
      return RuleBreak{at + "hourly_rate_minor", "a phase hourly rate is required when billing by phase"};
    if (p.billBy != "project" && p.hourlyRateMinor)
      return RuleBreak{at + "hourly_rate_minor", "a phase hourly rate is only valid when billing by phase"};
    return std::nullopt;
  }
  if (p.billBy != "none") return RuleBreak{at + "bill_by", "fixed-fee phases must use bill_by none"};
  if (p.invoiceBy == "actuals") return RuleBreak{at + "invoice_by", "fixed-fee phases cannot invoice actuals"};
  if (!p.fixedFeeMinor) return RuleBreak{at + "fixed_fee_minor", "fixed-fee phases require a fee"};
  if (p.hourlyRateMinor) return RuleBreak{at + "hourly_rate_minor", "fixed-fee phases cannot have an hourly rate"};
  return std::nullopt;
}

std::optional<RuleBreak> budgetRule(const PhaseBudgetDraft& b, const std::string& at,
                                    const std::string& projectCurrency) {
  const std::string path = at + "budget.currency";
  // Effort-hours budgets carry no currency. Every other measure needs one equal to the project's,
  // compared as exact strings.
  if (b.measure == "effort_hours") {
    if (b.currency) return RuleBreak{path, "currency must be null for effort-hours budgets"};
    return std::nullopt;
  }
  if (!b.currency) return RuleBreak{path, "currency is required for money budgets"};
  if (*b.currency != projectCurrency)
    return RuleBreak{path, "currency must be the project's currency (" + projectCurrency + ")"};
  return std::nullopt;
}

}  // namespace

std::optional<RuleBreak> firstBrokenRule(const ManualProjectDraft& draft, const std::string& projectCurrency) {
  if (draft.clientId && draft.clientName)
    return RuleBreak{"client_name", "client_id and client_name are mutually exclusive"};
  // Only phases with their own pricing require a client; a draft whose phases all inherit may have
  // none.
  const bool priced = std::any_of(draft.phases.begin(), draft.phases.end(), [](const PhaseDraft& p) { return !p.inherits; });
  if (priced && !draft.clientId && !draft.clientName)
    return RuleBreak{"project.client_id", "a client is required when creating commercial phases"};
  // Checked before the per-phase loop, so an oversized draft is refused without reporting phase
  // faults.
  if (draft.phases.size() > kMaxPhasesPerProject)
    return RuleBreak{"phases", "a project can have at most 100 phases"};
  std::set<std::string> names, catalog;
  for (std::size_t i = 0; i < draft.phases.size(); ++i) {
    const auto& p = draft.phases[i];
    // Paths look like "phases.2.bill_by".
    const std::string at = "phases." + std::to_string(i) + ".";
    // Inheriting phases skip the pricing and budget rules, but still take part in the uniqueness
    // checks.
    if (!p.inherits)
      if (auto broken = pricingRule(p, at)) return broken;
    if (p.budget && !p.inherits)
      if (auto broken = budgetRule(*p.budget, at, projectCurrency)) return broken;
    // Names are compared in folded form, so two names that fold alike count as duplicates.
    if (!names.insert(foldName(p.name)).second) return RuleBreak{at + "name", "phase names must be unique"};
    if (p.phaseId && !catalog.insert(*p.phaseId).second)
      return RuleBreak{at + "phase_id", "catalog phases must be unique"};
  }
  return std::nullopt;
}

}  // namespace velmora
