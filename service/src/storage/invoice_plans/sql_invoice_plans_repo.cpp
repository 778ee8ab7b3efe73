/*
 * Stores invoice components in SQL for SqlInvoicePlanRepo. Every read selects the ten columns of
 * kColumns and maps them by position through readComponent. Lists come ordered by scope, then
 * position, then id. replaceComponents changes a plan as a whole by deleting the scope's rows and
 * inserting the given ones.
 */
#include "storage/invoice_plans/sql_invoice_plans_repo.h"

namespace velmora {

using sql::Statement;

namespace {

// Each column is prefixed with c., so every query must alias invoice_components as c;
// readComponent reads them by index in this order.
const char* const kColumns =
    "c.id, c.org_id, c.scope_id, c.component_kind, c.position, c.label, c.amount_minor, c.due_on, "
    "c.eligibility_state, c.created_at";

InvoiceComponent readComponent(const Statement& q) {
  InvoiceComponent c;
  c.id = q.text(0);
  c.orgId = q.text(1);
  c.scopeId = q.text(2);
  c.componentKind = q.text(3);
  c.position = q.integer(4);
  c.label = q.text(5);
  c.amountMinor = q.integer(6);
  c.dueOn = q.optText(7);
  c.eligibilityState = q.text(8);
  c.createdAt = q.integer(9);
  return c;
}

}  // namespace

std::vector<InvoiceComponent> SqlInvoicePlanRepo::projectComponents(const std::string& orgId,
                                                                    const std::string& projectId) {
  // Filters on the scope's org and project rather than the component's own org_id, so the join is
  // what ties components to a project.
  auto q = db_.query(std::string("SELECT ") + kColumns +
                     " FROM invoice_components c JOIN commercial_scopes s ON s.id = c.scope_id "
                     "WHERE s.org_id = ? AND s.project_id = ? ORDER BY c.scope_id, c.position, c.id");
  q.bind(orgId, projectId);
  std::vector<InvoiceComponent> out;
  while (q.step()) out.push_back(readComponent(q));
  return out;
}

std::vector<InvoiceComponent> SqlInvoicePlanRepo::orgComponents(const std::string& orgId) {
  auto q = db_.query(std::string("SELECT ") + kColumns +
                     " FROM invoice_components c WHERE c.org_id = ? ORDER BY c.scope_id, c.position, c.id");
  q.bind(orgId);
  std::vector<InvoiceComponent> out;
  while (q.step()) out.push_back(readComponent(q));
  return out;
}

std::vector<InvoiceComponent> SqlInvoicePlanRepo::scopeComponents(const std::string& scopeId) {
  auto q = db_.query(std::string("SELECT ") + kColumns +
                     " FROM invoice_components c WHERE c.scope_id = ? ORDER BY c.position, c.id");
  q.bind(scopeId);
  std::vector<InvoiceComponent> out;
  while (q.step()) out.push_back(readComponent(q));
  return out;
}

std::optional<InvoiceComponent> SqlInvoicePlanRepo::component(const std::string& orgId, const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kColumns + " FROM invoice_components c WHERE c.org_id = ? AND c.id = ?");
  q.bind(orgId, id);
  if (!q.step()) return std::nullopt;
  return readComponent(q);
}

// An empty list leaves the scope with no components. Each component is inserted with the id it
// carries, so the caller must give new ones fresh ids, as syncInvoicePlan does.
void SqlInvoicePlanRepo::replaceComponents(const std::string& scopeId,
                                           const std::vector<InvoiceComponent>& components) {
  db_.query("DELETE FROM invoice_components WHERE scope_id = ?").bind(scopeId).run();
  for (const auto& c : components)
    db_.query("INSERT INTO invoice_components (id, org_id, scope_id, component_kind, position, label, amount_minor, "
              "due_on, eligibility_state, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)")
        .bind(c.id, c.orgId, c.scopeId, c.componentKind, c.position, c.label, c.amountMinor, c.dueOn,
              c.eligibilityState, c.createdAt)
        .run();
}

// Matches by id alone, with no organisation in the filter.
void SqlInvoicePlanRepo::setEligibility(const std::string& id, const std::string& state) {
  db_.query("UPDATE invoice_components SET eligibility_state = ? WHERE id = ?").bind(state, id).run();
}

}  // namespace velmora
