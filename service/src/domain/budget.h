#pragma once
// Budget use of one project: the project line and one line per budgeted
// activity allocation, valued from the entries of the budget's window.
// Pure: the caller loads the records and picks the entries.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "util/dates.h"

namespace velmora {

struct BudgetLine {
  OptInt budgetSeconds, spentSeconds, remainingSeconds;
  OptInt budgetMinor, spentMinor, remainingMinor;
  OptString currency;
  OptInt pctUsed;
  bool isOverBudget = false;
  std::string warnLevel = "none";     // none, amber, red
  std::string dataStatus = "complete";  // complete, incomplete
  std::int64_t missingBillableRateCount = 0;
  // Lines of activity allocations only.
  OptString phaseId, taskId;
};

struct BudgetStatus {
  std::string budgetBy = "none";
  bool budgetIsMonthly = false;
  std::optional<double> overBudgetPct;
  BudgetLine project;
  std::vector<BudgetLine> assignments;
};

struct BudgetInputs {
  const Project& project;
  const std::vector<TaskAssignment>& assignments;  // of this project
  const std::map<std::string, Task>& tasks;
  const std::map<std::string, UserAssignment>& people;  // by user id, this project
  const std::vector<TimeEntry>& entries;  // of this project, inside the window
  Millis now = 0;                          // running timers count up to now
};

// Where hourly rates come from: `billBy` project (or a scope's own rate)
// uses `hourlyRateMinor`; tasks, the activity allocation's rate for the
// entry's phase, else the activity's default; people, the person's
// allocation; none, no rate.
struct RateSource {
  std::string billBy;
  OptInt hourlyRateMinor;
};

// The one rating rule: the hourly rate an entry is charged at.
OptInt hourlyRateFor(const RateSource& source, const TimeEntry& e, const std::vector<TaskAssignment>& assignments,
                     const std::map<std::string, Task>& tasks, const std::map<std::string, UserAssignment>& people);
// Seconds at an hourly rate, in minor units, rounded half away from zero.
std::int64_t valueOfTime(std::int64_t seconds, std::int64_t hourlyRateMinor);
// An entry's seconds, a running timer's counted up to now (within its bound).
std::int64_t countedSeconds(const TimeEntry& e, Millis now);

// Budget kinds whose amounts are money (minor units) rather than seconds.
bool isMoneyBudget(const std::string& budgetBy);

// No percentage: none; 100 % or more: red; at or over the threshold: amber.
std::string warnLevelFor(const OptInt& pctUsed, const std::optional<double>& threshold);

// The calendar month holding `on` for monthly budgets, else no bounds.
std::pair<OptString, OptString> budgetWindow(const Project& project, DayNumber on);

BudgetStatus computeBudgetStatus(const BudgetInputs& in);

}  // namespace velmora
