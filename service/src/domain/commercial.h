#pragma once
// Commercial scopes of a client project: the terms a project's pricing gives
// its root, the setup state of a scope, which scope an entry counts in, the
// rate an entry is charged at under the terms in force on its date, and the
// use of a scope's internal budget. Pure: callers load the records.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "util/dates.h"

namespace velmora {

// "time_and_materials", "fixed_fee" or "non_billable" for a project type.
std::string pricingModelOfType(const std::string& projectType);

// The root terms a project's own pricing gives (identity, version and
// effective time are the caller's).
CommercialTerms rootTermsFor(const Project& p);

// "active", "missing_rate" (time billed at the scope's rate, none set) or
// "missing_fee" (a fixed fee without an amount); "unconfigured" without terms.
std::string setupStateOf(const CommercialTerms* terms);

// A field of new terms that breaks their shape, and why.
struct TermsFault {
  std::string field, message;
};

// The first way new terms break the four shapes: inherit (a phase only;
// bill by and invoice by "inherit", no amounts), fixed fee (bill by none,
// invoiced upfront, on completion or by milestones, a fee, no rate), time and
// materials (billed by the scope's rate, activity or person rates, invoiced
// on actual time, a rate exactly when billed by the scope's rate, no fee) and
// non-billable (bill and invoice by none, no amounts).
std::optional<TermsFault> termsShapeFault(const CommercialTerms& t, bool isRoot);

// How far from the clock a new version's start may be.
constexpr Millis kTermsClockWindow = 5 * 60 * 1000;

// Why a new version may not start at `effectiveFrom`: not after the scope's
// newest own version (`current`, null for none), or too far from `now`.
std::optional<std::string> termsStartFault(Millis effectiveFrom, const CommercialTerms* current, Millis now);

class ScopeBook {
 public:
  ScopeBook(std::vector<CommercialScope> scopes, std::vector<CommercialTerms> terms, std::string timezone);

  const std::vector<CommercialScope>& scopes() const { return scopes_; }
  const CommercialScope* root() const;
  const CommercialScope* ofPhase(const std::string& phaseId) const;
  // The scope whose terms apply to this one now: itself, or the root when it inherits.
  const CommercialScope* owner(const CommercialScope& s) const;
  // The scope's own newest version (an "inherit" one included); null when it has none.
  const CommercialTerms* ownLatestTerms(const CommercialScope& s) const;
  // The scope an entry's time counts in: its phase's scope unless that
  // inherits on the entry's date, else the root. Null for a project with no scopes.
  const CommercialScope* scopeOfEntry(const TimeEntry& e) const;
  // The terms in force now: the root's for a phase that inherits.
  const CommercialTerms* latestTerms(const CommercialScope& s) const;
  // The newest version whose effective day (in the organisation's zone) is
  // on or before the date; the root's for a phase inheriting on that date.
  const CommercialTerms* termsOn(const CommercialScope& s, const std::string& date) const;

 private:
  struct Version {
    CommercialTerms terms;
    std::string effectiveDay;  // in the organisation's zone
  };
  std::vector<CommercialScope> scopes_;
  const CommercialTerms* ownTermsOn(const std::string& scopeId, const std::string& date) const;
  // Whether a scope whose own version in question is `own` takes the root's terms.
  bool inherits(const CommercialScope& s, const CommercialTerms* own) const;
  std::map<std::string, std::vector<Version>> terms_;  // by scope, oldest first
  std::map<std::string, std::size_t> byPhase_;         // phase id -> position in scopes_
  std::optional<std::size_t> root_;  // positions, so a copied book stays whole
};

// What rates an entry may be charged at besides its scope's own rate.
struct RatingContext {
  const std::vector<TaskAssignment>& assignments;
  const std::map<std::string, Task>& tasks;
  const std::map<std::string, UserAssignment>& people;  // by user id
};

// The hourly rate of a time-and-materials entry under the terms of its
// scope in force on its date; none for fixed-fee or non-billable terms, or
// where no rate is set.
OptInt scopeRateOf(const ScopeBook& book, const CommercialScope& scope, const TimeEntry& e,
                   const RatingContext& rating);

struct InternalBudgetUse {
  OptInt used, remaining, percent;
  std::string state = "unconfigured";  // unconfigured, unvalued, exceeded, warning, on_track
};

// Adds up the use of one budget: hours are logged seconds, money is time at
// the scope's rates (chargeable value counts billable time only); a money
// budget with time lacking a rate is unvalued. Time comes one entry at a
// time or as `count` alike entries (each valued and rounded on its own).
class InternalBudgetMeter {
 public:
  explicit InternalBudgetMeter(const InternalBudget& budget) : budget_(budget) {}
  bool countsMoney() const { return budget_.measure != "effort_hours"; }
  // `rate`: the entry's rate under its terms; only read for money budgets.
  void add(std::int64_t seconds, bool billable, const OptInt& rate, std::int64_t count = 1);
  InternalBudgetUse use() const;

 private:
  InternalBudget budget_;
  std::int64_t used_ = 0;
  bool unvalued_ = false;
};

// Use of one scope's budget from the entries counted in that scope (already
// limited to this month for monthly budgets), by the meter's rules.
InternalBudgetUse internalBudgetUse(const InternalBudget* budget, const ScopeBook& book, const CommercialScope& scope,
                                    const std::vector<const TimeEntry*>& entries, const RatingContext& rating,
                                    Millis now);

}  // namespace velmora
