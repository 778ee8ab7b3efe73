/*
 * Holds one handler per non-empty kind name, rejecting empty names, empty handlers and duplicates
 * with std::logic_error.
 */
#include "jobs/registry.h"

namespace velmora::jobs {

void Registry::add(const std::string& kind, Handler handler) {
  if (kind.empty()) throw std::logic_error("a job kind needs a name");
  if (!handler) throw std::logic_error("job kind " + kind + " needs a handler");
  // emplace keeps the first entry, so registering a kind again throws instead of replacing its
  // handler.
  if (!handlers_.emplace(kind, std::move(handler)).second)
    throw std::logic_error("job kind " + kind + " is registered twice");
}

const Handler* Registry::find(const std::string& kind) const {
  const auto it = handlers_.find(kind);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace velmora::jobs
