#pragma once
#include "storage/sql/sql.h"

namespace velmora {
// Applies every migration newer than the database's recorded version, in one
// transaction under the engine's schema lock, so processes starting together
// migrate once. Answers the version reached.
int migrate(sql::Database& db);
int latestSchemaVersion();
// The data step of the migration that introduced commercial scopes: every
// client project without a root scope gets its scopes. Run once by migrate();
// named here so its result can be checked on a database of any age.
void backfillCommercialScopes(sql::Connection& db);
// The same for the migration that introduced invoice plans: each fixed fee
// without a plan gets its default one.
void backfillInvoicePlans(sql::Connection& db);
// The same for customer authorisation: each T&M scope without a pool gets one.
void backfillAuthorisationPools(sql::Connection& db);
}  // namespace velmora
