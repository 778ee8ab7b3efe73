/*
 * Implements the unit of work and the store around it. A Tx owns one set of SQL repositories built
 * over a single connection, and each accessor returns a member of that set. Store migrates the
 * database when it is constructed. Its write, read and queue methods all go through transact,
 * which runs the handler inside the database's transaction and then, once that transaction has
 * returned, notifies the job listener if the handler created a job. openStore chooses PostgreSQL
 * or SQLite from the shape of the target string.
 */
#include "storage/store.h"

#include <regex>

#include "storage/allocations/sql_allocation_repo.h"
#include "storage/approvals/sql_approval_repo.h"
#include "storage/authorisation/sql_authorisation_repo.h"
#include "storage/clients/sql_client_repo.h"
#include "storage/commercial/sql_commercial_repo.h"
#include "storage/contacts/sql_contact_repo.h"
#include "storage/invoice_plans/sql_invoice_plans_repo.h"
#include "storage/cost_rates/sql_cost_rate_repo.h"
#include "storage/favourites/sql_favourite_repo.h"
#include "storage/jobs/sql_job_repo.h"
#include "storage/migrations.h"
#include "storage/orgs/sql_org_repo.h"
#include "storage/parameters/sql_parameter_repo.h"
#include "storage/people/sql_people_repo.h"
#include "storage/projects/sql_project_repo.h"
#include "storage/replies/sql_reply_repo.h"
#include "storage/sql/pg_driver.h"
#include "storage/sql/sqlite_driver.h"
#include "storage/targets/sql_target_repo.h"
#include "storage/templates/sql_template_repo.h"
#include "storage/time/sql_time_repo.h"
#include "storage/work/sql_work_repo.h"

namespace velmora {

// Every repository is bound to the same connection, so all of them act inside the one transaction.
// The struct is kept behind a pointer so that store.h needs only the abstract repository headers.
struct Tx::Repos {
  explicit Repos(sql::Connection& db)
      : orgs(db), people(db), sessions(db), work(db), time(db), approvals(db), replies(db), favourites(db),
        targets(db), jobs(db), clients(db), projects(db), allocations(db), commercial(db), invoicePlans(db),
        costRates(db), parameters(db), templates(db), contacts(db), authorisation(db) {}
  SqlOrgRepo orgs;
  SqlPeopleRepo people;
  SqlSessionRepo sessions;
  SqlWorkRepo work;
  SqlTimeRepo time;
  SqlApprovalRepo approvals;
  SqlReplyRepo replies;
  SqlFavouriteRepo favourites;
  SqlTargetRepo targets;
  SqlJobRepo jobs;
  SqlClientRepo clients;
  SqlProjectRepo projects;
  SqlAllocationRepo allocations;
  SqlCommercialRepo commercial;
  SqlInvoicePlanRepo invoicePlans;
  SqlCostRateRepo costRates;
  SqlParameterRepo parameters;
  SqlTemplateRepo templates;
  SqlContactRepo contacts;
  SqlAuthorisationRepo authorisation;
};

// A Tx builds a fresh set of repositories each time, so per-run counts such as jobs.created()
// start from zero on every attempt, including retries.
Tx::Tx(sql::Connection& db) : repos_(std::make_unique<Repos>(db)) {}
Tx::~Tx() = default;

OrgRepo& Tx::orgs() { return repos_->orgs; }
PeopleRepo& Tx::people() { return repos_->people; }
SessionRepo& Tx::sessions() { return repos_->sessions; }
WorkRepo& Tx::work() { return repos_->work; }
TimeRepo& Tx::time() { return repos_->time; }
ApprovalRepo& Tx::approvals() { return repos_->approvals; }
ReplyRepo& Tx::replies() { return repos_->replies; }
FavouriteRepo& Tx::favourites() { return repos_->favourites; }
TargetRepo& Tx::targets() { return repos_->targets; }
JobRepo& Tx::jobs() { return repos_->jobs; }
// True as soon as the job repository reports one or more created jobs during this Tx.
bool Tx::enqueuedJobs() const { return repos_->jobs.created() > 0; }
ClientRepo& Tx::clients() { return repos_->clients; }
ProjectRepo& Tx::projects() { return repos_->projects; }
AllocationRepo& Tx::allocations() { return repos_->allocations; }
CommercialRepo& Tx::commercial() { return repos_->commercial; }
InvoicePlanRepo& Tx::invoicePlans() { return repos_->invoicePlans; }
CostRateRepo& Tx::costRates() { return repos_->costRates; }
ParameterRepo& Tx::parameters() { return repos_->parameters; }
TemplateRepo& Tx::templates() { return repos_->templates; }
ContactRepo& Tx::contacts() { return repos_->contacts; }
AuthorisationRepo& Tx::authorisation() { return repos_->authorisation; }

// Migration runs in the constructor body, after db_ has been set, so no Tx can exist on an
// unmigrated schema.
Store::Store(std::unique_ptr<sql::Database> db) : db_(std::move(db)) { migrate(*db_); }
Store::~Store() = default;

void Store::write(const std::function<void(Tx&)>& fn) { transact(sql::TxKind::Write, fn); }
void Store::read(const std::function<void(Tx&)>& fn) { transact(sql::TxKind::Read, fn); }
void Store::queue(const std::function<void(Tx&)>& fn) { transact(sql::TxKind::Queue, fn); }

void Store::transact(sql::TxKind kind, const std::function<void(Tx&)>& fn) {
  bool enqueued = false;
  db_->transact(kind, [&](sql::Connection& c) {
    Tx tx(c);
    fn(tx);
    enqueued = tx.enqueuedJobs();  // the last run is the one committed
  });
  // This is reached only after db_->transact has returned. A throwing fn propagates and skips the
  // listener.
  if (!enqueued) return;
  // The listener is called while listenerMutex_ is held, so a concurrent setJobsEnqueuedListener
  // cannot swap it mid-call. Because std::mutex is not recursive, a listener that calls
  // setJobsEnqueuedListener would deadlock.
  std::lock_guard lock(listenerMutex_);
  if (jobsEnqueued_) jobsEnqueued_();
}

void Store::setJobsEnqueuedListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  jobsEnqueued_ = std::move(listener);
}

bool isPostgresTarget(const std::string& target) {
  if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
  // A libpq keyword/value string starts with a keyword and '=' ("host=...",
  // "dbname=..."); a file path with '=' in its first word is not plausible
  // enough to be worth a guess the other way.
  static const std::regex kKeywordValue(R"(^\s*[A-Za-z_]+\s*=)");
  return std::regex_search(target, kKeywordValue);
}

// Connections are passed to whichever driver is chosen, and the Store constructor migrates the
// database before the Store is returned.
std::unique_ptr<Store> openStore(const std::string& target, std::size_t connections) {
  if (isPostgresTarget(target)) return std::make_unique<Store>(sql::openPostgres(target, connections));
  return std::make_unique<Store>(sql::openSqlite(target, connections));
}

}  // namespace velmora
