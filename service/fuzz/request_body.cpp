// Feeds arbitrary request bodies to the time-entry and timer validators.
// Besides crashes it checks what an accepted command promises: ids are
// UUIDs, dates are real days, durations stay within a day, notes within
// their limit, and a sheet-row log has a positive duration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/commands.h"
#include "api/error.h"
#include "util/crypto.h"
#include "util/dates.h"

namespace api = velmora::api;

namespace {

// abort is what the fuzzer records as a crash, so every broken promise surfaces as a finding.
void check(bool ok) {
  if (!ok) std::abort();
}

// With positive set the minimum is one second: 0 passes for entries and timers but fails for a
// sheet-row log; kMaxEntrySeconds caps both.
void checkDuration(std::int64_t s, bool positive) { check(s >= (positive ? 1 : 0) && s <= api::kMaxEntrySeconds); }

void checkNotes(const std::optional<std::string>& notes) {
  if (!notes) return;
  // Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx, so "é" is two
  // bytes but one point.
  std::size_t points = 0;
  for (unsigned char c : *notes)
    if ((c & 0xC0) != 0x80) ++points;
  check(points <= api::kMaxNotesLength);
}

// An accepted command must pass verify and a refusal must be an ApiError with status 400; any
// other exception escapes and crashes the run.
template <typename Parse, typename Check>
void attempt(const api::Body& body, Parse parse, Check verify) {
  try {
    verify(parse(body));
  } catch (const api::ApiError& e) {
    check(e.status() == 400);  // validation refuses with 400 only
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)api::validateAllCommandKinds(text);
  try {
    // Every parser below sees this one Body; a body that fails to parse lands in the outer catch
    // and must also be a 400.
    const auto body = api::Body::parse(text, true);
    attempt(body, api::parseCreateEntry, [](const api::CreateEntryCommand& c) {
      check(velmora::isUuid(c.projectId) && velmora::isUuid(c.taskId));
      check(velmora::parseDate(c.spentDate).has_value());
      checkDuration(c.hoursSeconds, false);
      checkNotes(c.notes);
    });
    attempt(body, api::parseUpdateEntry, [](const api::UpdateEntryCommand& c) {
      // Update fields are optional, so only the present ones are checked.
      if (c.hoursSeconds.value) checkDuration(*c.hoursSeconds.value, false);
      if (c.spentDate.value) check(velmora::parseDate(*c.spentDate.value).has_value());
      checkNotes(c.notes.value);
    });
    attempt(body, api::parseStartTimer, [](const api::StartTimerCommand& c) {
      check(velmora::parseDate(c.spentDate).has_value());
      checkDuration(c.initialSeconds, false);
    });
    attempt(body, api::parseTrackStart, [](const api::TrackStartCommand& c) {
      check(c.row.region == "us" || c.row.region == "eu" || c.row.region == "au");
      check(!c.row.sheet.empty() && c.row.sheet.find_first_not_of("0123456789") == std::string::npos);
    });
    attempt(body, api::parseTrackLog, [](const api::TrackLogCommand& c) {
      checkDuration(c.hoursSeconds, true);
      // A log names both a start and an end time, or neither.
      check(c.startedTime.has_value() == c.endedTime.has_value());
    });
  } catch (const api::ApiError& e) {
    check(e.status() == 400);
  }
  return 0;
}
