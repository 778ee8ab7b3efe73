#pragma once
// Pure rules of time tracking: billability, locks, targets and progress.
#include <optional>
#include <string>
#include <vector>

#include "domain/limits.h"
#include "domain/records.h"
#include "util/dates.h"

namespace velmora {

// The entry is billable unless the project bills nothing; then the activity
// allocation for this phase decides, else the activity's own default.
bool decideBillable(const Project& project, const std::optional<TaskAssignment>& assignment,
                    const Task& task);

// Seconds a timer started at startedAt has run by now, as it would be
// stopped: never below zero nor beyond one entry's limit.
std::int64_t timerSeconds(Millis startedAt, Millis now);

enum class LockReason { Invoice, Approval };
struct LockRefusal {
  std::string code;
  std::string message;
};
std::optional<LockRefusal> lockRefusal(const TimeEntry& entry, bool weekApproved);
LockRefusal approvalRefusal();

// The schedule with the latest effectiveFrom not after the day.
const TargetSchedule* scheduleInForce(const std::vector<TargetSchedule>& schedules,
                                      const std::string& day);
// Total and billable target seconds of one day.
std::pair<std::int64_t, std::int64_t> targetOn(const TargetSchedule* schedule, DayNumber day);
// Weekly capacity spread over Monday to Friday, billable 80 %.
TargetSchedule derivedFromCapacity(std::int64_t weeklyCapacitySeconds);
inline constexpr const char* kDerivedScheduleDate = "1900-01-01";

std::optional<std::string> validateWeekTargets(const WeekTargets& seconds);

struct DayLog {
  std::int64_t total = 0;
  std::int64_t billable = 0;
};

struct DailyProgress {
  std::int64_t totalTarget = 0, totalLogged = 0, billableTarget = 0, billableLogged = 0;
  double totalFraction = 0, billableFraction = 0;
  int streakDays = 0;
};

// logs[i] holds day (today - i); a streak counts consecutive days that met a
// non-zero target, skipping days without one, and today only once it is met.
DailyProgress computeProgress(const std::vector<TargetSchedule>& schedules, DayNumber today,
                              const std::vector<DayLog>& logs);

std::optional<std::string> favouriteUnavailableReason(const Favourite& f);

}  // namespace velmora
