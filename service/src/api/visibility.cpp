#include "api/visibility.h"

namespace velmora::api {

Visibility Visibility::of(Repo& repo, const Caller& caller) {
  Visibility v;
  v.orgWide_ = caller.isManager();
  v.self_ = caller.user.id;
  for (const auto& [projectId, isPm] : repo.allocationsOf(caller.org.id, caller.user.id))
    if (isPm) v.managedProjects_.insert(projectId);
  return v;
}

}  // namespace velmora::api
