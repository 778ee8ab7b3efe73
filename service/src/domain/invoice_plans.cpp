/*
 * Builds and checks the invoice plans of fixed-fee scopes as lists of components.
 * defaultComponents gives a fee's starting single-component plan, and fitsTerms tells whether a
 * plan still matches its terms. replanComponents keeps a plan that still fits, or else rebuilds
 * it, matching new milestone drafts to old ones so unchanged milestones keep their records.
 * milestonesFault gives the message for drafts that cannot form a plan.
 */
#include "domain/invoice_plans.h"

#include <algorithm>

namespace velmora {

namespace {

// Id, org, scope, due date and position stay at their defaults for the caller to fill.
InvoiceComponent single(const std::string& kind, const std::string& label, const std::string& state,
                        std::int64_t amount) {
  InvoiceComponent c;
  c.componentKind = kind;
  c.label = label;
  c.amountMinor = amount;
  c.eligibilityState = state;
  return c;
}

}  // namespace

bool ownsFixedFee(const CommercialTerms* own) {
  // Null terms, other pricing models, and a missing or non-positive fee all mean no plan.
  return own && own->pricingModel == "fixed_fee" && own->fixedFeeMinor.value_or(0) > 0;
}

std::vector<InvoiceComponent> defaultComponents(const CommercialTerms& terms) {
  const std::int64_t fee = terms.fixedFeeMinor.value_or(0);
  // Upfront is eligible at once; milestones and completion start pending.
  if (terms.invoiceBy == "upfront") return {single("upfront", "Upfront", "eligible", fee)};
  if (terms.invoiceBy == "milestones") return {single("milestone", "Milestone 1", "pending", fee)};
  // Any invoice-by other than upfront or milestones gets a completion component.
  return {single("completion", "Completion", "pending", fee)};
}

bool fitsTerms(const std::vector<InvoiceComponent>& components, const CommercialTerms& terms) {
  if (components.empty()) return false;
  std::int64_t sum = 0;
  for (const auto& c : components) sum += c.amountMinor;
  // A missing fee counts as 0, so only components summing to 0 fit.
  if (sum != terms.fixedFeeMinor.value_or(0)) return false;
  // Any number of milestones fits, provided their sum matched above.
  if (terms.invoiceBy == "milestones")
    return std::all_of(components.begin(), components.end(),
                       [](const InvoiceComponent& c) { return c.componentKind == "milestone"; });
  const std::string kind = terms.invoiceBy == "upfront" ? "upfront" : "completion";
  // Upfront and completion plans fit only as exactly one component of that kind.
  return components.size() == 1 && components[0].componentKind == kind;
}

bool isLocked(const std::vector<InvoiceComponent>& components) {
  return std::any_of(components.begin(), components.end(),
                     [](const InvoiceComponent& c) { return c.eligibilityState == "invoiced"; });
}

std::string minorAsDecimal(std::int64_t minor) {
  const bool negative = minor < 0;
  // Negates in unsigned arithmetic, so the smallest int64 still yields its magnitude without
  // overflow.
  const std::uint64_t abs = negative ? 0 - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
  std::string cents = std::to_string(abs % 100);
  // Pads to two digits: -5 gives "-0.05".
  if (cents.size() < 2) cents = "0" + cents;
  return (negative ? "-" : "") + std::to_string(abs / 100) + "." + cents;
}

std::optional<std::string> milestonesFault(const std::vector<MilestoneDraft>& milestones, std::int64_t feeMinor) {
  if (milestones.empty()) return "Add at least one milestone.";
  std::int64_t sum = 0;
  for (const auto& m : milestones) {
    // Checks stop at the first bad milestone, so the sum message appears only when every milestone
    // has a name and a positive amount.
    if (m.label.empty() || !m.amountMinor || *m.amountMinor <= 0)
      return "Every milestone needs a name and a positive amount.";
    sum += *m.amountMinor;  // each amount is bounded by the caller, so the sum cannot overflow
  }
  if (sum != feeMinor) return "Milestone amounts must equal " + minorAsDecimal(feeMinor) + ".";
  return std::nullopt;
}

std::vector<InvoiceComponent> replanComponents(const std::vector<InvoiceComponent>& existing,
                                               const CommercialTerms& terms, const std::string& invoiceBy,
                                               const std::vector<MilestoneDraft>& milestones) {
  if (invoiceBy != "milestones") {
    CommercialTerms next = terms;
    next.invoiceBy = invoiceBy;
    // An existing upfront or completion plan that already fits is kept as is, ids and state
    // included.
    if (fitsTerms(existing, next)) return existing;
    return defaultComponents(next);
  }
  std::vector<bool> taken(existing.size(), false);
  std::vector<InvoiceComponent> out;
  // Reads every draft's amount, so the drafts are expected to have passed milestonesFault.
  for (std::size_t i = 0; i < milestones.size(); ++i) {
    const auto& m = milestones[i];
    InvoiceComponent c;
    for (std::size_t j = 0; j < existing.size(); ++j) {
      const auto& e = existing[j];
      // Takes the first unclaimed old milestone with the same label, amount and due date. `taken`
      // stops two identical drafts from claiming the same record.
      if (!taken[j] && e.componentKind == "milestone" && e.label == m.label && e.amountMinor == *m.amountMinor &&
          e.dueOn == m.dueOn) {
        taken[j] = true;
        c = e;
        break;
      }
    }
    // An unmatched draft starts from a default component: empty id and "pending" state.
    c.componentKind = "milestone";
    c.label = m.label;
    c.amountMinor = *m.amountMinor;
    c.dueOn = m.dueOn;
    // Positions are renumbered 0, 1, 2… in draft order, overwriting a matched milestone's old
    // position.
    c.position = static_cast<std::int64_t>(i);
    out.push_back(c);
  }
  return out;
}

}  // namespace velmora
