#include "storage/authorisation/pool_upkeep.h"

#include "domain/authorisation.h"
#include "util/crypto.h"

namespace velmora {

void syncAuthorisationPools(Tx& tx, const Project& project, Millis now) {
  if (!project.clientId) return;
  // The caller's copy may predate a currency change; the stored project
  // carries its effective currency.
  const auto stored = tx.work().project(project.orgId, project.id);
  if (!stored || !stored->effectiveCurrency) return;
  const std::string& currency = *stored->effectiveCurrency;
  // Whether a scope is T&M does not depend on the day's zone.
  const ScopeBook book(tx.commercial().scopes(project.orgId, project.id),
                       tx.commercial().terms(project.orgId, project.id), "UTC");
  auto& repo = tx.authorisation();
  const auto pools = repo.projectPools(project.orgId, project.id);
  for (const auto& scope : book.scopes()) {
    const AuthorisationPool* existing = nullptr;
    for (const auto& p : pools)
      if (p.scopeId == scope.id) existing = &p;
    if (existing) {
      // A pool holding no authorised money yet follows the project's currency.
      if (existing->currentLimitMinor == 0 && existing->currency != currency)
        repo.setPoolCurrency(existing->id, currency, now);
      continue;
    }
    const auto topology = poolTopologyOf(book, scope);
    if (!topology) continue;
    AuthorisationPool p;
    p.id = newUuid();
    p.orgId = project.orgId;
    p.clientId = *stored->clientId;
    p.projectId = project.id;
    p.scopeId = scope.id;
    p.topology = *topology;
    p.currency = currency;
    p.createdAt = p.updatedAt = now;
    repo.insertPool(p);
  }
}

}  // namespace velmora
