#pragma once
// The rules of a project made together with its phases: which client it
// belongs to and how each phase may be priced and budgeted. Pure: the
// handler reads the body into these drafts (types, ranges, strict objects)
// and the first rule broken is refused with its field's path.
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

constexpr std::size_t kMaxPhasesPerProject = 100;

struct PhaseBudgetDraft {
  std::string measure;  // effort_hours, labour_cost, chargeable_value
  std::int64_t amount = 0;
  OptString currency;
  double warningPercent = 80;
  std::string resetPeriod = "none";
  std::int64_t effectiveFrom = 0;
};

struct PhaseDraft {
  OptString phaseId;  // a catalog phase, else a new one
  std::string name;   // trimmed
  // Priced by the project's own terms (as a template's phases are): the
  // pricing and budget below are unused.
  bool inherits = false;
  std::string pricingModel;  // time_and_materials, fixed_fee
  std::string billBy;        // project (the phase's rate), tasks, people, none
  std::string invoiceBy;     // actuals, upfront, completion
  std::int64_t effectiveFrom = 0;
  OptInt hourlyRateMinor, fixedFeeMinor;
  std::optional<PhaseBudgetDraft> budget;
};

struct ManualProjectDraft {
  OptString clientId, clientName;
  std::vector<PhaseDraft> phases;
};

struct RuleBreak {
  std::string path, message;
};

// `projectCurrency`: the currency the new project will be in, which a money
// budget must use.
std::optional<RuleBreak> firstBrokenRule(const ManualProjectDraft& draft, const std::string& projectCurrency);

}  // namespace velmora
