/*
 * Builds a caller's Visibility: orgWide_ from caller.isManager(), self_ from the user id, and
 * managedProjects_ from allocations flagged as project manager.
 */
#include "api/visibility.h"

namespace velmora::api {

Visibility Visibility::of(Tx& tx, const Caller& caller) {
  Visibility v;
  v.orgWide_ = caller.isManager();
  v.self_ = caller.user.id;
  for (const auto& [projectId, isPm] : tx.work().allocationsOf(caller.org.id, caller.user.id))
    if (isPm) v.managedProjects_.insert(projectId);
  return v;
}

}  // namespace velmora::api
