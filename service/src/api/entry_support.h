#pragma once
// Checks shared by every call that writes time: what may be logged where,
// week locks and idempotent replays.
#include <functional>

#include "api/context.h"
#include "domain/time_rules.h"

namespace velmora::api {

struct EntryTarget {
  Project project;
  Task task;
  OptString phaseId;
  std::optional<WorkItem> workItem;
  bool billable = true;
  bool productive = true;
  bool paid = true;
};

// Validates that the caller may log to this project/activity/phase/work item
// and works out the entry's flags. Throws the refusal.
EntryTarget resolveEntryTarget(Tx& tx, const Caller& caller, const std::string& projectId,
                               const std::string& taskId, const OptString& phaseId,
                               const OptString& workItemId);
void ensureCanLogTo(Tx& tx, const Caller& caller, const Project& project);
// Whether the day falls in one of the person's approved weeks, judged by the
// dates that were approved rather than by the current week start.
bool weekIsApproved(Tx& tx, const Caller& caller, const std::string& userId,
                    const std::string& spentDate);
void refuseIfLocked(Tx& tx, const Caller& caller, const TimeEntry& entry);
// An explicit flag may turn billable off, never on against the rules.
bool applyBillableChoice(bool decided, const std::optional<bool>& requested);

// Runs the write once per (caller, key): a retry with the same request gets
// the first reply; the same key with a different request is refused. Runs
// inside the caller's transaction.
http::Response idempotent(Tx& tx, const Ctx& ctx, const OptString& key,
                          const std::function<http::Response()>& write);

TimeEntry newEntry(const Ctx& ctx, const EntryTarget& target, const std::string& spentDate);

}  // namespace velmora::api

namespace velmora::api {
// Stops a running entry now and stores its final duration.
TimeEntry stopRunningTimer(Tx& tx, const Ctx& ctx, const TimeEntry& running);
}  // namespace velmora::api
