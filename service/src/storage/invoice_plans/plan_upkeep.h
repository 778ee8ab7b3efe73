#pragma once
// Keeps each fixed-fee scope's invoice plan in step with its terms: a scope
// whose own newest terms carry a positive fixed fee gets the default plan
// when it has none or its plan no longer fits (another fee or invoice-by);
// a scope that stops owning a fee loses the parts not yet invoiced. A plan
// with an invoiced part is left as it is.
#include "domain/records.h"
#include "storage/store.h"
#include "util/dates.h"

namespace velmora {

// `own`: the scope's own newest terms, null for none.
void syncInvoicePlan(Tx& tx, const CommercialScope& scope, const CommercialTerms* own, Millis now);

// The same for every scope of the project (after project writes that may
// have priced its root or phases).
void syncProjectInvoicePlans(Tx& tx, const Project& project, Millis now);

}  // namespace velmora
