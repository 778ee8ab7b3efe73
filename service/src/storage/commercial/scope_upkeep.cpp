/*
 * Creates the commercial scopes of a client project and keeps a version history of the root
 * scope's terms. ensureProjectScopes reads the existing scopes once and inserts only the root or
 * phase scopes that are absent. followProjectPricing first calls ensureProjectScopes so that a
 * root exists. It then compares the root's highest terms version with terms built from the
 * project, and appends a new version only when the pricing differs.
 */
#include "storage/commercial/scope_upkeep.h"

#include <algorithm>

#include "domain/commercial.h"
#include "util/crypto.h"

namespace velmora {

namespace {

// Compares only the fields that price time. Id, scope, version and dates are left out, so a
// freshly built copy of unchanged pricing counts as equal.
bool samePricing(const CommercialTerms& a, const CommercialTerms& b) {
  return a.pricingModel == b.pricingModel && a.billBy == b.billBy && a.invoiceBy == b.invoiceBy &&
         a.hourlyRateMinor == b.hourlyRateMinor && a.fixedFeeMinor == b.fixedFeeMinor && a.currency == b.currency;
}

}  // namespace

void ensureProjectScopes(CommercialRepo& commercial, const Project& p, const std::vector<ProjectPhase>& phases,
                         Millis now) {
  if (!p.clientId) return;
  const auto existing = commercial.scopes(p.orgId, p.id);
  // Tests against the list read once above, so scopes inserted later in this call are not seen by
  // it.
  const auto has = [&](const OptString& phaseId) {
    return std::any_of(existing.begin(), existing.end(),
                       [&](const CommercialScope& s) { return s.phaseId == phaseId; });
  };
  if (!has(std::nullopt)) {
    CommercialScope root{newUuid(), p.orgId, p.id, std::nullopt, p.name, "project_root", false, now};
    commercial.insertScope(root);
    CommercialTerms terms = rootTermsFor(p);
    terms.id = newUuid();
    terms.scopeId = root.id;
    terms.version = 1;
    terms.effectiveFrom = 0;
    terms.createdAt = now;
    commercial.insertTerms(terms);
  }
  for (const auto& phase : phases)
    if (!has(phase.phaseId))
      commercial.insertScope({newUuid(), p.orgId, p.id, phase.phaseId, phase.name, "phase", true, now});
}

void followProjectPricing(CommercialRepo& commercial, WorkRepo& work, const Project& p, Millis now) {
  if (!p.clientId) return;
  ensureProjectScopes(commercial, p, work.projectPhases(p.orgId, p.id), now);
  const auto scopes = commercial.scopes(p.orgId, p.id);
  const auto root = std::find_if(scopes.begin(), scopes.end(), [](const CommercialScope& s) { return !s.phaseId; });
  if (root == scopes.end()) return;
  const CommercialTerms* latest = nullptr;
  const auto all = commercial.terms(p.orgId, p.id);
  for (const auto& t : all)
    if (t.scopeId == root->id && (!latest || t.version > latest->version)) latest = &t;
  CommercialTerms next = rootTermsFor(p);
  // How a root fee is invoiced is the plan's choice, not the project's.
  if (latest && latest->pricingModel == "fixed_fee" && next.pricingModel == "fixed_fee")
    next.invoiceBy = latest->invoiceBy;
  // Compared after the invoiceBy carry-over, so saving a project with unchanged pricing writes
  // nothing.
  if (latest && samePricing(*latest, next)) return;
  next.id = newUuid();
  next.scopeId = root->id;
  next.version = latest ? latest->version + 1 : 1;
  // Example: if the latest version starts at 5000 and now is 3000, the new version starts at 5001.
  // Start times therefore stay strictly increasing even when the clock is behind.
  next.effectiveFrom = latest ? std::max(now, latest->effectiveFrom + 1) : 0;
  next.createdAt = now;
  commercial.insertTerms(next);
}

}  // namespace velmora
