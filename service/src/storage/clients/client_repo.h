#pragma once
// The organisation's clients, and what the portfolio summary reads of their
// work in one pass.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/clients.h"
#include "domain/records.h"

namespace velmora {

class ClientRepo {
 public:
  virtual ~ClientRepo() = default;
  virtual void insert(const Client& c) = 0;
  // Name, currency and archiving.
  virtual void update(const Client& c) = 0;
  // By name; archived ones only when asked for.
  virtual std::vector<Client> list(const std::string& orgId, bool includeArchived) = 0;
  virtual std::optional<Client> find(const std::string& orgId, const std::string& id) = 0;
  // People's allocations on every project of the organisation.
  virtual std::vector<UserAssignment> peopleAllocations(const std::string& orgId) = 0;
  // The organisation's billable time on no invoice, taken together by
  // rating key and duration, each running timer on its own; only one
  // client's projects when `clientId` is given.
  virtual void uninvoicedTime(const std::string& orgId, const OptString& clientId,
                              const std::function<void(const EntryGroup&)>& each) = 0;
  // Whether any of the client's time is on an invoice.
  virtual bool hasInvoicedTime(const std::string& orgId, const std::string& clientId) = 0;
  // Per project that has time: when an entry was last logged or changed.
  virtual std::vector<std::pair<std::string, Millis>> lastEntryChanges(const std::string& orgId,
                                                                       const OptString& clientId) = 0;
};

}  // namespace velmora
