#pragma once
// The commercial figures of a client's projects: each scope's delivered
// time, the use of its internal budget, and what is invoiceable: the parts
// of fixed fees not yet invoiced, and time-and-materials time not yet
// invoiced, valued with the terms in force on its date. The workspace feeds
// the tally one client's entries, the portfolio summary groups of entries
// that value alike; both get their figures from these same rules. Pure.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/commercial.h"
#include "domain/invoice_plans.h"
#include "domain/records.h"

namespace velmora {

// `count` entries alike in everything that values them.
struct CommercialTime {
  std::string projectId, userId, taskId;
  OptString phaseId;
  std::string date;        // a day whose terms are every one of these entries' terms
  std::string oldestDate;  // the earliest of the entries' own days
  std::int64_t seconds = 0, count = 1;
  bool billable = false, invoiced = false;
  bool inBudgetMonth = false;  // in this month, for budgets that reset monthly
  OptInt timerStartedAt;       // a running timer
};

// One client project with what values its time.
struct CommercialProject {
  Project project;
  ScopeBook book;
  std::vector<InternalBudget> budgets;
  std::vector<InvoiceComponent> components;
  std::vector<TaskAssignment> assignments;
  std::map<std::string, UserAssignment> people;  // active allocations by user id
};

struct BudgetFigures {
  InternalBudget budget;
  InternalBudgetUse use;
};

struct InvoiceableItem {
  std::string id, projectId, projectName, scopeId, scopeName, label, componentKind, eligibilityState;
  OptInt hoursSeconds;  // none for fixed-fee parts
  std::int64_t amountMinor = 0;
  OptString currency;
  bool eligible = false;
  OptString blockingReason;
  std::int64_t missingRateCount = 0, missingCurrencyCount = 0, missingScopeCount = 0;
  OptString oldestDate;
};

// Whether a scope's setup counts as complete.
bool isSetupComplete(const std::string& setupState);

// Budget states that ask for someone's attention.
bool needsAttention(const std::string& budgetState);

class CommercialTally {
 public:
  CommercialTally(const std::map<std::string, Task>& tasks, Millis now) : tasks_(tasks), now_(now) {}
  void addProject(CommercialProject p);
  const CommercialProject* project(const std::string& id) const;

  // What the time is read for: invoiceable time, budget use, delivered time.
  enum Use : unsigned { kInvoicing = 1, kBudgets = 2, kDelivery = 4, kAll = 7 };
  // Time of projects not added is ignored.
  void add(const CommercialTime& t, unsigned uses);

  // Seconds delivered in a scope: a phase's time, and the root's time
  // priced by the root (outside phases, or in phases inheriting its terms).
  std::int64_t deliveredSeconds(const std::string& scopeId) const;
  // In the project's scope order.
  std::vector<BudgetFigures> budgets(const std::string& projectId) const;
  // Fixed-fee parts not invoiced, then each time-and-materials scope's time.
  std::vector<InvoiceableItem> invoiceable(const std::string& projectId) const;

 private:
  struct Uninvoiced {
    std::int64_t seconds = 0, amountMinor = 0, missingRate = 0, missingCurrency = 0;
    std::string oldestDate;
  };
  struct ProjectState {
    CommercialProject p;
    std::map<std::string, std::int64_t> delivered;          // by scope id
    std::map<std::string, InternalBudgetMeter> meters;      // by scope id
    std::map<std::string, Uninvoiced> uninvoiced;           // by scope id
    Uninvoiced unscoped;                                     // time of a project without scopes
  };
  OptString currencyOf(const ProjectState& s, const CommercialScope& scope) const;
  const std::map<std::string, Task>& tasks_;
  Millis now_;
  std::unordered_map<std::string, ProjectState> projects_;
};

}  // namespace velmora
