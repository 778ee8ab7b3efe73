/*
 * Values a project's time against its budget. spendOf walks the entries once per line, counting
 * all seconds and, for billable entries, money at the rate hourlyRateFor gives under the project's
 * billing mode. hoursLine or feesLine turns that spend into a line with remaining amount,
 * percentage and warning level. computeBudgetStatus builds one line per active budgeted allocation
 * for task budgets and makes the project line their sum; otherwise the project line covers every
 * entry given.
 */
#include "domain/budget.h"

#include <cmath>

#include "domain/time_rules.h"

namespace velmora {

namespace {

std::int64_t secondsOf(const TimeEntry& e, Millis now) {
  // A running timer counts the larger of its stored seconds and the time elapsed since it started,
  // so stored time is never reduced.
  if (!e.isRunning || !e.timerStartedAt) return e.hoursSeconds;
  return std::max<std::int64_t>(e.hoursSeconds, timerSeconds(*e.timerStartedAt, now));
}

bool sameOpt(const OptString& a, const OptString& b) { return a == b; }

OptInt entryRate(const BudgetInputs& in, const TimeEntry& e) {
  return hourlyRateFor({in.project.billBy, in.project.hourlyRateMinor}, e, in.assignments, in.tasks, in.people);
}

// One rate for a whole line, so a money budget can also be read as hours.
OptInt lineRate(const BudgetInputs& in, const TaskAssignment* allocation) {
  const auto& p = in.project;
  if (p.billBy == "project") return p.hourlyRateMinor;
  if (p.billBy == "tasks" && allocation) {
    if (allocation->hourlyRateMinor) return allocation->hourlyRateMinor;
    auto t = in.tasks.find(allocation->taskId);
    if (t != in.tasks.end()) return t->second.defaultHourlyRateMinor;
  }
  return std::nullopt;
}

// Example: 15,000 minor units at 6,000 an hour is 9,000 seconds, two and a half hours. Callers
// only pass a positive rate.
std::int64_t toSeconds(std::int64_t minor, std::int64_t rate) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(minor) * 3600.0 / static_cast<double>(rate)));
}

struct Spend {
  std::int64_t seconds = 0;
  std::int64_t minor = 0;
  std::int64_t missingRates = 0;
};

template <typename Pred>
Spend spendOf(const BudgetInputs& in, Pred matches) {
  Spend s;
  for (const auto& e : in.entries) {
    if (!matches(e)) continue;
    const auto seconds = secondsOf(e, in.now);
    s.seconds += seconds;
    // Non-billable time still adds seconds but never money or a missing-rate count.
    if (!e.billable) continue;
    const auto rate = entryRate(in, e);
    if (!rate) {
      ++s.missingRates;
      continue;
    }
    s.minor += valueOfTime(seconds, *rate);
  }
  return s;
}

// No budget or a non-positive one gives no percentage, which keeps the warning level at none.
OptInt percentOf(std::int64_t spent, std::int64_t budget) {
  if (budget <= 0) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(static_cast<double>(spent) * 100.0 / static_cast<double>(budget)));
}

BudgetLine hoursLine(const Spend& s, OptInt budget, const std::optional<double>& threshold) {
  BudgetLine l;
  l.spentSeconds = s.seconds;
  if (!budget) return l;
  l.budgetSeconds = *budget;
  l.remainingSeconds = *budget - s.seconds;
  l.pctUsed = percentOf(s.seconds, *budget);
  // Rounding can reach 100 before spend passes budget: 99.6 % rounds to 100 and marks the line
  // over budget.
  l.isOverBudget = s.seconds > *budget || (l.pctUsed && *l.pctUsed >= 100);
  l.warnLevel = warnLevelFor(l.pctUsed, threshold);
  return l;
}

BudgetLine feesLine(const Spend& s, OptInt budget, OptInt rate, const OptString& currency,
                    const std::optional<double>& threshold) {
  BudgetLine l;
  l.spentSeconds = s.seconds;
  l.spentMinor = s.minor;
  l.currency = currency;
  l.missingBillableRateCount = s.missingRates;
  if (s.missingRates > 0) l.dataStatus = "incomplete";
  if (!budget) return l;
  l.budgetMinor = *budget;
  l.remainingMinor = *budget - s.minor;
  if (rate && *rate > 0) {
    l.budgetSeconds = toSeconds(*budget, *rate);
    l.remainingSeconds = toSeconds(*l.remainingMinor, *rate);
  }
  // When any billable entry lacks a rate the money spent is understated, so the percentage and
  // over-budget flag stay unset rather than showing a low figure.
  if (l.dataStatus == "complete") {
    l.pctUsed = percentOf(s.minor, *budget);
    l.isOverBudget = s.minor > *budget || (l.pctUsed && *l.pctUsed >= 100);
  }
  l.warnLevel = warnLevelFor(l.pctUsed, threshold);
  return l;
}

}  // namespace

OptInt hourlyRateFor(const RateSource& source, const TimeEntry& e, const std::vector<TaskAssignment>& assignments,
                     const std::map<std::string, Task>& tasks, const std::map<std::string, UserAssignment>& people) {
  if (source.billBy == "project") return source.hourlyRateMinor;
  if (source.billBy == "tasks") {
    for (const auto& a : assignments)
      if (a.taskId == e.taskId && a.phaseId == e.phaseId && a.hourlyRateMinor) return a.hourlyRateMinor;
    auto t = tasks.find(e.taskId);
    return t == tasks.end() ? std::nullopt : t->second.defaultHourlyRateMinor;
  }
  if (source.billBy == "people") {
    auto u = people.find(e.userId);
    return u == people.end() ? std::nullopt : u->second.hourlyRateMinor;
  }
  return std::nullopt;
}

std::int64_t valueOfTime(std::int64_t seconds, std::int64_t hourlyRateMinor) {
  // Example: 5,400 seconds at 8,000 an hour is 12,000 minor units.
  return static_cast<std::int64_t>(
      std::llround(static_cast<double>(seconds) * static_cast<double>(hourlyRateMinor) / 3600.0));
}

std::int64_t countedSeconds(const TimeEntry& e, Millis now) { return secondsOf(e, now); }

bool isMoneyBudget(const std::string& budgetBy) {
  return budgetBy == "project_fees" || budgetBy == "task_fees";
}

std::string warnLevelFor(const OptInt& pctUsed, const std::optional<double>& threshold) {
  if (!pctUsed) return "none";
  if (*pctUsed >= 100) return "red";
  // The threshold is compared as a double and inclusively: 80 against 80.0 is amber.
  if (threshold && static_cast<double>(*pctUsed) >= *threshold) return "amber";
  return "none";
}

std::pair<OptString, OptString> budgetWindow(const Project& project, DayNumber on) {
  if (!project.budgetIsMonthly) return {std::nullopt, std::nullopt};
  const std::string day = formatDate(on);
  // Relies on formatDate giving year, month and day at fixed positions, year first.
  const int year = std::stoi(day.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(day.substr(5, 2)));
  const DayNumber first = daysFromCivil(year, month, 1);
  // December wraps to January of the next year; ending the day before the next month starts covers
  // every month length and leap years.
  const DayNumber next = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
  return {formatDate(first), formatDate(next - 1)};
}

BudgetStatus computeBudgetStatus(const BudgetInputs& in) {
  const auto& p = in.project;
  BudgetStatus status;
  status.budgetBy = p.budgetBy;
  status.budgetIsMonthly = p.budgetIsMonthly;
  status.overBudgetPct = p.overBudgetPct;
  const auto threshold = p.overBudgetPct;
  const bool fees = isMoneyBudget(p.budgetBy);
  const bool perActivity = p.budgetBy == "task_hours" || p.budgetBy == "task_fees";
  const auto lineFor = [&](const Spend& spent, OptInt budget, const TaskAssignment* allocation) {
    return fees ? feesLine(spent, budget, lineRate(in, allocation), p.effectiveCurrency, threshold)
                : hoursLine(spent, budget, threshold);
  };

  OptInt projectBudget;
  if (p.budgetBy == "project_hours" || p.budgetBy == "project_fees") projectBudget = p.budgetAmount;
  Spend projectSpend = spendOf(in, [](const TimeEntry&) { return true; });
  if (perActivity) {
    // The project line adds up the budgeted activities: their budgets against their use.
    Spend budgetedSpend;
    std::int64_t budgetSum = 0;
    for (const auto& a : in.assignments) {
      // Inactive allocations and those without a budget get no line and add nothing to the project
      // sum.
      if (!a.isActive || !a.budgetAmount) continue;
      const auto spent = spendOf(in, [&](const TimeEntry& e) { return e.taskId == a.taskId && sameOpt(e.phaseId, a.phaseId); });
      budgetedSpend.seconds += spent.seconds;
      budgetedSpend.minor += spent.minor;
      budgetedSpend.missingRates += spent.missingRates;
      budgetSum += *a.budgetAmount;
      auto line = lineFor(spent, a.budgetAmount, &a);
      line.phaseId = a.phaseId;
      line.taskId = a.taskId;
      status.assignments.push_back(std::move(line));
    }
    // The project line switches to the allocations' sum only when at least one is budgeted; time
    // on unbudgeted activities then drops out of it. With none, a task budget's project line has
    // spend but no budget amount.
    if (!status.assignments.empty()) {
      projectBudget = budgetSum;
      projectSpend = budgetedSpend;
    }
  }
  status.project = lineFor(projectSpend, projectBudget, nullptr);
  return status;
}

}  // namespace velmora
