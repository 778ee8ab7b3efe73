/*
 * Runs the updater's blocking check and install as worker tasks through Parts::spawn, and answers
 * the web client through Parts::post. Both operations share state guarded by mutex_. found_ holds
 * the update from the newest check, checks_started_ numbers the checks so that an older check
 * finishing late cannot overwrite a newer outcome, and installing_ refuses a second install while
 * one runs. A successful install clears found_, so another install needs a fresh check. Download
 * reports become progress event payloads tagged with the requesting window's label.
 */
#include "lib/updater/update_facility.hpp"

namespace orvane_desktop_lib::updater {

namespace {

nlohmann::json describe(const Update& update) {
  // A missing date or notes becomes JSON null rather than being left out, so the page always sees
  // every key.
  return {{"version", update.version},
          {"currentVersion", update.current_version},
          {"target", update.target},
          {"date", update.pub_date ? nlohmann::json(*update.pub_date) : nlohmann::json(nullptr)},
          {"body", update.notes ? nlohmann::json(*update.notes) : nlohmann::json(nullptr)}};
}

nlohmann::json report_payload(const std::string& label, const DownloadReport& report) {
  nlohmann::json payload = {{"window", label}};
  if (auto* started = std::get_if<DownloadStarted>(&report)) {
    payload["event"] = "Started";
    payload["data"] = {{"contentLength", started->content_length ? nlohmann::json(*started->content_length)
                                                                 : nlohmann::json(nullptr)}};
  } else if (auto* progress = std::get_if<DownloadProgress>(&report)) {
    payload["event"] = "Progress";
    payload["data"] = {{"chunkLength", progress->chunk_length}};
  } else {
    payload["event"] = "Finished";
  }
  return payload;
}

}  // namespace

void UpdateFacility::check(bridge::Reply reply) {
  unsigned long long ticket = 0;
  {
    std::lock_guard lock(mutex_);
    // The ticket is taken under the lock before spawning, so the numbers follow call order even
    // when workers finish out of order. For example, if check 1 finishes after check 2, then
    // ticket 1 differs from checks_started_ 2 and its result is dropped, though its reply is still
    // sent.
    ticket = ++checks_started_;
  }
  parts_.spawn([this, ticket, reply = std::move(reply)] {
    auto result = parts_.updater.check();
    bridge::CommandResult answer = bridge::ok();
    std::optional<Update> found;
    // A failed check, or one that found nothing, leaves `found` empty. When it is the newest check
    // it clears found_, so a later install is refused.
    if (auto* error = std::get_if<std::string>(&result)) {
      answer = bridge::fail(*error);
    } else if (const auto& update = std::get<std::optional<Update>>(result)) {
      found = *update;
      answer = bridge::ok(describe(*update));
    }
    {
      std::lock_guard lock(mutex_);
      if (ticket == checks_started_) found_ = std::move(found);
    }
    parts_.post([reply, answer] { reply(answer); });
  });
}

void UpdateFacility::download_and_install(std::string window_label, bridge::Reply reply) {
  Update update;
  {
    std::lock_guard lock(mutex_);
    // Both refusals reply at once on the calling thread, and neither spawns a worker.
    if (!found_) return reply(bridge::fail("no update to install: the latest check found none"));
    if (installing_) return reply(bridge::fail("an update is already being installed"));
    installing_ = true;
    // The update is copied under the lock so the worker can use it without holding the mutex
    // during the download.
    update = *found_;
  }
  parts_.spawn([this, update, label = std::move(window_label), reply = std::move(reply)] {
    auto failure = parts_.updater.download_and_install(
        update, [&](const DownloadReport& report) { parts_.emit_progress(report_payload(label, report)); });
    {
      std::lock_guard lock(mutex_);
      installing_ = false;
      // On failure found_ is kept, so the same update can be tried again without a new check.
      if (!failure) found_.reset();
    }
    parts_.post([reply, failure] { reply(failure ? bridge::fail(*failure) : bridge::ok()); });
  });
}

// Parts::restart returns only on failure, so whenever this replies, the reply is a failure
// carrying the returned reason.
void UpdateFacility::restart(const bridge::Reply& reply) { reply(bridge::fail(parts_.restart())); }

}  // namespace orvane_desktop_lib::updater
