// A person's saved combinations, at most ten.
#include <set>

#include "api/commands.h"
#include "api/entry_support.h"
#include "api/serialize.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Only create enforces this cap.
constexpr std::size_t kMaxFavourites = 10;

http::Response list(Ctx& ctx) {
  nlohmann::json out = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& f : tx.favourites().favourites(ctx.me().org.id, ctx.me().user.id)) out.push_back(favouriteJson(f));
  });
  return jsonReply(200, out);
}

http::Response create(Ctx& ctx) {
  const Body body = ctx.body();
  const std::string projectId = body.requiredUuid("project_id");
  const std::string taskId = body.requiredUuid("task_id");
  const auto phaseId = body.uuid("phase_id").value;
  // Absent gives no default, and a present value must lie between 0 and kMaxEntrySeconds.
  const auto duration = body.integer("default_duration_seconds", 0, kMaxEntrySeconds).value;
  const auto notes = body.string("notes", kMaxNotesLength).value;
  const auto label = body.string("label", 255).value.value_or("");
  const auto billable = body.boolean("billable").value;
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto existing = tx.favourites().favourites(ctx.me().org.id, ctx.me().user.id);
    // The count is read in the same write transaction as the insert, so the cap holds against this
    // list.
    if (existing.size() >= kMaxFavourites)
      throw conflict("FAVOURITE_CAP_EXCEEDED", "You can save up to 10 favourites.");
    // Favourites never carry a work item. This call throws for an archived project or activity, a
    // foreign phase or an unallocated caller.
    const auto target = resolveEntryTarget(tx, ctx.me(), projectId, taskId, phaseId, std::nullopt);
    Favourite f;
    f.id = newUuid();
    f.orgId = ctx.me().org.id;
    f.userId = ctx.me().user.id;
    f.projectId = projectId;
    f.phaseId = phaseId;
    f.taskId = taskId;
    // The requested flag can only turn billable off.
    f.billable = applyBillableChoice(target.billable, billable);
    f.defaultDurationSeconds = duration;
    f.notes = notes;
    f.label = label;
    std::int64_t last = -1;
    // The new favourite goes after the highest sortOrder. An empty list yields 0, and orders 0, 1,
    // 4 yield 5.
    for (const auto& e : existing) last = std::max(last, e.sortOrder);
    f.sortOrder = last + 1;
    tx.favourites().insertFavourite(f);
    // The reply is read back from the store, not built from f.
    j = favouriteJson(*tx.favourites().favourite(f.orgId, f.userId, f.id));
  });
  return jsonReply(201, j);
}

Favourite own(Tx& tx, const Ctx& ctx) {
  const auto& id = ctx.param("id");
  // A malformed id reports not found, as does someone else's favourite, because the lookup is
  // scoped to the caller.
  if (!isUuid(id)) throw notFound("Favourite");
  auto f = tx.favourites().favourite(ctx.me().org.id, ctx.me().user.id, id);
  if (!f) throw notFound("Favourite");
  return *f;
}

http::Response rename(Ctx& ctx) {
  const Body body = ctx.body();
  const auto label = body.string("label", 255);
  // The key must appear in the body; a present label without a value is stored as an empty string.
  if (!label.present) throw badRequest("label is required");
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto f = own(tx, ctx);
    tx.favourites().setFavouriteLabel(f.id, label.value.value_or(""));
    j = favouriteJson(*tx.favourites().favourite(f.orgId, f.userId, f.id));
  });
  return jsonReply(200, j);
}

http::Response remove(Ctx& ctx) {
  ctx.store.write([&](Tx& tx) { tx.favourites().deleteFavourite(own(tx, ctx).id); });
  return noContent();
}

http::Response reorder(Ctx& ctx) {
  const auto ids = ctx.body().uuidList("ids", 100);
  nlohmann::json out = nlohmann::json::array();
  ctx.store.write([&](Tx& tx) {
    const auto existing = tx.favourites().favourites(ctx.me().org.id, ctx.me().user.id);
    std::set<std::string> known, given(ids.begin(), ids.end());
    for (const auto& f : existing) known.insert(f.id);
    // Duplicates shrink the set below the list length. For example, [a, a] against {a, b} is
    // refused, as is any id not the caller's.
    if (given.size() != ids.size() || given != known)
      throw badRequest("ids must list every favourite exactly once");
    // Each id's position in the list becomes its sortOrder, from 0 to n-1.
    for (std::size_t i = 0; i < ids.size(); ++i) tx.favourites().setFavouriteOrder(ids[i], static_cast<std::int64_t>(i));
    for (const auto& f : tx.favourites().favourites(ctx.me().org.id, ctx.me().user.id)) out.push_back(favouriteJson(f));
  });
  return jsonReply(200, out);
}

}  // namespace

// Every route requires a signed-in caller and acts only on that caller's own favourites.
void addFavouriteRoutes(RouteTable& t) {
  t.add("GET", "/favourites", Access::Signed, list);
  t.add("POST", "/favourites", Access::Signed, create);
  t.add("POST", "/favourites/reorder", Access::Signed, reorder);
  t.add("PATCH", "/favourites/:id", Access::Signed, rename);
  t.add("DELETE", "/favourites/:id", Access::Signed, remove);
}

}  // namespace velmora::api
