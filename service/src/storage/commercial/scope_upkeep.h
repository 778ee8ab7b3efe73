#pragma once
// Keeps a client project's commercial scopes in step with the project: a
// root scope whose first terms copy the project's pricing, and a scope per
// attached phase (inheriting the root's terms until it is priced on its own).
// Used by project writes, by the migration that gave existing projects their
// scopes and by the demo workspace, so all three make the same scopes.
#include <vector>

#include "domain/records.h"
#include "storage/commercial/commercial_repo.h"
#include "storage/work/work_repo.h"
#include "util/dates.h"

namespace velmora {

// Makes the scopes the project lacks; nothing for a project without a
// client. The root's first terms have nothing before them, so they price
// all of the project's time, also time logged to earlier dates.
void ensureProjectScopes(CommercialRepo& commercial, const Project& p, const std::vector<ProjectPhase>& phases,
                         Millis now);

// A new version of the root's terms when the project's pricing changed,
// effective from the later of now and just after the current version.
void followProjectPricing(CommercialRepo& commercial, WorkRepo& work, const Project& p, Millis now);

}  // namespace velmora
