/*
 * Carries out the upkeep declared in plan_upkeep.h by reading a scope's components and rewriting
 * them through the transaction's invoice-plan repository. The per-project pass first picks each
 * scope's highest terms version.
 */
#include "storage/invoice_plans/plan_upkeep.h"

#include <map>

#include "domain/invoice_plans.h"
#include "util/crypto.h"

namespace velmora {

void syncInvoicePlan(Tx& tx, const CommercialScope& scope, const CommercialTerms* own, Millis now) {
  auto& plans = tx.invoicePlans();
  auto current = plans.scopeComponents(scope.id);
  // Checked before anything else, so a locked plan survives even when the scope no longer owns a
  // fee.
  if (isLocked(current)) return;
  if (!ownsFixedFee(own)) {
    if (!current.empty()) plans.replaceComponents(scope.id, {});
    return;
  }
  if (fitsTerms(current, *own)) return;
  auto fresh = defaultComponents(*own);
  for (auto& c : fresh) {
    c.id = newUuid();
    c.orgId = scope.orgId;
    c.scopeId = scope.id;
    c.createdAt = now;
  }
  plans.replaceComponents(scope.id, fresh);
}

void syncProjectInvoicePlans(Tx& tx, const Project& project, Millis now) {
  std::map<std::string, CommercialTerms> newest;  // by scope
  for (auto& t : tx.commercial().terms(project.orgId, project.id)) {
    auto it = newest.find(t.scopeId);
    // Keeps the highest version per scope; a scope with no terms of its own is passed null.
    if (it == newest.end() || t.version > it->second.version) newest[t.scopeId] = t;
  }
  for (const auto& scope : tx.commercial().scopes(project.orgId, project.id)) {
    const auto it = newest.find(scope.id);
    syncInvoicePlan(tx, scope, it == newest.end() ? nullptr : &it->second, now);
  }
}

}  // namespace velmora
