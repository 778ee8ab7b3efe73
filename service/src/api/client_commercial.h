#pragma once
// The commercial members of the client workspace (scopes, internal budgets,
// invoiceable sources) and the portfolio summary's commercial counts, from
// one reading of the organisation's commercial records; and what ties a
// client to its currency.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api/visibility.h"
#include "domain/client_commercial.h"
#include "domain/clients.h"
#include "domain/records.h"
#include "storage/store.h"

namespace velmora::api {

struct CommercialInputs {
  const std::vector<Project>& projects;           // of the organisation
  const std::map<std::string, Task>& tasks;
  const std::vector<TaskAssignment>& assignments;  // all projects
  const std::vector<UserAssignment>& people;       // all projects
  std::string timezone;                            // the organisation's
  Millis now = 0;
  bool budgetsOn = true;  // the "budgets" switch
};

// Sets `commercialScopes`, `internalBudgets`, `invoiceableSources`,
// `uninvoicedWork` and `invoices` of the client's workspace aggregate.
// Budgets and invoiceable sources of projects whose money the caller may
// not see are left out.
void writeClientCommercial(Tx& tx, const CommercialInputs& in, const Client& client, const Visibility& sees,
                           nlohmann::json& reply);

// What needs someone's attention on a client, by kind.
struct AttentionParts {
  std::int64_t budgets = 0;         // internal budgets in "warning", "exceeded" or "unvalued"
  std::int64_t authorisations = 0;  // requests waiting on the firm or about to lapse
  std::int64_t total() const { return budgets + authorisations; }
};

struct ClientCommercialFigures {
  std::int64_t setupIncompleteCount = 0;  // scopes of active projects whose setup is not complete
  AttentionParts attention;
  std::vector<MoneyByCurrency> invoiceableByCurrency;  // eligible sources, per currency
};

// Per client id, for every client listed; a fixed number of reads whatever
// the number of clients and projects. `alsoUninvoiced` is handed each group
// of billable time on no invoice as it is read, so the summary's other
// figures need no read of their own.
std::map<std::string, ClientCommercialFigures> clientCommercialFigures(
    Tx& tx, const CommercialInputs& in, const std::vector<Client>& clients,
    const std::function<void(const CommercialTime&)>& alsoUninvoiced = nullptr);

// Why the client's currency may not change now (the first reason), or none:
// money already counted in it.
std::optional<std::string> currencyLockReason(Tx& tx, const Client& client);

}  // namespace velmora::api
