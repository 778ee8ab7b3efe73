// Activities (tasks) and entry types: their writes, checks and tenants, and
// the snapshot recorded time keeps of an entry type's flags.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Fixture for activity and entry-type tests. Its create helpers post as the manager and return the
// new id, or an empty string when the answer has none, after recording a failed expectation if the
// status is not 201.
class ActivitiesTest : public SignedInTest {
 protected:
  // Paid and productive default to true, so most callers choose only billable;
  // entryType("Internal", false, true, false) makes a type that is unbilled, paid and
  // unproductive.
  std::string entryType(const std::string& name, bool billable, bool paid = true, bool productive = true) {
    auto r = call("POST", "/api/entry-types",
                  json{{"name", name}, {"billable", billable}, {"paid", paid}, {"productive", productive}}, manager_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
  // No phases or rate are sent, so the activity is bound only to its name and entry type.
  std::string activity(const std::string& name, const std::string& typeId) {
    auto r = call("POST", "/api/tasks", json{{"name", name}, {"entry_type_id", typeId}}, manager_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
  // Searches the list filtered by status ("active", "archived" or "all") and returns null when the
  // id is absent; tests use the null to prove an activity has left a list.
  json taskNamed(const std::string& status, const std::string& id) {
    for (const auto& t : call("GET", "/api/tasks?status=" + status, "", manager_).body)
      if (t["id"] == id) return t;
    return nullptr;
  }
  // Another organisation's entry type, seen only through the database.
  std::string otherOrgEntryType() {
    // Written under organisation B, so any call made with organisation A's tokens must treat this
    // id as unknown.
    EntryType t{newUuid(), w_.orgB, "Beta work", true, true, true, std::nullopt, std::nullopt};
    store_->write([&](Tx& tx) { tx.work().insertEntryType(t); });
    return t.id;
  }
};

// Creation is expected to trim the name, keep a repeated phase id only once and echo the type's
// name and flags. The PATCH is sent by the admin, so admins edit too. Clearing the rate takes an
// explicit null.
TEST_F(ActivitiesTest, ManagersCreateAndEditActivitiesWithTheirEntryTypeAndPhases) {
  const auto billable = entryType("Client work", true);
  const auto internal = entryType("Internal", false, true, false);
  auto made = call("POST", "/api/tasks",
                   json{{"name", "  Research  "}, {"entry_type_id", billable}, {"default_hourly_rate_minor", 12500},
                        {"phase_ids", {w_.phase.id, w_.phase.id}}},
                   manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  EXPECT_EQ(made.body["name"], "Research");
  EXPECT_EQ(made.body["isDefault"], false);
  EXPECT_EQ(made.body["entryTypeId"], billable);
  EXPECT_EQ(made.body["entryTypeName"], "Client work");
  EXPECT_EQ(made.body["entryTypeBillable"], true);
  EXPECT_EQ(made.body["defaultHourlyRateMinor"], 12500);
  EXPECT_EQ(made.body["phaseIds"], json::array({w_.phase.id})) << "a phase named twice is one phase";
  EXPECT_EQ(made.body["phaseNames"], json::array({"Build"}));
  // Kept for the PATCH, archive and unarchive calls below.
  const std::string id = made.body["id"];

  auto edited = call("PATCH", "/api/tasks/" + id,
                     json{{"entry_type_id", internal}, {"default_hourly_rate_minor", nullptr},
                          {"phase_ids", json::array()}},
                     admin_);
  ASSERT_EQ(edited.status, 200) << edited.raw.body;
  EXPECT_EQ(edited.body["entryTypeName"], "Internal");
  EXPECT_EQ(edited.body["entryTypeBillable"], false);
  EXPECT_EQ(edited.body["entryTypeProductive"], false);
  // defaultBillable is never sent in the PATCH; it turns false because the new type "Internal" is
  // not billable.
  EXPECT_EQ(edited.body["defaultBillable"], false) << "the legacy default follows the type";
  EXPECT_TRUE(edited.body["defaultHourlyRateMinor"].is_null());
  EXPECT_EQ(edited.body["phaseIds"], json::array()) << "no phases: any phase";
  // Compares the whole object, so every field the PATCH answered must match what the active list
  // returns.
  EXPECT_EQ(taskNamed("active", id), edited.body) << "the list reads what the write answered";
  // With the member's token the rate key is left out entirely, not merely set to null.
  for (const auto& t : call("GET", "/api/tasks", "", member_).body)
    EXPECT_FALSE(t.contains("defaultHourlyRateMinor")) << "members never read default rates";

  // Archive and restore: the activity moves between the lists; edits wait
  // for it to be restored; the default activity stays.
  ASSERT_EQ(call("DELETE", "/api/tasks/" + id, "", manager_).status, 204);
  EXPECT_TRUE(taskNamed("active", id).is_null());
  EXPECT_FALSE(taskNamed("archived", id)["archivedAt"].is_null());
  // An archived activity refuses edits with 409 even though the body is valid; the unarchive below
  // lifts this.
  EXPECT_EQ(call("PATCH", "/api/tasks/" + id, json{{"default_hourly_rate_minor", 1}}, manager_).status, 409);
  ASSERT_EQ(call("POST", "/api/tasks/" + id + "/unarchive", "", manager_).status, 204);
  EXPECT_TRUE(taskNamed("active", id)["archivedAt"].is_null());
  // The workspace's default activity cannot be archived, even by an admin.
  auto keepDefault = call("DELETE", "/api/tasks/" + w_.defaultTask.id, "", admin_);
  EXPECT_EQ(keepDefault.status, 409) << keepDefault.raw.body;
}

// Each case overrides one field of an otherwise valid body. A 400 names the failing field in
// "path", with array items as "phase_ids.1". Unknown ids and ids from another organisation answer
// 404, and no path is checked for them. The count taken before and after shows that no refused
// post created anything.
TEST_F(ActivitiesTest, BadActivityWritesAreRefusedAndWriteNothing) {
  const auto type = entryType("Client work", true);
  const auto archivedType = entryType("Old work", true);
  ASSERT_EQ(call("DELETE", "/api/entry-types/" + archivedType, "", manager_).status, 204);
  // The first phase carries an archive time, so it counts as archived; the second belongs to
  // organisation B.
  Phase archivedPhase{newUuid(), w_.orgA, "Retired", 5, now_};
  Phase otherOrgPhase{newUuid(), w_.orgB, "Beta phase", 0, std::nullopt};
  store_->write([&](Tx& tx) {
    tx.work().insertPhase(archivedPhase);
    tx.work().insertPhase(otherOrgPhase);
  });
  // A body that would succeed; each case merges its change over a copy of it.
  const json good = {{"name", "Research"}, {"entry_type_id", type}, {"phase_ids", {w_.phase.id}}};
  struct Case {
    const char* what;
    json change;
    int status;
    std::string path;
  } cases[] = {
      {"blank name", {{"name", "   "}}, 400, "name"},
      {"256 characters", {{"name", std::string(256, 'x')}}, 400, "name"},
      {"no entry type", {{"entry_type_id", nullptr}}, 400, "entry_type_id"},
      {"unknown entry type", {{"entry_type_id", newUuid()}}, 404, ""},
      {"another organisation's entry type", {{"entry_type_id", otherOrgEntryType()}}, 404, ""},
      {"archived entry type", {{"entry_type_id", archivedType}}, 400, "entry_type_id"},
      {"another organisation's phase", {{"phase_ids", {otherOrgPhase.id}}}, 404, ""},
      {"archived phase", {{"phase_ids", {w_.phase.id, archivedPhase.id}}}, 400, "phase_ids.1"},
      {"negative rate", {{"default_hourly_rate_minor", -1}}, 400, "default_hourly_rate_minor"},
      {"unknown field", {{"is_default", true}}, 400, "is_default"},
  };
  // Counted with status=all, so activities that are created and then archived would still change
  // the number.
  const auto before = call("GET", "/api/tasks?status=all", "", manager_).body.size();
  for (const auto& c : cases) {
    json body = good;
    // update replaces top-level keys, so a case's null entry_type_id overwrites the valid id
    // instead of being dropped.
    body.update(c.change);
    auto r = call("POST", "/api/tasks", body, manager_);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body;
    if (!c.path.empty()) {
      EXPECT_EQ(r.body["path"], c.path) << c.what;
    }
  }
  EXPECT_EQ(call("GET", "/api/tasks?status=all", "", manager_).body.size(), before);
  // This is the boundary partner of the 256-character case. 255 x's wrapped in spaces pass because
  // the length is measured after trimming.
  auto longest = call("POST", "/api/tasks", json{{"name", " " + std::string(255, 'x') + " "}, {"entry_type_id", type}},
                      manager_);
  EXPECT_EQ(longest.status, 201) << "255 characters once trimmed";

  // An activity that already has an archived phase or type keeps it when
  // the rest of it is saved.
  const auto id = activity("Keeper", type);
  // The archived type and phase are set directly in the store, since the API refuses to attach
  // them.
  store_->write([&](Tx& tx) {
    auto t = *tx.work().task(w_.orgA, id);
    t.phaseIds = {archivedPhase.id};
    t.entryTypeId = archivedType;
    tx.work().updateTask(t);
  });
  // The archived type and phase are already on this activity, so, unlike in the create cases
  // above, they are accepted next to an active phase.
  auto kept = call("PATCH", "/api/tasks/" + id,
                   json{{"entry_type_id", archivedType}, {"phase_ids", {archivedPhase.id, w_.phase.id}}}, manager_);
  EXPECT_EQ(kept.status, 200) << kept.raw.body;
}

// Each case runs first as a member, who gets 403 even for ids that don't exist or aren't UUIDs. It
// then runs as a manager, who gets 404 for anything belonging to organisation B. The direct read
// at the end shows that none of B's records changed.
TEST_F(ActivitiesTest, OnlyAdminsAndManagersWriteAndOtherOrganisationsAreUnknown) {
  const auto type = entryType("Client work", true);
  const auto task = activity("Research", type);
  // Written with no rate and no archive time, which is the state the final check expects to find.
  Task theirs{newUuid(), w_.orgB, "Beta research", false, true, std::nullopt, std::nullopt, {}, std::nullopt};
  store_->write([&](Tx& tx) { tx.work().insertTask(theirs); });
  const auto theirType = otherOrgEntryType();
  struct Case {
    const char* method;
    std::string target;
    json body;
    int memberStatus, managerStatus;
  } cases[] = {
      {"POST", "/api/tasks", {{"name", "Sneaky"}, {"entry_type_id", type}}, 403, 201},
      {"PATCH", "/api/tasks/" + task, {{"default_hourly_rate_minor", 100}}, 403, 200},
      {"PATCH", "/api/tasks/" + theirs.id, {{"default_hourly_rate_minor", 100}}, 403, 404},
      {"DELETE", "/api/tasks/" + theirs.id, nullptr, 403, 404},
      {"POST", "/api/tasks/" + theirs.id + "/unarchive", nullptr, 403, 404},
      {"PATCH", "/api/tasks/not-a-uuid", {{"default_hourly_rate_minor", 1}}, 403, 404},
      {"POST", "/api/entry-types", {{"name", "Sneaky"}}, 403, 201},
      {"PATCH", "/api/entry-types/" + type, {{"name", "Renamed"}}, 403, 200},
      {"PATCH", "/api/entry-types/" + theirType, {{"billable", false}}, 403, 404},
      {"DELETE", "/api/entry-types/" + theirType, nullptr, 403, 404},
      {"POST", "/api/entry-types/" + theirType + "/unarchive", nullptr, 403, 404},
  };
  for (const auto& c : cases) {
    // Null bodies become an empty string, so the DELETE and unarchive calls send no body.
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    EXPECT_EQ(call(c.method, c.target, body, member_).status, c.memberStatus) << "member " << c.method << " " << c.target;
    auto r = call(c.method, c.target, body, manager_);
    EXPECT_EQ(r.status, c.managerStatus) << "manager " << c.method << " " << c.target << ": " << r.raw.body;
  }
  bool untouched = false;
  store_->read([&](Tx& tx) {
    const auto t = tx.work().task(w_.orgB, theirs.id);
    const auto e = tx.work().entryType(w_.orgB, theirType);
    // Every condition must hold: both records exist, the activity still has no rate and no archive
    // time, and the entry type is still billable and not archived.
    untouched = t && !t->defaultHourlyRateMinor && !t->archivedAt && e && e->billable && !e->archivedAt;
  });
  EXPECT_TRUE(untouched) << "the other organisation's records are as they were";
}

// The member's token reads the lists, so members can view entry types even though they cannot
// write them.
TEST_F(ActivitiesTest, EntryTypesAreEditedArchivedAndRestored) {
  auto made = call("POST", "/api/entry-types", json{{"name", " Volunteer work "}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  EXPECT_EQ(made.body["name"], "Volunteer work");
  // Only billable starts false; paid and productive start true, matching the defaults of the
  // entryType helper.
  EXPECT_EQ(made.body["billable"], false) << "new types start as the page's add row: not billable";
  EXPECT_EQ(made.body["paid"], true);
  EXPECT_EQ(made.body["productive"], true);
  // A type made through the API has no system key. The types seeded for a new workspace carry one,
  // as the sign-up test shows.
  EXPECT_TRUE(made.body["systemKey"].is_null());
  const std::string one = "/api/entry-types/" + made.body["id"].get<std::string>();

  EXPECT_EQ(call("PATCH", one, json{{"name", "  "}}, manager_).status, 400);
  auto edited = call("PATCH", one, json{{"name", "Pro bono "}, {"paid", false}}, admin_);
  ASSERT_EQ(edited.status, 200) << edited.raw.body;
  EXPECT_EQ(edited.body["name"], "Pro bono");
  EXPECT_EQ(edited.body["paid"], false);
  EXPECT_EQ(edited.body["productive"], true) << "fields left out stay";

  ASSERT_EQ(call("DELETE", one, "", manager_).status, 204);
  // Exactly one archived type is expected, and the plain list is empty after archiving, so the
  // fixture workspace has no other entry types.
  const auto archived = call("GET", "/api/entry-types?status=archived", "", member_).body;
  ASSERT_EQ(archived.size(), 1u);
  const auto firstArchive = archived[0]["archivedAt"];
  // The clock moves one minute, so a second archive that rewrote the time would produce a
  // different archivedAt.
  now_ += 60'000;
  ASSERT_EQ(call("DELETE", one, "", manager_).status, 204);
  EXPECT_EQ(call("GET", "/api/entry-types?status=archived", "", member_).body[0]["archivedAt"], firstArchive)
      << "archiving again keeps the first time";
  EXPECT_EQ(call("PATCH", one, json{{"paid", true}}, manager_).status, 409) << "archived types are read-only";
  EXPECT_TRUE(call("GET", "/api/entry-types", "", member_).body.empty());
  ASSERT_EQ(call("POST", one + "/unarchive", "", manager_).status, 204);
  EXPECT_EQ(call("GET", "/api/entry-types", "", member_).body.size(), 1u);
}

// Recorded time keeps the flags it was logged with; changing an entry type's
// flags or an activity's type changes only time logged afterwards.
TEST_F(ActivitiesTest, RecordedEntriesKeepTheirFlagsWhenTypesChange) {
  // The volunteer type starts with all three flags off, so the first entry's snapshot is all
  // false.
  const auto volunteer = entryType("Volunteer work", false, false, false);
  const auto client = entryType("Client work", true);
  const auto task = activity("Outreach", volunteer);
  // Posts the member's time entry on the given date against this activity; entryBody supplies the
  // other fields.
  const auto log = [&](const std::string& date) {
    json body = entryBody(date);
    body["task_id"] = task;
    auto r = call("POST", "/api/time-entries", body, member_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  };
  // Scans June 1–9, which covers all three logged dates. A missing id records a failure and
  // returns all false, so the test keeps running.
  const auto flagsOf = [&](const std::string& id) {
    for (const auto& e : call("GET", "/api/time-entries?from=2026-06-01&to=2026-06-09", "", member_).body)
      if (e["id"] == id)
        return std::array<bool, 3>{e["billable"].get<bool>(), e["paid"].get<bool>(), e["productive"].get<bool>()};
    ADD_FAILURE() << "no entry " << id;
    return std::array<bool, 3>{};
  };
  const std::array<bool, 3> all{true, true, true}, none{false, false, false};
  // Sets all three flags at once. An ASSERT inside a lambda that returns void ends only the
  // lambda, not the test.
  const auto setFlags = [&](const std::string& type, bool on) {
    auto r = call("PATCH", "/api/entry-types/" + type, json{{"billable", on}, {"paid", on}, {"productive", on}},
                  manager_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  };

  const auto first = log("2026-06-01");
  EXPECT_EQ(flagsOf(first), none);

  // The project has no allocation of this activity, so the activity's own
  // billable default counts too: it must follow the type.
  setFlags(volunteer, true);
  const auto second = log("2026-06-02");
  EXPECT_EQ(flagsOf(second), all) << "new time follows the type";
  EXPECT_EQ(flagsOf(first), none) << "recorded time keeps its snapshot";

  setFlags(volunteer, false);
  // The volunteer type is switched off before the activity moves to the client type, so the third
  // entry's all-true flags can only come from the new type.
  ASSERT_EQ(call("PATCH", "/api/tasks/" + task, json{{"entry_type_id", client}}, manager_).status, 200);
  const auto third = log("2026-06-03");
  EXPECT_EQ(flagsOf(third), all) << "new time follows the activity's new type";
  EXPECT_EQ(flagsOf(second), all);
  EXPECT_EQ(flagsOf(first), none);

  // Editing a recorded entry's own details keeps its snapshot too.
  setFlags(client, false);
  // Changes notes and duration but not the activity. The client type is now all false, yet the
  // entry still reads all true.
  auto edited = call("PATCH", "/api/time-entries/" + third, json{{"notes", "edited"}, {"hours_seconds", 7200}},
                     member_);
  ASSERT_EQ(edited.status, 200) << edited.raw.body;
  EXPECT_EQ(flagsOf(third), all);
}

}  // namespace
}  // namespace velmora::testing
