/*
 * Implements the pure time-tracking rules declared alongside: billability, timer length, edit
 * locks, target schedules, week-target checks and daily progress with its streak. computeProgress
 * builds on scheduleInForce and targetOn. For each day it looks up the schedule by that day's ISO
 * date string, then reads the weekday's pair of seconds. derivedFromCapacity produces a schedule
 * in the same fourteen-slot layout, so it can stand in wherever a stored schedule is used. Nothing
 * here touches storage or shared state.
 */
#include "domain/time_rules.h"

#include <algorithm>

namespace velmora {

bool decideBillable(const Project& project, const std::optional<TaskAssignment>& assignment,
                    const Task& task) {
  // The project-level checks come first, so a non-billable project wins even over an assignment
  // marked billable.
  if (project.type == "non_billable" || project.billBy == "none") return false;
  if (assignment) return assignment->billable;
  return task.defaultBillable;
}

std::int64_t timerSeconds(Millis startedAt, Millis now) {
  // Integer division drops partial seconds. A start later than now gives a negative difference,
  // which is clamped to 0, and a very long run is capped at kMaxEntrySeconds.
  return std::clamp<std::int64_t>((now - startedAt) / 1000, 0, kMaxEntrySeconds);
}

LockRefusal approvalRefusal() {
  return {"APPROVAL_LOCKED", "This week has been approved and can no longer be changed."};
}

std::optional<LockRefusal> lockRefusal(const TimeEntry& entry, bool weekApproved) {
  // The invoice is checked before approval, so an invoiced entry in an approved week reports
  // PERIOD_LOCKED.
  if (entry.invoiceId)
    return LockRefusal{"PERIOD_LOCKED", "This entry is on an invoice and can no longer be changed."};
  if (weekApproved) return approvalRefusal();
  return std::nullopt;
}

const TargetSchedule* scheduleInForce(const std::vector<TargetSchedule>& schedules,
                                      const std::string& day) {
  const TargetSchedule* best = nullptr;
  // ISO date strings sort like the days they name. Strict greater-than keeps the first of two
  // schedules with the same effectiveFrom. The result is null when every schedule starts after the
  // day.
  for (const auto& s : schedules)
    if (s.effectiveFrom <= day && (!best || s.effectiveFrom > best->effectiveFrom)) best = &s;
  return best;
}

std::pair<std::int64_t, std::int64_t> targetOn(const TargetSchedule* schedule, DayNumber day) {
  if (!schedule) return {0, 0};
  // Slots pair up per weekday: Monday reads 0 and 1, Sunday (isoWeekday 7) reads 12 and 13.
  const auto i = static_cast<std::size_t>(isoWeekday(day) - 1) * 2;
  return {schedule->seconds[i], schedule->seconds[i + 1]};
}

TargetSchedule derivedFromCapacity(std::int64_t weeklyCapacitySeconds) {
  TargetSchedule s;
  s.effectiveFrom = kDerivedScheduleDate;
  // A weekly 144000 gives 28800 per weekday and a billable 28800*4/5 = 23040. Saturday and Sunday
  // keep the array's zeros, and a remainder below 5 seconds is dropped.
  const std::int64_t perDay = weeklyCapacitySeconds / 5;
  for (std::size_t d = 0; d < 5; ++d) {
    s.seconds[d * 2] = perDay;
    s.seconds[d * 2 + 1] = perDay * 4 / 5;
  }
  return s;
}

std::optional<std::string> validateWeekTargets(const WeekTargets& seconds) {
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (std::size_t d = 0; d < 7; ++d) {
    const auto total = seconds[d * 2], billable = seconds[d * 2 + 1];
    // 86400 is one day in seconds and bounds both figures; only the first failing day's message is
    // returned.
    if (total < 0 || total > 86400 || billable < 0 || billable > 86400)
      return std::string(kDays[d]) + ": enter hours between 0 and 24";
    if (billable > total) return std::string(kDays[d]) + " billable hours can't exceed total hours";
  }
  return std::nullopt;
}

DailyProgress computeProgress(const std::vector<TargetSchedule>& schedules, DayNumber today,
                              const std::vector<DayLog>& logs) {
  DailyProgress p;
  const auto targetFor = [&](DayNumber day) {
    return targetOn(scheduleInForce(schedules, formatDate(day)), day);
  };
  const auto [total, billable] = targetFor(today);
  p.totalTarget = total;
  p.billableTarget = billable;
  // Logged figures come only from logs[0], today; with no logs they stay zero.
  if (!logs.empty()) {
    p.totalLogged = logs[0].total;
    p.billableLogged = logs[0].billable;
  }
  // A zero target yields a fraction of 0 instead of a division by zero.
  p.totalFraction = total > 0 ? static_cast<double>(p.totalLogged) / static_cast<double>(total) : 0;
  p.billableFraction =
      billable > 0 ? static_cast<double>(p.billableLogged) / static_cast<double>(billable) : 0;

  for (std::size_t i = 0; i < logs.size(); ++i) {
    const DayNumber day = today - static_cast<DayNumber>(i);
    const auto target = targetFor(day).first;
    if (target <= 0) continue;  // days off neither extend nor break a streak
    // Today counts when met but never breaks the streak when short. Example: today short,
    // yesterday and the day before met, three days ago short gives a streak of 2.
    if (logs[i].total >= target) {
      ++p.streakDays;
    } else if (i != 0) {
      break;  // today may still be under way
    }
  }
  return p;
}

std::optional<std::string> favouriteUnavailableReason(const Favourite& f) {
  // Project, then activity, then phase: only the first reason that applies is reported.
  if (f.projectArchived) return "The project has been archived.";
  if (f.taskArchived) return "The activity has been archived.";
  if (f.phaseDetached) return "The phase is no longer part of the project.";
  return std::nullopt;
}

}  // namespace velmora
