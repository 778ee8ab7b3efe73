#pragma once
// Storage behind an interface: handlers see only Repo, inside a unit of work
// that Store runs as one transaction. Another database needs only another
// Store and Repo.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "storage/errors.h"

namespace velmora {

struct ProjectFilter {
  std::string orgId;
  std::string status = "active";  // active, archived, all
  OptString assignedUserId;       // only projects this person is allocated to
};

class Repo {
 public:
  virtual ~Repo() = default;

  // People and organisations.
  virtual void insertOrg(const Org& org) = 0;
  virtual std::optional<Org> org(const std::string& id) = 0;
  virtual void updateOrg(const Org& org) = 0;
  virtual bool anyOrg() = 0;
  virtual void insertUser(const User& user) = 0;
  virtual std::optional<User> user(const std::string& id) = 0;
  virtual std::optional<User> userByEmail(const std::string& email) = 0;
  virtual void insertMembership(const Membership& m) = 0;
  virtual std::optional<Membership> membership(const std::string& orgId, const std::string& userId) = 0;
  virtual std::optional<Membership> primaryMembership(const std::string& userId) = 0;
  virtual std::vector<Person> people() = 0;  // active members of every organisation
  virtual std::vector<std::string> activeMemberIds(const std::string& orgId) = 0;

  // Sign-in and sessions.
  virtual void insertSignInAttempt(const SignInAttempt& a) = 0;
  virtual std::optional<SignInAttempt> takeSignInAttempt(const std::string& tokenHash) = 0;
  virtual void insertAuthCode(const AuthCode& c) = 0;
  virtual std::optional<AuthCode> authCode(const std::string& codeHash) = 0;
  virtual void markAuthCodeUsed(const std::string& codeHash, std::int64_t at,
                                const std::string& sessionId) = 0;
  virtual void insertSession(const AuthSession& s) = 0;
  virtual std::optional<AuthSession> session(const std::string& id) = 0;
  virtual std::vector<AuthSession> activeSessions(const std::string& userId, std::int64_t now) = 0;
  virtual void revokeSession(const std::string& id, std::int64_t at) = 0;
  virtual void touchSession(const std::string& id, std::int64_t at) = 0;
  virtual void insertRefreshToken(const RefreshToken& t) = 0;
  virtual std::optional<RefreshToken> refreshToken(const std::string& tokenHash) = 0;
  virtual void markRefreshRotated(const std::string& tokenHash, std::int64_t at) = 0;
  virtual void insertAccessToken(const std::string& tokenHash, const std::string& sessionId,
                                 std::int64_t expiresAt) = 0;
  virtual std::optional<Caller> callerForAccessToken(const std::string& tokenHash,
                                                     std::int64_t now) = 0;
  // Expired tokens, sign-in pages and codes, and old idempotent replies.
  virtual void deleteExpiredRecords(std::int64_t now) = 0;

  // Feature switches.
  virtual std::map<std::string, bool> featureSwitches(const std::string& orgId) = 0;
  virtual void setFeatureSwitch(const std::string& orgId, const std::string& key, bool on) = 0;

  // Work structure.
  virtual void insertClient(const Client& c) = 0;
  virtual std::vector<ClientSummary> clientSummaries(const std::string& orgId) = 0;
  virtual void insertProject(const Project& p) = 0;
  virtual std::vector<Project> projects(const ProjectFilter& f) = 0;
  virtual std::optional<Project> project(const std::string& orgId, const std::string& id) = 0;
  virtual void insertPhase(const Phase& p) = 0;
  virtual std::vector<Phase> catalogPhases(const std::string& orgId, const std::string& status) = 0;
  virtual void attachPhase(const std::string& projectId, const std::string& phaseId,
                           std::int64_t sortOrder) = 0;
  virtual std::vector<ProjectPhase> projectPhases(const std::string& orgId,
                                                  const OptString& projectId) = 0;
  virtual bool phaseOnProject(const std::string& projectId, const std::string& phaseId) = 0;
  virtual void insertEntryType(const EntryType& t) = 0;
  virtual std::vector<EntryType> entryTypes(const std::string& orgId, const std::string& status) = 0;
  virtual void insertTask(const Task& t) = 0;
  virtual std::vector<Task> tasks(const std::string& orgId, const std::string& status) = 0;
  virtual std::optional<Task> task(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<Task> defaultTask(const std::string& orgId) = 0;
  virtual void insertTaskAssignment(const TaskAssignment& a) = 0;
  virtual std::vector<TaskAssignment> taskAssignments(const std::string& orgId,
                                                      const OptString& projectId) = 0;
  virtual void insertUserAssignment(const UserAssignment& a) = 0;
  virtual std::vector<UserAssignment> userAssignments(const std::string& orgId,
                                                      const std::string& projectId) = 0;
  // Active allocations of one person: project id -> is project manager.
  virtual std::map<std::string, bool> allocationsOf(const std::string& orgId,
                                                    const std::string& userId) = 0;
  virtual void insertWorkItem(const WorkItem& w) = 0;
  virtual std::vector<WorkItem> workItems(const std::string& orgId, const OptString& projectId) = 0;
  virtual std::optional<WorkItem> workItem(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<WorkItem> workItemForRow(const std::string& orgId, const std::string& region,
                                                 const std::string& sheet, const std::string& row) = 0;
  virtual bool sheetTracked(const std::string& orgId, const std::string& region,
                            const std::string& sheet) = 0;

  // Time entries.
  virtual void insertEntry(const TimeEntry& e) = 0;
  virtual void updateEntry(const TimeEntry& e) = 0;
  virtual void deleteEntry(const std::string& orgId, const std::string& id) = 0;
  virtual std::optional<TimeEntry> entry(const std::string& orgId, const std::string& id) = 0;
  virtual std::vector<TimeEntry> entries(const EntryFilter& f) = 0;
  virtual std::optional<TimeEntry> runningEntry(const std::string& orgId, const std::string& userId) = 0;
  virtual std::vector<RecentCombination> recentCombinations(const std::string& orgId,
                                                            const std::string& userId,
                                                            std::size_t limit) = 0;
  // Whether the day lies in one of the person's approved weeks (the seven
  // days from the week start it was approved with).
  virtual bool dayInApprovedWeek(const std::string& orgId, const std::string& userId,
                                 const std::string& day) = 0;
  virtual void setWeekApproval(const std::string& orgId, const std::string& userId,
                               const std::string& weekStart, const std::string& status) = 0;
  virtual std::vector<WeekApproval> listWeekApprovals(const std::string& orgId, const ApprovalFilter& filter) = 0;
  virtual std::optional<WeekApproval> findWeekApproval(const std::string& orgId, const std::string& id) = 0;
  // A new record, or a rejected one back to pending; the caller checks the transition.
  virtual WeekApproval submitWeekApproval(const std::string& orgId, const std::string& userId,
                                          const std::string& weekStart, std::int64_t at) = 0;
  virtual void decideWeekApproval(const std::string& orgId, const std::string& id, const std::string& status,
                                  const std::optional<std::string>& note, std::int64_t at) = 0;

  // Replies remembered per caller and idempotency key.
  virtual std::optional<StoredReply> storedReply(const std::string& userId, const std::string& key) = 0;
  virtual void storeReply(const std::string& userId, const std::string& key, const StoredReply& r,
                          std::int64_t at) = 0;

  // Favourites.
  virtual std::vector<Favourite> favourites(const std::string& orgId, const std::string& userId) = 0;
  virtual std::optional<Favourite> favourite(const std::string& orgId, const std::string& userId,
                                             const std::string& id) = 0;
  virtual void insertFavourite(const Favourite& f) = 0;
  virtual void setFavouriteLabel(const std::string& id, const std::string& label) = 0;
  virtual void setFavouriteOrder(const std::string& id, std::int64_t sortOrder) = 0;
  virtual void deleteFavourite(const std::string& id) = 0;

  // The desk companion's choice per person.
  virtual std::optional<GamePrefs> gamePrefs(const std::string& orgId, const std::string& userId) = 0;
  virtual void setGamePrefs(const std::string& orgId, const std::string& userId, const GamePrefs& p) = 0;

  // Daily targets.
  virtual std::vector<TargetSchedule> targetSchedules(const std::string& orgId,
                                                      const std::string& userId) = 0;
  virtual void upsertTargetSchedule(const TargetSchedule& s) = 0;  // replaces on the same date
  virtual void deleteTargetSchedule(const std::string& id) = 0;
  virtual std::optional<TargetSchedule> orgDefaultTargets(const std::string& orgId) = 0;
  virtual void setOrgDefaultTargets(const TargetSchedule& s) = 0;
  // Per-day productive totals of one person over [from, to].
  virtual std::map<std::string, std::pair<std::int64_t, std::int64_t>> dailyTotals(
      const std::string& orgId, const std::string& userId, const std::string& from,
      const std::string& to, std::int64_t now) = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // Runs fn in one transaction; a throw rolls it back and propagates.
  // StoreBusy: the database stayed locked past the wait; StoreConflict: a
  // constraint refused the change.
  virtual void write(const std::function<void(Repo&)>& fn) = 0;
  virtual void read(const std::function<void(Repo&)>& fn) = 0;
};

}  // namespace velmora
