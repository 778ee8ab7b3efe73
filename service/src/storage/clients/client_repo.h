#pragma once
// The organisation's clients: the few reads and writes the project forms
// need (pick one, or make one by name).
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora {

class ClientRepo {
 public:
  virtual ~ClientRepo() = default;
  virtual void insert(const Client& c) = 0;
  // Active clients first by name; archived ones only when asked for.
  virtual std::vector<Client> list(const std::string& orgId, bool includeArchived) = 0;
  virtual std::optional<Client> find(const std::string& orgId, const std::string& id) = 0;
};

}  // namespace velmora
