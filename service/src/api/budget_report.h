#pragma once
// The budget status of one project as replies carry it (the budget-status
// call and the project dashboard). Money goes only to those who may see the
// project's money; the others get null in its place.
#include <nlohmann/json.hpp>
#include <vector>

#include "domain/records.h"
#include "storage/store.h"
#include "util/dates.h"

namespace velmora::api {

// `on`: a day of the month that counts for monthly budgets. `projectEntries`:
// all of the project's entries when the caller has them already.
nlohmann::json budgetStatusJson(Tx& tx, const Project& project, DayNumber on, Millis now, bool showMoney,
                                const std::vector<TimeEntry>* projectEntries = nullptr);

}  // namespace velmora::api
