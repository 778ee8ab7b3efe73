#pragma once
// Replies remembered per caller and idempotency key, so a retried write
// gets its first answer.
#include <optional>
#include <string>

#include "domain/records.h"

namespace velmora {

class ReplyRepo {
 public:
  virtual ~ReplyRepo() = default;
  virtual std::optional<StoredReply> storedReply(const std::string& userId, const std::string& key) = 0;
  virtual void storeReply(const std::string& userId, const std::string& key, const StoredReply& r,
                          std::int64_t at) = 0;
  virtual void deleteExpired(std::int64_t now) = 0;
};

}  // namespace velmora
