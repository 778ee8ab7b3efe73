#pragma once
// Invoice plans of fixed fees: when each part of a scope's fee becomes
// invoiceable. A scope owning a positive fixed fee has one plan, made of
// components ("upfront", "completion" or "milestone") whose amounts add up to
// the fee exactly. Pure: callers load and store the records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

struct InvoiceComponent {
  std::string id, orgId, scopeId;
  std::string componentKind = "milestone";  // upfront, completion, milestone
  std::int64_t position = 0;
  std::string label;
  std::int64_t amountMinor = 0;
  OptString dueOn;                          // YYYY-MM-DD
  std::string eligibilityState = "pending";  // pending, eligible, invoiced
  std::int64_t createdAt = 0;
};

// A milestone as a caller plans it.
struct MilestoneDraft {
  std::string label;  // trimmed
  std::optional<std::int64_t> amountMinor;
  OptString dueOn;
};

// Whether a scope whose own newest terms are these has a plan.
bool ownsFixedFee(const CommercialTerms* own);

// The plan a fee starts with: invoiced upfront, one component ready to
// invoice at once; on completion, one waiting for it; by milestones, one
// milestone of the whole fee. Ids are the caller's.
std::vector<InvoiceComponent> defaultComponents(const CommercialTerms& terms);

// Whether the components still fit the terms: the kinds their invoice-by
// asks for, adding up to the fee.
bool fitsTerms(const std::vector<InvoiceComponent>& components, const CommercialTerms& terms);

// Once part of a plan was invoiced, the plan no longer changes.
bool isLocked(const std::vector<InvoiceComponent>& components);

// Why these milestones cannot plan the fee; none when they can.
std::optional<std::string> milestonesFault(const std::vector<MilestoneDraft>& milestones, std::int64_t feeMinor);

// The components that replace `existing` for the new invoice-by. A milestone
// planned as before (same name, amount and date) keeps its identity and
// state, as does the single upfront or completion component when the
// invoice-by stays; new ones get empty ids. Positions follow the drafts.
std::vector<InvoiceComponent> replanComponents(const std::vector<InvoiceComponent>& existing,
                                               const CommercialTerms& terms, const std::string& invoiceBy,
                                               const std::vector<MilestoneDraft>& milestones);

// "1000.00" for 100000 minor units.
std::string minorAsDecimal(std::int64_t minor);

}  // namespace velmora
