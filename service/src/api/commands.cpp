/*
 * Turns a parsed request Body into one of five command structs. Each field is read through Body's
 * typed getters, which throw an ApiError on a wrong type or an out-of-range value. The helpers in
 * the anonymous namespace read notes, the idempotency key and the region/sheet/row triple the same
 * way for every command. Create and start-timer commands reduce optional fields to plain
 * optionals. The update command keeps Body's Field wrappers, so its caller can tell a key left out
 * from a key sent as null. validateAllCommandKinds runs one text through every parser and counts
 * how many accept it.
 */
#include "api/commands.h"

#include "api/error.h"
#include "util/dates.h"

namespace velmora::api {

namespace {

std::optional<std::string> notesOf(const Body& body) {
  auto notes = body.string("notes", kMaxNotesLength);
  return notes.value;
}

std::optional<std::string> idempotencyKeyOf(const Body& body) {
  return body.uuid("idempotency_key").value;
}

// Sheet and row ids are numbers in the source system; links carry them as text.
std::string numericId(const Body& body, const std::string& key) {
  const auto& raw = body.raw();
  auto it = raw.find(key);
  if (it == raw.end() || it->is_null()) throw badRequest(key + " is required");
  std::string text;
  if (it->is_number_unsigned()) {
    text = std::to_string(it->get<std::uint64_t>());
  } else if (it->is_string()) {
    text = it->get<std::string>();
  } else {
    throw badRequest(key + " must be a numeric id");
  }
  if (text.empty() || text.size() > 24 || text.find_first_not_of("0123456789") != std::string::npos)
    throw badRequest(key + " must be a numeric id");
  return text;
}

// The region must be one of the three listed codes; sheet and row both go through numericId, so
// both are required.
SheetRow sheetRowOf(const Body& body) {
  SheetRow r;
  r.region = body.requiredEnum("region", {"us", "eu", "au"});
  r.sheet = numericId(body, "sheet");
  r.row = numericId(body, "row");
  return r;
}

}  // namespace

CreateEntryCommand parseCreateEntry(const Body& body) {
  CreateEntryCommand c;
  c.projectId = body.requiredUuid("project_id");
  c.taskId = body.requiredUuid("task_id");
  c.phaseId = body.uuid("phase_id").value;
  c.workItemId = body.uuid("work_item_id").value;
  c.spentDate = body.requiredDate("spent_date");
  c.hoursSeconds = body.requiredInt("hours_seconds", 0, kMaxEntrySeconds);
  c.notes = notesOf(body);
  c.idempotencyKey = idempotencyKeyOf(body);
  return c;
}

UpdateEntryCommand parseUpdateEntry(const Body& body) {
  UpdateEntryCommand c;
  c.hoursSeconds = body.integer("hours_seconds", 0, kMaxEntrySeconds);
  // A key sent as null is present with no value, and for these fields that is refused; a key left
  // out passes as not present.
  if (c.hoursSeconds.present && !c.hoursSeconds.value) throw badRequest("hours_seconds cannot be null");
  c.notes = body.string("notes", kMaxNotesLength);
  c.spentDate = body.date("spent_date");
  if (c.spentDate.present && !c.spentDate.value) throw badRequest("spent_date cannot be null");
  c.projectId = body.uuid("project_id");
  if (c.projectId.present && !c.projectId.value) throw badRequest("project_id cannot be null");
  c.taskId = body.uuid("task_id");
  if (c.taskId.present && !c.taskId.value) throw badRequest("task_id cannot be null");
  // Unlike the fields above, phase and work item accept an explicit null, which reaches the caller
  // as present with no value.
  c.phaseId = body.uuid("phase_id");
  c.workItemId = body.uuid("work_item_id");
  return c;
}

StartTimerCommand parseStartTimer(const Body& body) {
  StartTimerCommand c;
  c.projectId = body.requiredUuid("project_id");
  c.taskId = body.requiredUuid("task_id");
  c.phaseId = body.uuid("phase_id").value;
  c.workItemId = body.uuid("work_item_id").value;
  c.spentDate = body.requiredDate("spent_date");
  c.notes = notesOf(body);
  c.billable = body.boolean("billable").value;
  // A missing or null hours_seconds starts the timer at 0 seconds.
  c.initialSeconds = body.integer("hours_seconds", 0, kMaxEntrySeconds).value.value_or(0);
  c.idempotencyKey = idempotencyKeyOf(body);
  return c;
}

TrackStartCommand parseTrackStart(const Body& body) {
  TrackStartCommand c;
  c.row = sheetRowOf(body);
  c.spentDate = body.requiredDate("spent_date");
  c.notes = notesOf(body);
  c.idempotencyKey = idempotencyKeyOf(body);
  return c;
}

TrackLogCommand parseTrackLog(const Body& body) {
  TrackLogCommand c;
  c.row = sheetRowOf(body);
  c.spentDate = body.requiredDate("spent_date");
  c.startedTime = body.string("started_time", 8).value;
  c.endedTime = body.string("ended_time", 8).value;
  const auto hours = body.integer("hours_seconds", 0, kMaxEntrySeconds).value;
  // A time range takes precedence: once either time is sent, hours_seconds is ignored, and both
  // times are then required.
  if (c.startedTime || c.endedTime) {
    if (!c.startedTime || !c.endedTime) throw badRequest("Enter both a start and end time");
    const auto start = parseTimeOfDay(*c.startedTime);
    const auto end = parseTimeOfDay(*c.endedTime);
    if (!start || !end) throw badRequest("Enter times as HH:MM (24h)");
    if (*start == *end) throw badRequest("Start and end time cannot be the same");
    int span = *end - *start;
    // Example: 22:00 to 01:30 gives 5400 - 79200 = -73800, plus 86400 is 12600 seconds, three and
    // a half hours.
    if (span < 0) span += 86400;  // the range crosses midnight
    c.hoursSeconds = span;
  } else if (hours) {
    if (*hours <= 0) throw badRequest("Duration must be more than zero");
    c.hoursSeconds = *hours;
  } else {
    throw badRequest("Either hours_seconds or started_time and ended_time is required");
  }
  c.notes = notesOf(body);
  c.billable = body.boolean("billable").value;
  c.idempotencyKey = idempotencyKeyOf(body);
  return c;
}

// The body is parsed once with empty input allowed, and a parse failure leaves the count at 0.
// Each parser is tried on its own, so one rejection does not stop the rest; only ApiError is
// caught.
int validateAllCommandKinds(std::string_view text) noexcept {
  int accepted = 0;
  try {
    const Body body = Body::parse(text, true);
    const auto attempt = [&](auto&& parse) {
      try {
        parse(body);
        ++accepted;
      } catch (const ApiError&) {
      }
    };
    attempt(parseCreateEntry);
    attempt(parseUpdateEntry);
    attempt(parseStartTimer);
    attempt(parseTrackStart);
    attempt(parseTrackLog);
  } catch (const ApiError&) {
  }
  return accepted;
}

}  // namespace velmora::api
