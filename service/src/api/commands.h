#pragma once
// Request bodies of the time-entry and timer calls turned into validated
// commands. Self-contained (JSON in, command or ApiError out) so it can be
// exercised without a server or a database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/body.h"
#include "domain/limits.h"

namespace velmora::api {

inline constexpr std::size_t kMaxNotesLength = 5000;

struct CreateEntryCommand {
  std::string projectId;
  std::string taskId;
  std::optional<std::string> phaseId;
  std::optional<std::string> workItemId;
  std::string spentDate;
  std::int64_t hoursSeconds = 0;
  std::optional<std::string> notes;
  std::optional<std::string> idempotencyKey;
};

struct UpdateEntryCommand {
  Field<std::int64_t> hoursSeconds;
  Field<std::string> notes;
  Field<std::string> spentDate;
  Field<std::string> projectId;
  Field<std::string> taskId;
  Field<std::string> phaseId;
  Field<std::string> workItemId;
};

struct StartTimerCommand {
  std::string projectId;
  std::string taskId;
  std::optional<std::string> phaseId;
  std::optional<std::string> workItemId;
  std::string spentDate;
  std::optional<std::string> notes;
  std::optional<bool> billable;
  std::int64_t initialSeconds = 0;
  std::optional<std::string> idempotencyKey;
};

struct SheetRow {
  std::string region;  // "us", "eu" or "au"
  std::string sheet;
  std::string row;
};

struct TrackStartCommand {
  SheetRow row;
  std::string spentDate;
  std::optional<std::string> notes;
  std::optional<std::string> idempotencyKey;
};

struct TrackLogCommand {
  SheetRow row;
  std::string spentDate;
  std::optional<std::string> startedTime;  // with endedTime, or hoursSeconds
  std::optional<std::string> endedTime;
  std::int64_t hoursSeconds = 0;  // derived from the range when one is given
  std::optional<std::string> notes;
  std::optional<bool> billable;
  std::optional<std::string> idempotencyKey;
};

CreateEntryCommand parseCreateEntry(const Body& body);
UpdateEntryCommand parseUpdateEntry(const Body& body);
StartTimerCommand parseStartTimer(const Body& body);
TrackStartCommand parseTrackStart(const Body& body);
TrackLogCommand parseTrackLog(const Body& body);

// Fuzzing entry: parses text as each of the command kinds above and answers
// how many were accepted. Throws nothing: rejections are expected outcomes.
int validateAllCommandKinds(std::string_view text) noexcept;

}  // namespace velmora::api
