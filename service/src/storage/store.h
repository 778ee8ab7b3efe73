#pragma once
// Storage as handlers see it: a Store runs each request's unit of work as one
// transaction, and the unit of work (Tx) hands out one repository per
// resource family. A new family adds a repository here, not lines to a
// shared interface.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "storage/allocations/allocation_repo.h"
#include "storage/approvals/approval_repo.h"
#include "storage/authorisation/authorisation_repo.h"
#include "storage/clients/client_repo.h"
#include "storage/commercial/commercial_repo.h"
#include "storage/contacts/contact_repo.h"
#include "storage/invoice_plans/invoice_plans_repo.h"
#include "storage/cost_rates/cost_rate_repo.h"
#include "storage/favourites/favourite_repo.h"
#include "storage/jobs/job_repo.h"
#include "storage/orgs/org_repo.h"
#include "storage/parameters/parameter_repo.h"
#include "storage/people/people_repo.h"
#include "storage/projects/project_repo.h"
#include "storage/replies/reply_repo.h"
#include "storage/sql/sql.h"
#include "storage/targets/target_repo.h"
#include "storage/templates/template_repo.h"
#include "storage/time/time_repo.h"
#include "storage/work/work_repo.h"

namespace velmora {

class Tx {
 public:
  explicit Tx(sql::Connection& db);
  ~Tx();
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;

  OrgRepo& orgs();
  PeopleRepo& people();
  SessionRepo& sessions();
  WorkRepo& work();
  TimeRepo& time();
  ApprovalRepo& approvals();
  ReplyRepo& replies();
  FavouriteRepo& favourites();
  TargetRepo& targets();
  JobRepo& jobs();
  ClientRepo& clients();
  ProjectRepo& projects();
  AllocationRepo& allocations();
  CommercialRepo& commercial();
  InvoicePlanRepo& invoicePlans();
  AuthorisationRepo& authorisation();

  CostRateRepo& costRates();
  ParameterRepo& parameters();
  TemplateRepo& templates();
  ContactRepo& contacts();

  // Whether this unit of work enqueued a new job.
  bool enqueuedJobs() const;

 private:
  struct Repos;
  std::unique_ptr<Repos> repos_;
};

class Store {
 public:
  // Migrates the database to the latest schema before anything else.
  explicit Store(std::unique_ptr<sql::Database> db);
  ~Store();

  // Runs fn in one transaction: committed when it returns, rolled back when
  // it throws (the throw propagates). fn may run again after a serialisation
  // conflict, so it must act only on the database and its own locals.
  void write(const std::function<void(Tx&)>& fn);
  void read(const std::function<void(Tx&)>& fn);
  // A write that claims or records background jobs (see sql::TxKind::Queue).
  void queue(const std::function<void(Tx&)>& fn);
  sql::Engine engine() const { return db_->engine(); }

  // Called after a write that enqueued a job has committed, so this
  // process's runner looks at once instead of at its next poll. Empty: none.
  void setJobsEnqueuedListener(std::function<void()> listener);

 private:
  void transact(sql::TxKind kind, const std::function<void(Tx&)>& fn);

  std::unique_ptr<sql::Database> db_;
  std::mutex listenerMutex_;
  std::function<void()> jobsEnqueued_;
};

// True for a PostgreSQL connection target: a postgresql:// or postgres://
// URL, or a libpq "key=value" connection string. Anything else is a SQLite
// file path. Decided before anything is opened, so a URL never becomes a
// file name.
bool isPostgresTarget(const std::string& target);

// Opens the database named by target with up to `connections` connections.
std::unique_ptr<Store> openStore(const std::string& target, std::size_t connections);

}  // namespace velmora
