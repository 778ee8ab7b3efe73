/*
 * Keeps idempotent replies in a table keyed by user id and key, along with a request hash that is
 * returned for the caller to compare.
 */
#include "storage/replies/sql_reply_repo.h"

namespace velmora {

std::optional<StoredReply> SqlReplyRepo::storedReply(const std::string& userId, const std::string& key) {
  auto q = db_.query("SELECT request_hash, status, body FROM idempotent_replies WHERE user_id = ? AND key = ?");
  q.bind(userId, key);
  if (!q.step()) return std::nullopt;
  // The status column comes back as a 64-bit integer and is narrowed to int.
  return StoredReply{q.text(0), static_cast<int>(q.integer(1)), q.text(2)};
}

void SqlReplyRepo::storeReply(const std::string& userId, const std::string& key, const StoredReply& r,
                              std::int64_t at) {
  db_.query("INSERT INTO idempotent_replies (user_id, key, request_hash, status, body, created_at) "
            "VALUES (?,?,?,?,?,?)")
      .bind(userId, key, r.requestHash, r.status, r.body, at)
      .run();
}

void SqlReplyRepo::deleteExpired(std::int64_t now) {
  // Outboxes replay within days; a month of remembered replies is ample.
  db_.query("DELETE FROM idempotent_replies WHERE created_at <= ?").bind(now - std::int64_t{30} * 86400000).run();
}

}  // namespace velmora
