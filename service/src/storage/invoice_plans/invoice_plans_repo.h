#pragma once
// The components of the invoice plans of fixed-fee commercial scopes.
#include <optional>
#include <string>
#include <vector>

#include "domain/invoice_plans.h"

namespace velmora {

class InvoicePlanRepo {
 public:
  virtual ~InvoicePlanRepo() = default;
  // Every component of the project's scopes, by scope and position.
  virtual std::vector<InvoiceComponent> projectComponents(const std::string& orgId, const std::string& projectId) = 0;
  // Every component of the organisation's scopes, by scope and position.
  virtual std::vector<InvoiceComponent> orgComponents(const std::string& orgId) = 0;
  virtual std::vector<InvoiceComponent> scopeComponents(const std::string& scopeId) = 0;
  virtual std::optional<InvoiceComponent> component(const std::string& orgId, const std::string& id) = 0;
  // The scope's plan becomes exactly these components; those with an id
  // already stored keep it, the others are new.
  virtual void replaceComponents(const std::string& scopeId, const std::vector<InvoiceComponent>& components) = 0;
  virtual void setEligibility(const std::string& id, const std::string& state) = 0;
};

}  // namespace velmora
