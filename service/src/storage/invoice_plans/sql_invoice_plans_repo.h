/*
 * Binds the InvoicePlanRepo operations to a SQL connection held by reference, which must outlive
 * the repository; every read and write runs on that connection.
 */
#pragma once
#include "storage/invoice_plans/invoice_plans_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlInvoicePlanRepo final : public InvoicePlanRepo {
 public:
  explicit SqlInvoicePlanRepo(sql::Connection& db) : db_(db) {}
  std::vector<InvoiceComponent> projectComponents(const std::string& orgId, const std::string& projectId) override;
  std::vector<InvoiceComponent> orgComponents(const std::string& orgId) override;
  std::vector<InvoiceComponent> scopeComponents(const std::string& scopeId) override;
  std::optional<InvoiceComponent> component(const std::string& orgId, const std::string& id) override;
  void replaceComponents(const std::string& scopeId, const std::vector<InvoiceComponent>& components) override;
  void setEligibility(const std::string& id, const std::string& state) override;

 private:
  sql::Connection& db_;
};

}  // namespace velmora
