#pragma once
// A client project's commercial scopes with their setup state and terms,
// and the use of their internal budgets, as replies carry them (the scopes
// call and the project dashboard).
#include <nlohmann/json.hpp>
#include <vector>

#include "domain/commercial.h"
#include "storage/store.h"

namespace velmora::api {

struct CommercialView {
  ScopeBook book;
  std::vector<InternalBudget> budgets;
  const InternalBudget* budgetOf(const std::string& scopeId) const;
};

CommercialView loadCommercialView(Tx& tx, const Project& project, const std::string& timezone);

// `showMoney`: rates and fees, else null.
nlohmann::json scopesJson(const CommercialView& view, bool showMoney);

// One row per phase scope: its budget (or none) and its use by the phase's
// time, valued at the terms that price that time.
// `entries`: all of the project's entries; monthly budgets count the month
// holding `today`. Money amounts are null for viewers without money rights.
nlohmann::json phaseBudgetsJson(const CommercialView& view, const std::vector<TimeEntry>& entries,
                                const RatingContext& rating, DayNumber today, Millis now, bool showMoney);

}  // namespace velmora::api
