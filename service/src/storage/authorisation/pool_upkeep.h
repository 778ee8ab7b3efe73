#pragma once
// Keeps a client project's authorisation pools in step with its commercial
// scopes: each scope whose terms in force are time and materials on its own
// (the root, or a phase priced on its own) gets a pool with a limit of 0 in
// the project's currency. A pool whose scope stops being T&M is kept, limit
// and all, for its history; it is simply no longer offered. Called where the
// invoice plans are kept in step.
#include "domain/records.h"
#include "storage/store.h"
#include "util/dates.h"

namespace velmora {

void syncAuthorisationPools(Tx& tx, const Project& project, Millis now);

}  // namespace velmora
