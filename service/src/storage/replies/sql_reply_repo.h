/*
 * Declares the SQL-backed reply repository; it keeps a reference to a connection owned elsewhere,
 * which must outlive every call.
 */
#pragma once
#include "storage/replies/reply_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlReplyRepo final : public ReplyRepo {
 public:
  explicit SqlReplyRepo(sql::Connection& db) : db_(db) {}
  std::optional<StoredReply> storedReply(const std::string& userId, const std::string& key) override;
  void storeReply(const std::string& userId, const std::string& key, const StoredReply& r, std::int64_t at) override;
  void deleteExpired(std::int64_t now) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
