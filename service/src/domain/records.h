#pragma once
// The records the Service keeps. Times are epoch milliseconds; calendar days
// are ISO date strings; optional values are std::optional.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

using OptString = std::optional<std::string>;
using OptInt = std::optional<std::int64_t>;

struct ProposalBranding {
  OptString businessName, logoDataUrl, label, accentColor, address, email, phone, website, footer,
      defaultTerms;
};

struct Org {
  std::string id;
  std::string name;
  std::string defaultCurrency = "USD";
  std::string timezone = "UTC";
  int weekStartDay = 1;
  std::vector<std::string> activeCurrencies;
  bool currencyManagementEnabled = false;
  std::int64_t defaultCapacitySeconds = 144000;
  OptInt defaultHourlyRateMinor;
  std::string timerMode = "duration";  // "duration" or "clock"
  bool gamificationEnabled = true;
  OptInt onboardingCompletedAt, onboardingSkippedAt;
  OptString onboardingSetupMethod;  // "harvest", "templates" or "manual" once completed
  ProposalBranding proposal;
  std::int64_t createdAt = 0;
};

struct User {
  std::string id;
  std::string email;
  std::string name;
  std::string timezone = "UTC";
  std::int64_t weeklyCapacitySeconds = 144000;
  bool isPlatformAdmin = false;
};

struct Membership {
  std::string orgId;
  std::string userId;
  std::string role = "member";  // admin, manager, member
  bool accessToAllFutureProjects = false;
  std::string status = "active";
};

// How a member works for the organisation and what their time bills at.
struct MemberTerms {
  bool isContractor = false;
  OptInt defaultBillableRateMinor;
};

struct Member {  // a person of one organisation, as the People page lists them
  User user;
  Membership membership;
  MemberTerms terms;
};

// One step of a person's internal cost: in force from its date until the
// next row's. The row dated kOriginalRateDate is the rate from the start.
struct CostRate {
  std::string id, orgId, userId;
  std::string effectiveFrom;
  OptInt costRateMinor;  // null: no cost rate from this date
};
inline constexpr const char* kOriginalRateDate = "1900-01-01";

// A deployment setting kept in the database, named under "/orvane/".
struct RuntimeParameter {
  std::string name, value, type;  // type: "String", "StringList" or "SecureString"
};

struct Person {  // a member as listed on the sign-in page
  User user;
  Membership membership;
};

struct Client {
  std::string id, orgId, name;
  std::string currency = "USD";
  OptInt archivedAt = std::nullopt;  // archived clients leave the active views
  bool isActive() const { return !archivedAt; }
};

struct ClientSummary {
  Client client;
  bool isActive = true;
  std::int64_t activeProjectCount = 0;
};

struct Project {
  std::string id, orgId;
  OptString clientId;
  std::string name;
  OptString code;
  std::string type = "tm";       // tm, fixed, non_billable
  std::string billBy = "project";  // project, tasks, people, none
  OptInt hourlyRateMinor, feeMinor;
  std::string budgetBy = "none";
  OptInt budgetAmount;
  bool budgetIsMonthly = false;
  std::optional<double> overBudgetPct;
  OptString startsOn, endsOn, notes, currencyOverride;
  OptString effectiveCurrency;  // derived on read
  bool isActive = true;
  OptInt archivedAt;
  bool viewerIsPm = false;  // derived for the caller
};

struct Phase {
  std::string id, orgId, name;
  std::int64_t sortOrder = 0;
  OptInt archivedAt;
};

struct ProjectPhase {
  std::string projectId, phaseId, name;
  std::int64_t sortOrder = 0;
};

struct EntryType {
  std::string id, orgId, name;
  bool billable = true, paid = true, productive = true;
  OptString systemKey;
  OptInt archivedAt;
};

struct Task {
  std::string id, orgId, name;
  bool isDefault = false;
  bool defaultBillable = true;
  OptInt defaultHourlyRateMinor;
  OptString entryTypeId;
  std::vector<std::string> phaseIds;
  OptInt archivedAt;
};

struct TaskAssignment {
  std::string id, orgId, projectId;
  OptString phaseId;
  std::string taskId;
  bool billable = true;
  OptInt hourlyRateMinor, budgetAmount;
  bool isActive = true;
};

struct UserAssignment {
  std::string id, orgId, projectId, userId;
  bool isProjectManager = false;
  bool useDefaultRates = true;
  OptInt hourlyRateMinor, costRateMinor, budgetAmount;
  bool isActive = true;
};

// A commercial scope: the project root, or one phase of a client project.
// A phase scope that inherits takes its terms from the root, and its time
// counts there.
struct CommercialScope {
  std::string id, orgId, projectId;
  OptString phaseId;  // null for the project root
  std::string name;
  std::string scopeKind = "project_root";  // project_root or phase
  bool inherits = false;
  std::int64_t createdAt = 0;
};

// One version of a scope's commercial terms; the newest in force on a date
// prices that date's time.
struct CommercialTerms {
  std::string id, scopeId;
  std::int64_t version = 1;
  std::int64_t effectiveFrom = 0;  // epoch ms
  std::string pricingModel = "time_and_materials";  // time_and_materials, fixed_fee, non_billable
  std::string billBy = "project";                   // project (scope rate), tasks, people, none
  std::string invoiceBy = "actuals";                // actuals, upfront, completion, none
  OptInt hourlyRateMinor, fixedFeeMinor;
  OptString currency;
  std::int64_t createdAt = 0;
};

// A delivery target of one scope, never a customer limit.
struct InternalBudget {
  std::string id, orgId, scopeId;
  std::string measure = "effort_hours";  // effort_hours, labour_cost, chargeable_value
  std::int64_t amount = 0;               // seconds for effort_hours, else minor units
  OptString currency;
  double warningPercent = 80;
  std::string resetPeriod = "none";  // none, monthly
  std::int64_t effectiveFrom = 0;    // epoch ms
  std::int64_t createdAt = 0;
};

struct WorkItem {
  std::string id, orgId, projectId;
  OptString phaseId, taskTypeId;
  std::string name;
  std::vector<std::string> wbsPath;
  OptInt rowNumber, budgetHoursSeconds;
  OptInt archivedAt;
  std::string region, sheetId, rowId;  // the source sheet row
  OptString quarantineReason;
  std::vector<std::string> assigneeIds;
};

struct TimeEntry {
  std::string id, orgId, userId, projectId;
  OptString phaseId;
  std::string taskId;
  OptString workItemId;
  OptString workItemName;  // joined on read
  std::string spentDate;
  std::int64_t hoursSeconds = 0;
  OptString notes;
  bool billable = true, productive = true, paid = true;
  bool isRunning = false;
  OptInt timerStartedAt;
  OptString startedTime, endedTime, invoiceId, idempotencyKey;
  std::int64_t createdAt = 0, updatedAt = 0;
};

struct EntryFilter {
  std::string orgId;
  OptString userId, projectId, from, to;
};

struct RecentCombination {
  std::string projectId, projectName;
  OptString phaseId, phaseName;
  std::string taskId, taskName;
  bool billable = true;
};

struct Favourite {
  std::string id, orgId, userId, projectId;
  OptString phaseId;
  std::string taskId;
  bool billable = true;
  OptInt defaultDurationSeconds;
  OptString notes;
  std::string label;
  std::int64_t sortOrder = 0;
  // Joined on read.
  std::string projectName, taskName;
  OptString phaseName;
  bool projectArchived = false, taskArchived = false, phaseDetached = false;
};

// Fourteen values: per weekday Monday..Sunday, the total then the billable part.
using WeekTargets = std::array<std::int64_t, 14>;

struct TargetSchedule {
  std::string id, orgId, userId;
  std::string effectiveFrom;
  WeekTargets seconds{};
};

struct AuthSession {
  std::string id, userId, orgId;
  std::string kind;    // "web" or "native"
  OptString client;    // native only: "desktop", "ios" or "android"
  OptString installationId, deviceName, userAgent;
  std::int64_t createdAt = 0, lastUsedAt = 0, expiresAt = 0;
  OptInt revokedAt;
};

struct AuthCode {
  std::string codeHash, userId, orgId, challenge;
  std::int64_t expiresAt = 0;
  OptInt usedAt;
  OptString sessionId;
  std::string client = "desktop";  // the app the sign-in page was opened for
};

struct SignInAttempt {
  std::string tokenHash;
  std::string client;  // "browser", "desktop", "ios", "android"
  OptString challenge;
  std::string region;
  std::int64_t expiresAt = 0;
};

struct RefreshToken {
  std::string tokenHash, sessionId;
  std::int64_t createdAt = 0;
  OptInt rotatedAt;
};

// Who is calling: resolved from a valid access token.
struct Caller {
  User user;
  Org org;
  Membership membership;
  std::string sessionId;
  std::int64_t accessExpiresAt = 0;  // the earlier of token and session expiry
  bool isManager() const { return membership.role == "admin" || membership.role == "manager"; }
  bool isAdmin() const { return membership.role == "admin"; }
};

// One person's week put up for review: pending, approved or rejected.
struct WeekApproval {
  std::string id, orgId, userId, weekStart, status;
  std::optional<std::int64_t> submittedAt, reviewedAt;
  std::optional<std::string> note;
};

struct ApprovalFilter {
  std::optional<std::string> userId, status, from, to;
};

struct GamePrefs {
  bool enabled = true;
  std::string petType;
  std::string petName;
  std::string visibility = "private";
};

struct StoredReply {
  std::string requestHash;
  int status = 200;
  std::string body;
};

}  // namespace velmora
