// Writes of activities (tasks) and entry types, for admins and managers.
// Archiving keeps everything recorded against them: entries carry their own
// billable, paid and productive snapshot, so edits here change only how new
// time is classified.
#include <set>

#include "api/context.h"
#include "api/names.h"
#include "api/route_helpers.h"
#include "api/serialize.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Upper bound on phase_ids handed to uuidList by both create and patch.
constexpr std::size_t kMaxTaskPhases = 100;

// An entry type named in a body: another organisation's is unknown here,
// an archived one cannot be given to an activity, unless it already has it.
EntryType usableEntryType(Tx& tx, const Ctx& ctx, const std::string& id, const OptString& current) {
  auto type = tx.work().entryType(ctx.me().org.id, id);
  if (!type) throw notFound("Entry type");
  // current is nullopt on create, so any archived type is refused there; on patch, resending the
  // activity's own archived type still passes.
  if (type->archivedAt && current != id)
    throw invalidField("entry_type_id", "Entry type “" + type->name + "” is archived");
  return *type;
}

// The phases an activity is offered for: active catalog phases of this
// organisation, each once. Phases it already has stay allowed when archived
// since, so saving the rest of the list never fails on them.
std::vector<std::string> usablePhases(Tx& tx, const Ctx& ctx, const std::vector<std::string>& ids,
                                      const std::vector<std::string>& current) {
  // Loaded with "all" so an archived phase is found and reported as archived rather than as
  // unknown.
  std::map<std::string, Phase> catalog;
  for (auto& p : tx.work().catalogPhases(ctx.me().org.id, "all")) catalog.emplace(p.id, std::move(p));
  std::vector<std::string> out;
  std::set<std::string> seen;
  // The index names the offending element in the field path, e.g. phase_ids.2 for the third id.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto it = catalog.find(ids[i]);
    if (it == catalog.end()) throw notFound("Phase");
    const bool had = std::find(current.begin(), current.end(), ids[i]) != current.end();
    if (it->second.archivedAt && !had)
      throw invalidField("phase_ids." + std::to_string(i), "Phase “" + it->second.name + "” is archived");
    // Duplicates are dropped and the first position is kept: [A, B, A] gives [A, B].
    if (seen.insert(ids[i]).second) out.push_back(ids[i]);
  }
  return out;
}

// Loads every entry type and phase, archived ones included, so the reply can name whatever the
// task points at.
json taskReply(Tx& tx, const Ctx& ctx, const Task& t) {
  std::map<std::string, EntryType> types;
  for (auto& e : tx.work().entryTypes(ctx.me().org.id, "all")) types[e.id] = e;
  std::map<std::string, std::string> phaseNames;
  for (auto& p : tx.work().catalogPhases(ctx.me().org.id, "all")) phaseNames[p.id] = p.name;
  return taskJson(t, types, phaseNames, ctx.me().isManager());
}

// Body fields are read and checked before the write opens; only the checks that need stored data
// run inside the transaction.
http::Response createTask(Ctx& ctx) {
  requireManager(ctx, "activities");
  const Body body = ctx.body();
  body.allowOnly({"name", "entry_type_id", "default_hourly_rate_minor", "phase_ids"});
  Task t;
  t.id = newUuid();
  t.orgId = ctx.me().org.id;
  t.name = requiredName(body, "name");
  const std::string typeId = body.requiredUuid("entry_type_id");
  t.defaultHourlyRateMinor = body.integer("default_hourly_rate_minor", 0, kMoneyMax).value;
  // An absent phase_ids and a null one both mean no phases.
  const auto phaseIds = body.has("phase_ids") && !body.raw().at("phase_ids").is_null()
                            ? body.uuidList("phase_ids", kMaxTaskPhases)
                            : std::vector<std::string>{};
  json reply;
  ctx.store.write([&](Tx& tx) {
    const auto type = usableEntryType(tx, ctx, typeId, std::nullopt);
    t.entryTypeId = type.id;
    // The activity's billable default is copied from the entry type when it is set, not looked up
    // later.
    t.defaultBillable = type.billable;
    t.phaseIds = usablePhases(tx, ctx, phaseIds, {});
    tx.work().insertTask(t);
    // The reply comes from the row as stored, reread within the same write.
    reply = taskReply(tx, ctx, *tx.work().task(t.orgId, t.id));
  });
  return jsonReply(201, reply);
}

http::Response patchTask(Ctx& ctx) {
  requireManager(ctx, "activities");
  const auto& id = idParam(ctx, "id", "Activity");
  const Body body = ctx.body();
  body.allowOnly({"name", "entry_type_id", "default_hourly_rate_minor", "phase_ids"});
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto t = tx.work().task(ctx.me().org.id, id);
    if (!t) throw notFound("Activity");
    // Checked before any body field is applied, so a patch to an archived activity is refused
    // whatever it holds.
    if (t->archivedAt) throw conflict("TASK_ARCHIVED", "This activity is archived; unarchive it to change it.");
    if (body.has("name")) t->name = requiredName(body, "name");
    if (body.has("entry_type_id")) {
      const auto typeId = body.uuid("entry_type_id").value;
      // entry_type_id may be changed but not cleared: a null value is refused.
      if (!typeId) throw body.fail("entry_type_id", " must name an entry type");
      const auto type = usableEntryType(tx, ctx, *typeId, t->entryTypeId);
      t->entryTypeId = type.id;
      // Changing the type also resets defaultBillable to the new type's value.
      t->defaultBillable = type.billable;
    }
    if (auto f = body.integer("default_hourly_rate_minor", 0, kMoneyMax); f.present) t->defaultHourlyRateMinor = f.value;
    if (body.has("phase_ids")) {
      // null clears the list; the current phases are passed so ones archived since stay allowed.
      const auto ids = body.raw().at("phase_ids").is_null() ? std::vector<std::string>{}
                                                             : body.uuidList("phase_ids", kMaxTaskPhases);
      t->phaseIds = usablePhases(tx, ctx, ids, t->phaseIds);
    }
    tx.work().updateTask(*t);
    reply = taskReply(tx, ctx, *tx.work().task(t->orgId, t->id));
  });
  return jsonReply(200, reply);
}

http::Response setTaskArchived(Ctx& ctx, bool archive) {
  requireManager(ctx, "activities");
  const auto& id = idParam(ctx, "id", "Activity");
  ctx.store.write([&](Tx& tx) {
    const auto t = tx.work().task(ctx.me().org.id, id);
    if (!t) throw notFound("Activity");
    // Time logged without a named activity (sheet rows) goes to the default.
    if (archive && t->isDefault)
      throw conflict("DEFAULT_TASK", "The default activity cannot be archived.");
    if (archive && t->archivedAt) return;  // archiving again keeps the first time
    // Unarchiving writes null whether or not the activity was archived, so repeating it is
    // harmless.
    tx.work().setTaskArchivedAt(t->orgId, id, archive ? OptInt(ctx.now) : std::nullopt);
  });
  return noContent();
}

http::Response archiveTask(Ctx& ctx) { return setTaskArchived(ctx, true); }
http::Response unarchiveTask(Ctx& ctx) { return setTaskArchived(ctx, false); }

http::Response createEntryType(Ctx& ctx) {
  requireManager(ctx, "entry types");
  const Body body = ctx.body();
  body.allowOnly({"name", "billable", "paid", "productive"});
  EntryType t;
  t.id = newUuid();
  t.orgId = ctx.me().org.id;
  t.name = requiredName(body, "name");
  // The defaults of the page's "add" row: not billable, paid, productive.
  t.billable = body.boolean("billable").value.value_or(false);
  t.paid = body.boolean("paid").value.value_or(true);
  t.productive = body.boolean("productive").value.value_or(true);
  // The reply is built from t as constructed, without rereading the row.
  ctx.store.write([&](Tx& tx) { tx.work().insertEntryType(t); });
  return jsonReply(201, entryTypeJson(t));
}

http::Response patchEntryType(Ctx& ctx) {
  requireManager(ctx, "entry types");
  const auto& id = idParam(ctx, "id", "Entry type");
  const Body body = ctx.body();
  body.allowOnly({"name", "billable", "paid", "productive"});
  json reply;
  ctx.store.write([&](Tx& tx) {
    auto t = tx.work().entryType(ctx.me().org.id, id);
    if (!t) throw notFound("Entry type");
    if (t->archivedAt)
      throw conflict("ENTRY_TYPE_ARCHIVED", "This entry type is archived; unarchive it to change it.");
    if (body.has("name")) t->name = requiredName(body, "name");
    // An explicit null turns a flag off here, whereas on create null falls back to the default,
    // true for paid and productive.
    if (auto f = body.boolean("billable"); f.present) t->billable = f.value.value_or(false);
    if (auto f = body.boolean("paid"); f.present) t->paid = f.value.value_or(false);
    if (auto f = body.boolean("productive"); f.present) t->productive = f.value.value_or(false);
    tx.work().updateEntryType(*t);
    reply = entryTypeJson(*t);
  });
  return jsonReply(200, reply);
}

http::Response setEntryTypeArchived(Ctx& ctx, bool archive) {
  requireManager(ctx, "entry types");
  const auto& id = idParam(ctx, "id", "Entry type");
  ctx.store.write([&](Tx& tx) {
    const auto t = tx.work().entryType(ctx.me().org.id, id);
    if (!t) throw notFound("Entry type");
    // Archiving twice keeps the first timestamp; unlike activities, no entry type is protected
    // from archiving.
    if (archive && t->archivedAt) return;
    tx.work().setEntryTypeArchivedAt(t->orgId, id, archive ? OptInt(ctx.now) : std::nullopt);
  });
  return noContent();
}

http::Response archiveEntryType(Ctx& ctx) { return setEntryTypeArchived(ctx, true); }
http::Response unarchiveEntryType(Ctx& ctx) { return setEntryTypeArchived(ctx, false); }

}  // namespace

// Every route needs a signed-in caller, and each handler checks for a manager itself; DELETE
// archives rather than removes.
void addActivityRoutes(RouteTable& t) {
  t.add("POST", "/tasks", Access::Signed, createTask);
  t.add("PATCH", "/tasks/:id", Access::Signed, patchTask);
  t.add("DELETE", "/tasks/:id", Access::Signed, archiveTask);
  t.add("POST", "/tasks/:id/unarchive", Access::Signed, unarchiveTask);
  t.add("POST", "/entry-types", Access::Signed, createEntryType);
  t.add("PATCH", "/entry-types/:id", Access::Signed, patchEntryType);
  t.add("DELETE", "/entry-types/:id", Access::Signed, archiveEntryType);
  t.add("POST", "/entry-types/:id/unarchive", Access::Signed, unarchiveEntryType);
}

}  // namespace velmora::api
