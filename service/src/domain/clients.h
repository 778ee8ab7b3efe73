#pragma once
// Clients' contact people, their customer access to the client's projects,
// and the portfolio figures of each client. Pure: the handlers load the
// records, these rules check and combine them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/budget.h"
#include "domain/records.h"

namespace velmora {

// Customer access of one contact to one project of its client.
struct ProjectGrant {
  std::string projectId;
  std::string projectName;  // joined on read
  std::vector<std::string> capabilities;
  Millis effectiveFrom = 0;
  OptInt expiresAt;  // none: indefinitely
};

struct Contact {
  std::string id, orgId, clientId;
  OptString firstName, lastName, title, email, phoneOffice, phoneMobile;
  bool isPrimary = false;
  std::vector<std::string> commercialRoles;
  std::vector<ProjectGrant> grants;
  Millis createdAt = 0, updatedAt = 0;
};

// The relationship roles a contact may hold, and what a grant may allow.
const std::vector<std::string>& relationshipRoles();
const std::vector<std::string>& grantCapabilities();
// "primary" marks the primary contact in the access call; it is a flag of
// the contact, never a stored relationship role.
inline constexpr std::string_view kPrimaryRoleMarker = "primary";

// First and last name joined by one space, leaving out empty parts.
std::string contactDisplayName(const Contact& c);
// A plausible address: one "@" with text before it and a dotted domain
// after it, no spaces or control characters.
bool isPlausibleEmail(std::string_view text);

// Why a client name is refused (already trimmed), or none.
std::optional<std::string> clientNameProblem(const std::string& name);
// The currency a client gets: `requested` (trimmed, upper-cased) or, when
// none is given, the organisation default. Refused (the message) when it is
// not three letters, or when currency management is on and the
// organisation's active currencies, when it has any, do not include it.
struct CurrencyChoice {
  std::string currency;
  std::optional<std::string> problem;
};
CurrencyChoice chooseClientCurrency(const OptString& requested, const Org& org, bool currencyManagementOn);

// A grant as the access call asks for it, before it is checked against the
// client's projects.
struct GrantRequest {
  std::string projectId;
  std::vector<std::string> capabilities;
  Millis effectiveFrom = 0;
  OptInt expiresAt;
};
// Why a set of grants for one contact is refused, or none: a project that is
// not the client's, one project granted twice, no or unknown capabilities
// (repeats are refused too), or a grant that expires before it starts. The
// message names the grant by its place in the list.
struct GrantProblem {
  std::size_t index = 0;
  std::string field, message;
};
std::optional<GrantProblem> grantsProblem(const std::vector<GrantRequest>& grants,
                                          const std::vector<std::string>& clientProjectIds);

// The portfolio figures of every client, from one pass over the entries.
struct MoneyByCurrency {
  std::string currency;
  std::int64_t amountMinor = 0;
};

struct PortfolioClient {
  Client client;
  std::int64_t activeProjectCount = 0;
  std::optional<Contact> primaryContact;
  std::string searchText;
  std::vector<MoneyByCurrency> uninvoicedByCurrency;  // by currency code, amounts never summed across
  OptInt lastActivityAt;
};

// Billable time on no invoice as the summary values it: entries of one
// rating key and duration taken together (their values are rounded per
// entry, so `count` entries of `seconds` each are worth count times one).
struct EntryGroup {
  std::string projectId, userId, taskId;
  OptString phaseId;
  std::int64_t seconds = 0, count = 1;
  OptInt timerStartedAt;  // a running timer (always a group of its own)
};

struct PortfolioInputs {
  const std::vector<Client>& clients;
  const std::vector<Project>& projects;  // of the organisation, archived ones included
  const std::vector<Contact>& contacts;  // of the organisation (their grants are not needed)
  const std::vector<TaskAssignment>& assignments;  // activity allocations, all projects
  const std::map<std::string, Task>& tasks;
  const std::vector<UserAssignment>& people;  // people's allocations, all projects
  Millis now = 0;                             // running timers count up to now
};

class PortfolioTally {
 public:
  explicit PortfolioTally(const PortfolioInputs& in);
  // Entries of projects that belong to no client of the list are ignored.
  void add(const EntryGroup& g);
  // The last time an entry of the project was logged or changed.
  void noteActivity(const std::string& projectId, Millis at);
  std::vector<PortfolioClient> result() const;  // in the clients' order
  // One project of the listed clients: its uninvoiced value in its own
  // currency and its last change of time.
  struct ProjectFigures {
    std::int64_t uninvoicedMinor = 0;
    OptInt lastActivityAt;
  };
  ProjectFigures projectFigures(const std::string& projectId) const;

 private:
  struct ProjectRating {
    const Project* project = nullptr;
    std::size_t client = 0;
    std::vector<TaskAssignment> assignments;
    std::map<std::string, UserAssignment> people;
    ProjectFigures figures;
  };
  PortfolioInputs in_;  // a copy: callers pass it as a temporary
  std::unordered_map<std::string, ProjectRating> projects_;
  std::vector<PortfolioClient> clients_;
  std::vector<std::map<std::string, std::int64_t>> money_;  // per client: currency -> minor units
};

}  // namespace velmora
