#include "storage/migrations.h"

#include <string>
#include <vector>

#include "storage/commercial/scope_upkeep.h"
#include "storage/commercial/sql_commercial_repo.h"
#include "domain/invoice_plans.h"
#include "util/crypto.h"
#include "util/dates.h"

namespace velmora {

namespace {

struct Migration {
  const char* sql;
  // Data the statements cannot fill portably, run after them.
  void (*backfill)(sql::Connection&);
};

// Approvals recorded before they had ids get one each.
void giveApprovalsIds(sql::Connection& db) {
  std::vector<std::string> keys;
  {
    auto q = db.query("SELECT org_id, user_id, week_start FROM timesheet_approvals WHERE id IS NULL");
    while (q.step()) keys.push_back(q.text(0) + '\n' + q.text(1) + '\n' + q.text(2));
  }
  for (const auto& k : keys) {
    const auto a = k.find('\n'), b = k.find('\n', a + 1);
    db.query("UPDATE timesheet_approvals SET id = ? WHERE org_id = ? AND user_id = ? AND week_start = ?")
        .bind(newUuid(), k.substr(0, a), k.substr(a + 1, b - a - 1), k.substr(b + 1))
        .run();
  }
}

// Client projects made before commercial scopes existed get theirs: a root
// whose terms copy the project's pricing and a scope per attached phase.
// Reads only the columns this version of the schema has, so later changes
// to the project tables cannot break it.
void giveClientProjectsScopes(sql::Connection& db) {
  std::vector<Project> projects;
  {
    auto q = db.query("SELECT id, org_id, client_id, name, type, bill_by, hourly_rate_minor, fee_minor, "
                      "currency_override FROM projects p WHERE client_id IS NOT NULL AND NOT EXISTS "
                      "(SELECT 1 FROM commercial_scopes s WHERE s.project_id = p.id) ORDER BY id");
    while (q.step()) {
      Project p;
      p.id = q.text(0); p.orgId = q.text(1); p.clientId = q.optText(2); p.name = q.text(3);
      p.type = q.text(4); p.billBy = q.text(5); p.hourlyRateMinor = q.optInt(6); p.feeMinor = q.optInt(7);
      p.currencyOverride = q.optText(8);
      projects.push_back(std::move(p));
    }
  }
  SqlCommercialRepo commercial(db);
  const Millis now = systemNowMillis();
  for (const auto& p : projects) {
    std::vector<ProjectPhase> phases;
    {
      auto q = db.query("SELECT pp.project_id, pp.phase_id, ph.name, pp.sort_order FROM project_phases pp "
                        "JOIN phases ph ON ph.id = pp.phase_id WHERE pp.project_id = ? ORDER BY pp.sort_order");
      q.bind(p.id);
      while (q.step()) phases.push_back({q.text(0), q.text(1), q.text(2), q.integer(3)});
    }
    ensureProjectScopes(commercial, p, phases, now);
  }
}

// Fixed fees priced before invoice plans existed get their default plan.
// Reads and writes only the columns this version of the schema has; a
// scope that already has components is left alone, so running it again
// adds nothing.
void giveFixedFeesInvoicePlans(sql::Connection& db) {
  struct Priced {
    std::string scopeId, orgId;
    CommercialTerms terms;
  };
  std::vector<Priced> priced;
  {
    auto q = db.query("SELECT s.id, s.org_id, t.pricing_model, t.invoice_by, t.fixed_fee_minor FROM commercial_scopes s "
                      "JOIN commercial_terms t ON t.scope_id = s.id WHERE t.version = "
                      "(SELECT MAX(n.version) FROM commercial_terms n WHERE n.scope_id = s.id) AND NOT EXISTS "
                      "(SELECT 1 FROM invoice_components c WHERE c.scope_id = s.id) ORDER BY s.id");
    while (q.step()) {
      Priced p;
      p.scopeId = q.text(0); p.orgId = q.text(1); p.terms.pricingModel = q.text(2); p.terms.invoiceBy = q.text(3);
      p.terms.fixedFeeMinor = q.optInt(4);
      priced.push_back(std::move(p));
    }
  }
  const Millis now = systemNowMillis();
  for (const auto& p : priced) {
    if (!ownsFixedFee(&p.terms)) continue;
    for (const auto& c : defaultComponents(p.terms))
      db.query("INSERT INTO invoice_components (id, org_id, scope_id, component_kind, position, label, amount_minor, "
               "due_on, eligibility_state, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)")
          .bind(newUuid(), p.orgId, p.scopeId, c.componentKind, c.position, c.label, c.amountMinor, c.dueOn,
                c.eligibilityState, now)
          .run();
  }
}

// T&M scopes priced before customer authorisation existed get their pool:
// the root whose newest terms are T&M, and each phase whose own newest terms
// are (a phase without terms of its own shares the root's). Limit 0, in the
// project's currency. Reads only the columns this version of the schema
// has; a scope that already has a pool is left alone.
void giveTimeAndMaterialsScopesPools(sql::Connection& db) {
  struct Scope {
    std::string id, orgId, clientId, projectId, topology, currency;
  };
  std::vector<Scope> scopes;
  {
    auto q = db.query(
        "SELECT s.id, s.org_id, p.client_id, p.id, s.phase_id, COALESCE(p.currency_override, c.currency, "
        "o.default_currency) FROM commercial_scopes s JOIN projects p ON p.id = s.project_id "
        "JOIN clients c ON c.id = p.client_id JOIN orgs o ON o.id = p.org_id "
        "JOIN commercial_terms t ON t.scope_id = s.id WHERE t.pricing_model = 'time_and_materials' AND t.version = "
        "(SELECT MAX(n.version) FROM commercial_terms n WHERE n.scope_id = s.id) AND NOT EXISTS "
        "(SELECT 1 FROM authorisation_pools a WHERE a.scope_id = s.id) ORDER BY s.id");
    while (q.step())
      scopes.push_back({q.text(0), q.text(1), q.text(2), q.text(3),
                        q.isNull(4) ? "shared_project" : "independent_phase", q.text(5)});
  }
  const Millis now = systemNowMillis();
  for (const auto& s : scopes)
    db.query("INSERT INTO authorisation_pools (id, org_id, client_id, project_id, scope_id, topology, currency, "
             "current_limit_minor, created_at, updated_at) VALUES (?,?,?,?,?,?,?,0,?,?)")
        .bind(newUuid(), s.orgId, s.clientId, s.projectId, s.id, s.topology, s.currency, now, now)
        .run();
}

// Append only: a released migration is never edited (the first three were
// rewritten once into the SQL both engines accept; a database that applied
// their earlier text holds the same tables, columns and rules).
const std::vector<Migration>& migrations() {
  static const std::vector<Migration> kMigrations = {
      {R"sql(
CREATE TABLE orgs (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  default_currency TEXT NOT NULL DEFAULT 'USD',
  timezone TEXT NOT NULL DEFAULT 'UTC',
  week_start_day BIGINT NOT NULL DEFAULT 1 CHECK (week_start_day BETWEEN 1 AND 7),
  active_currencies TEXT NOT NULL DEFAULT '[]',
  currency_management_enabled BIGINT NOT NULL DEFAULT 0,
  default_capacity_seconds BIGINT NOT NULL DEFAULT 144000,
  default_hourly_rate_minor BIGINT,
  timer_mode TEXT NOT NULL DEFAULT 'timer',
  gamification_enabled BIGINT NOT NULL DEFAULT 1,
  onboarding_completed_at BIGINT,
  onboarding_skipped_at BIGINT,
  proposal TEXT NOT NULL DEFAULT '{}',
  created_at BIGINT NOT NULL,
  archived_at BIGINT
);
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  timezone TEXT NOT NULL DEFAULT 'UTC',
  weekly_capacity_seconds BIGINT NOT NULL DEFAULT 144000,
  is_platform_admin BIGINT NOT NULL DEFAULT 0,
  archived_at BIGINT
);
-- Addresses are unique whatever their letter case.
CREATE UNIQUE INDEX users_email ON users (lower(email));
CREATE TABLE memberships (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL CHECK (role IN ('admin','manager','member')),
  has_access_to_all_future_projects BIGINT NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  PRIMARY KEY (org_id, user_id)
);
CREATE TABLE signin_attempts (
  token_hash TEXT PRIMARY KEY,
  client TEXT NOT NULL,
  challenge TEXT,
  region TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  org_id TEXT NOT NULL REFERENCES orgs(id),
  kind TEXT NOT NULL,
  installation_id TEXT,
  device_name TEXT,
  user_agent TEXT,
  created_at BIGINT NOT NULL,
  last_used_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  revoked_at BIGINT
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE auth_codes (
  code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  org_id TEXT NOT NULL REFERENCES orgs(id),
  challenge TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  used_at BIGINT,
  session_id TEXT
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  rotated_at BIGINT
);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  expires_at BIGINT NOT NULL
);
CREATE INDEX access_tokens_session ON access_tokens(session_id);
CREATE TABLE org_features (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  key TEXT NOT NULL,
  enabled BIGINT NOT NULL,
  PRIMARY KEY (org_id, key)
);
CREATE TABLE clients (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  currency TEXT NOT NULL DEFAULT 'USD',
  archived_at BIGINT
);
CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT REFERENCES clients(id),
  name TEXT NOT NULL,
  code TEXT,
  type TEXT NOT NULL CHECK (type IN ('tm','fixed','non_billable')),
  bill_by TEXT NOT NULL CHECK (bill_by IN ('project','tasks','people','none')),
  hourly_rate_minor BIGINT,
  fee_minor BIGINT,
  budget_by TEXT NOT NULL DEFAULT 'none',
  budget_amount BIGINT,
  budget_is_monthly BIGINT NOT NULL DEFAULT 0,
  over_budget_pct DOUBLE PRECISION,
  starts_on TEXT,
  ends_on TEXT,
  notes TEXT,
  currency_override TEXT,
  is_active BIGINT NOT NULL DEFAULT 1,
  archived_at BIGINT
);
CREATE INDEX projects_org ON projects(org_id);
CREATE TABLE phases (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  sort_order BIGINT NOT NULL DEFAULT 0,
  archived_at BIGINT
);
CREATE TABLE project_phases (
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT NOT NULL REFERENCES phases(id),
  sort_order BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (project_id, phase_id)
);
CREATE TABLE entry_types (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  billable BIGINT NOT NULL,
  paid BIGINT NOT NULL,
  productive BIGINT NOT NULL,
  system_key TEXT,
  archived_at BIGINT
);
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  is_default BIGINT NOT NULL DEFAULT 0,
  default_billable BIGINT NOT NULL DEFAULT 1,
  default_hourly_rate_minor BIGINT,
  entry_type_id TEXT REFERENCES entry_types(id),
  archived_at BIGINT
);
CREATE TABLE task_phases (
  task_id TEXT NOT NULL REFERENCES tasks(id),
  phase_id TEXT NOT NULL REFERENCES phases(id),
  PRIMARY KEY (task_id, phase_id)
);
CREATE TABLE task_assignments (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  task_id TEXT NOT NULL REFERENCES tasks(id),
  billable BIGINT NOT NULL DEFAULT 1,
  hourly_rate_minor BIGINT,
  budget_amount BIGINT,
  is_active BIGINT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX task_assignments_unique ON task_assignments(project_id, task_id, COALESCE(phase_id, ''));
CREATE TABLE user_assignments (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  is_project_manager BIGINT NOT NULL DEFAULT 0,
  use_default_rates BIGINT NOT NULL DEFAULT 1,
  hourly_rate_minor BIGINT,
  cost_rate_minor BIGINT,
  budget_amount BIGINT,
  is_active BIGINT NOT NULL DEFAULT 1,
  UNIQUE (project_id, user_id)
);
CREATE TABLE work_items (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  task_type_id TEXT REFERENCES tasks(id),
  name TEXT NOT NULL,
  wbs_path TEXT NOT NULL DEFAULT '[]',
  row_number BIGINT,
  budget_hours_seconds BIGINT,
  archived_at BIGINT,
  region TEXT NOT NULL,
  sheet_id TEXT NOT NULL,
  row_id TEXT NOT NULL,
  quarantine_reason TEXT,
  UNIQUE (org_id, region, sheet_id, row_id)
);
CREATE TABLE work_item_assignees (
  work_item_id TEXT NOT NULL REFERENCES work_items(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  PRIMARY KEY (work_item_id, user_id)
);
CREATE TABLE time_entries (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  task_id TEXT NOT NULL REFERENCES tasks(id),
  work_item_id TEXT REFERENCES work_items(id),
  spent_date TEXT NOT NULL,
  hours_seconds BIGINT NOT NULL CHECK (hours_seconds >= 0),
  notes TEXT,
  billable BIGINT NOT NULL,
  productive BIGINT NOT NULL,
  paid BIGINT NOT NULL,
  is_running BIGINT NOT NULL DEFAULT 0,
  timer_started_at BIGINT,
  started_time TEXT,
  ended_time TEXT,
  invoice_id TEXT,
  idempotency_key TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX time_entries_user_day ON time_entries(org_id, user_id, spent_date);
CREATE INDEX time_entries_project_day ON time_entries(org_id, project_id, spent_date);
-- The database itself guarantees at most one running timer per person.
CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE is_running = 1;
CREATE TABLE timesheet_approvals (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  week_start TEXT NOT NULL,
  status TEXT NOT NULL,
  PRIMARY KEY (org_id, user_id, week_start)
);
CREATE TABLE idempotent_replies (
  user_id TEXT NOT NULL,
  key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  status BIGINT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, key)
);
CREATE TABLE favourites (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  task_id TEXT NOT NULL REFERENCES tasks(id),
  billable BIGINT NOT NULL DEFAULT 1,
  default_duration_seconds BIGINT,
  notes TEXT,
  label TEXT NOT NULL DEFAULT '',
  sort_order BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX favourites_user ON favourites(org_id, user_id);
CREATE TABLE daily_targets (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  effective_from TEXT NOT NULL,
  seconds TEXT NOT NULL,
  UNIQUE (org_id, user_id, effective_from)
);
CREATE TABLE org_daily_target_defaults (
  org_id TEXT PRIMARY KEY REFERENCES orgs(id),
  effective_from TEXT NOT NULL,
  seconds TEXT NOT NULL
);
)sql", nullptr},
      {R"sql(
CREATE TABLE game_prefs (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  enabled BIGINT NOT NULL DEFAULT 1,
  pet_type TEXT NOT NULL,
  pet_name TEXT NOT NULL,
  visibility TEXT NOT NULL DEFAULT 'private',
  PRIMARY KEY (org_id, user_id)
);
)sql", nullptr},
      {R"sql(
ALTER TABLE timesheet_approvals ADD COLUMN id TEXT;
ALTER TABLE timesheet_approvals ADD COLUMN submitted_at BIGINT;
ALTER TABLE timesheet_approvals ADD COLUMN reviewed_at BIGINT;
ALTER TABLE timesheet_approvals ADD COLUMN note TEXT;
CREATE UNIQUE INDEX timesheet_approvals_id ON timesheet_approvals(id);
)sql", giveApprovalsIds},
      // People may belong to several organisations: one running timer per
      // person in each of them.
      {R"sql(
DROP INDEX time_entries_one_running;
CREATE UNIQUE INDEX time_entries_one_running_per_org ON time_entries(org_id, user_id) WHERE is_running = 1;
)sql", nullptr},
      // Which app a session belongs to ("desktop", "ios", "android"; NULL for
      // a browser), carried from the sign-in page through the one-time code.
      // Sessions from before were all signed in by the desktop companion.
      {R"sql(
ALTER TABLE auth_codes ADD COLUMN client TEXT;
ALTER TABLE sessions ADD COLUMN client TEXT;
UPDATE sessions SET client = 'desktop' WHERE kind = 'native';
CREATE INDEX sessions_installation ON sessions(user_id, installation_id);
)sql", nullptr},
      // Background jobs, claimed by any process with a lease. NULL dedupe
      // keys never collide in a unique index, on either engine.
      {R"sql(
CREATE TABLE jobs (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  payload TEXT NOT NULL DEFAULT '{}',
  org_id TEXT REFERENCES orgs(id) ON DELETE CASCADE,
  state TEXT NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'running', 'done', 'failed')),
  attempts BIGINT NOT NULL DEFAULT 0,
  max_attempts BIGINT NOT NULL CHECK (max_attempts >= 1),
  run_after BIGINT NOT NULL,
  lease_owner TEXT,
  lease_until BIGINT,
  last_error TEXT,
  dedupe_key TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  finished_at BIGINT
);
CREATE UNIQUE INDEX jobs_dedupe ON jobs(kind, dedupe_key);
CREATE INDEX jobs_due ON jobs(state, run_after);
CREATE INDEX jobs_org ON jobs(org_id);
)sql", nullptr},
      // Commercial scopes of client projects (the root and each phase), the
      // versions of their terms and their internal budgets; people's
      // allocations are looked up by person.
      {R"sql(
CREATE TABLE commercial_scopes (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  name TEXT NOT NULL,
  scope_kind TEXT NOT NULL,
  inherits BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX commercial_scopes_one_per_phase ON commercial_scopes(project_id, COALESCE(phase_id, ''));
CREATE TABLE commercial_terms (
  id TEXT PRIMARY KEY,
  scope_id TEXT NOT NULL REFERENCES commercial_scopes(id),
  version BIGINT NOT NULL,
  effective_from BIGINT NOT NULL,
  pricing_model TEXT NOT NULL CHECK (pricing_model IN ('time_and_materials','fixed_fee','non_billable')),
  bill_by TEXT NOT NULL,
  invoice_by TEXT NOT NULL,
  hourly_rate_minor BIGINT,
  fixed_fee_minor BIGINT,
  currency TEXT,
  created_at BIGINT NOT NULL,
  UNIQUE (scope_id, version)
);
CREATE TABLE internal_budgets (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  scope_id TEXT NOT NULL UNIQUE REFERENCES commercial_scopes(id),
  measure TEXT NOT NULL CHECK (measure IN ('effort_hours','labour_cost','chargeable_value')),
  amount BIGINT NOT NULL CHECK (amount >= 0),
  currency TEXT,
  warning_percent DOUBLE PRECISION NOT NULL,
  reset_period TEXT NOT NULL CHECK (reset_period IN ('none','monthly')),
  effective_from BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX user_assignments_user ON user_assignments(org_id, user_id);
)sql", giveClientProjectsScopes},
      // Organisation administration: people's billing terms and cost-rate
      // timeline, the deployment's runtime parameters, and the time-entry
      // style renamed: "timer" was always entering durations.
      {R"sql(
ALTER TABLE memberships ADD COLUMN is_contractor BIGINT NOT NULL DEFAULT 0;
ALTER TABLE memberships ADD COLUMN default_billable_rate_minor BIGINT;
CREATE TABLE member_cost_rates (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  effective_from TEXT NOT NULL,
  cost_rate_minor BIGINT CHECK (cost_rate_minor >= 0),
  UNIQUE (org_id, user_id, effective_from)
);
CREATE TABLE runtime_parameters (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  type TEXT NOT NULL
);
UPDATE orgs SET timer_mode = 'duration' WHERE timer_mode = 'timer';
ALTER TABLE orgs ADD COLUMN onboarding_setup_method TEXT;
)sql", nullptr},
      // A person's entries come out of one index in the order the lists show
      // them (day; timed entries first, by start; then by creation), so a
      // week's read needs no sort. It extends the (org, user, day) index and
      // replaces it.
      {R"sql(
CREATE INDEX time_entries_user_day_ordered
  ON time_entries(org_id, user_id, spent_date, (started_time IS NULL), started_time, created_at, id);
DROP INDEX time_entries_user_day;
)sql", nullptr},
      // A project's entries are read in their full list order (day, timed
      // before untimed, start, creation, id); an index in that order spares
      // sorting every entry of a large project on each read. It starts with
      // the (org, project, day) index's columns, which it replaces.
      {R"sql(
CREATE INDEX time_entries_project_order
  ON time_entries(org_id, project_id, spent_date, (started_time IS NULL), started_time, created_at, id);
DROP INDEX time_entries_project_day;
)sql", nullptr},
      // A phase's terms may go back to its project's pricing from a given
      // instant: such a version is stored as pricing model "inherit". The
      // model's check is part of the table, so the table is rebuilt.
      {R"sql(
CREATE TABLE commercial_terms_next (
  id TEXT PRIMARY KEY,
  scope_id TEXT NOT NULL REFERENCES commercial_scopes(id),
  version BIGINT NOT NULL,
  effective_from BIGINT NOT NULL,
  pricing_model TEXT NOT NULL CHECK (pricing_model IN ('time_and_materials','fixed_fee','non_billable','inherit')),
  bill_by TEXT NOT NULL,
  invoice_by TEXT NOT NULL,
  hourly_rate_minor BIGINT,
  fixed_fee_minor BIGINT,
  currency TEXT,
  created_at BIGINT NOT NULL,
  UNIQUE (scope_id, version)
);
INSERT INTO commercial_terms_next (id, scope_id, version, effective_from, pricing_model, bill_by, invoice_by,
  hourly_rate_minor, fixed_fee_minor, currency, created_at)
  SELECT id, scope_id, version, effective_from, pricing_model, bill_by, invoice_by, hourly_rate_minor,
  fixed_fee_minor, currency, created_at FROM commercial_terms;
DROP TABLE commercial_terms;
ALTER TABLE commercial_terms_next RENAME TO commercial_terms;
)sql", nullptr},
      // Project templates, personal to their owner or shared with the
      // organisation; the definition is JSON (schema_version 1) and
      // current_version guards instantiation against a revised template.
      {R"sql(
CREATE TABLE project_templates (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  owner_id TEXT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  description TEXT,
  visibility TEXT NOT NULL CHECK (visibility IN ('personal','shared')),
  definition TEXT NOT NULL,
  current_version BIGINT NOT NULL DEFAULT 1,
  last_used_at BIGINT,
  created_at BIGINT NOT NULL,
  archived_at BIGINT
);
CREATE INDEX project_templates_org ON project_templates(org_id);
)sql", nullptr},
      // Clients' contact people and their customer access to the client's
      // projects. One primary contact per client is the database's rule.
      // Nothing refers to a contact with a cascading key: whatever keeps
      // history about a contact (an approval given by it) stores its name.
      // The client portfolio values billable time on no invoice from an index
      // of that time alone, in the order it is counted in, and finds each
      // project's last change of time by one probe.
      {R"sql(
CREATE TABLE contacts (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT NOT NULL REFERENCES clients(id),
  first_name TEXT,
  last_name TEXT,
  title TEXT,
  email TEXT,
  phone_office TEXT,
  phone_mobile TEXT,
  is_primary BIGINT NOT NULL DEFAULT 0,
  commercial_roles TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX contacts_client ON contacts(org_id, client_id);
CREATE UNIQUE INDEX contacts_one_primary ON contacts(client_id) WHERE is_primary = 1;
CREATE TABLE contact_project_grants (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  contact_id TEXT NOT NULL REFERENCES contacts(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  capabilities TEXT NOT NULL,
  effective_from BIGINT NOT NULL,
  expires_at BIGINT,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (contact_id, project_id),
  CHECK (expires_at IS NULL OR expires_at >= effective_from)
);
CREATE INDEX contact_project_grants_project ON contact_project_grants(project_id);
CREATE INDEX time_entries_uninvoiced
  ON time_entries(org_id, project_id, task_id, phase_id, user_id, hours_seconds)
  WHERE billable = 1 AND invoice_id IS NULL AND is_running = 0;
CREATE INDEX time_entries_project_changes ON time_entries(project_id, updated_at);
)sql", nullptr},
      // The parts of fixed-fee invoice plans; a scope's plan is its components.
      {R"sql(
CREATE TABLE invoice_components (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  scope_id TEXT NOT NULL REFERENCES commercial_scopes(id),
  component_kind TEXT NOT NULL,
  position BIGINT NOT NULL,
  label TEXT NOT NULL,
  amount_minor BIGINT NOT NULL,
  due_on TEXT,
  eligibility_state TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX invoice_components_scope ON invoice_components(scope_id, position);
)sql", giveFixedFeesInvoicePlans},
      // Customer authorisation: a fee limit per T&M scope (its pool), the
      // requests proposing increases with their frozen lines and approvers,
      // the decision links (only the token's SHA-256 is kept, never the
      // token) and the client's commercial activity. A request is revised at
      // most once. Contacts are not referenced with keys: approvers and
      // links keep working history after a contact is deleted.
      {R"sql(
CREATE TABLE authorisation_pools (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT NOT NULL REFERENCES clients(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  scope_id TEXT NOT NULL UNIQUE REFERENCES commercial_scopes(id),
  topology TEXT NOT NULL CHECK (topology IN ('shared_project','independent_phase')),
  currency TEXT NOT NULL,
  current_limit_minor BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX authorisation_pools_client ON authorisation_pools(org_id, client_id);
CREATE INDEX authorisation_pools_project ON authorisation_pools(project_id);
CREATE TABLE authorisation_requests (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT NOT NULL REFERENCES clients(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  status TEXT NOT NULL,
  revision_number BIGINT NOT NULL,
  supersedes_request_id TEXT REFERENCES authorisation_requests(id),
  reason TEXT NOT NULL,
  message TEXT,
  purchase_order_reference TEXT,
  evidence_urls TEXT NOT NULL DEFAULT '[]',
  expires_at BIGINT,
  created_by TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  sent_at BIGINT,
  viewed_at BIGINT,
  decided_at BIGINT,
  decision_reason TEXT,
  send_key TEXT
);
CREATE INDEX authorisation_requests_client ON authorisation_requests(org_id, client_id, status);
CREATE UNIQUE INDEX authorisation_requests_one_revision ON authorisation_requests(supersedes_request_id)
  WHERE supersedes_request_id IS NOT NULL;
CREATE TABLE authorisation_request_lines (
  id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL REFERENCES authorisation_requests(id),
  pool_id TEXT NOT NULL REFERENCES authorisation_pools(id),
  scope_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  current_limit_minor BIGINT NOT NULL,
  fees_used_minor BIGINT NOT NULL,
  requested_increase_minor BIGINT NOT NULL CHECK (requested_increase_minor > 0),
  proposed_limit_minor BIGINT NOT NULL,
  forecast_minor BIGINT,
  position BIGINT NOT NULL,
  UNIQUE (request_id, pool_id)
);
CREATE TABLE authorisation_request_approvers (
  id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL REFERENCES authorisation_requests(id),
  contact_id TEXT NOT NULL,
  name TEXT NOT NULL,
  email TEXT,
  position BIGINT NOT NULL,
  UNIQUE (request_id, contact_id)
);
CREATE TABLE authorisation_links (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  request_id TEXT NOT NULL REFERENCES authorisation_requests(id),
  approver_contact_id TEXT NOT NULL,
  token_sha256 TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('active','used','void')),
  closed_at BIGINT
);
CREATE INDEX authorisation_links_request ON authorisation_links(request_id);
CREATE TABLE commercial_events (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT NOT NULL REFERENCES clients(id),
  project_id TEXT,
  request_id TEXT,
  event_type TEXT NOT NULL,
  summary TEXT NOT NULL,
  actor_name TEXT,
  occurred_at BIGINT NOT NULL
);
CREATE INDEX commercial_events_client ON commercial_events(org_id, client_id, occurred_at);
)sql", giveTimeAndMaterialsScopesPools},
      // Billable time on no invoice with its day as well, so the commercial
      // figures value it by the terms of its date from the index alone; the
      // portfolio's own read uses the same index.
      {R"sql(
CREATE INDEX time_entries_uninvoiced_days
  ON time_entries(org_id, project_id, task_id, phase_id, user_id, hours_seconds, spent_date)
  WHERE billable = 1 AND invoice_id IS NULL AND is_running = 0;
DROP INDEX time_entries_uninvoiced;
)sql", nullptr},
  };
  return kMigrations;
}

}  // namespace

void backfillCommercialScopes(sql::Connection& db) { giveClientProjectsScopes(db); }
void backfillInvoicePlans(sql::Connection& db) { giveFixedFeesInvoicePlans(db); }
void backfillAuthorisationPools(sql::Connection& db) { giveTimeAndMaterialsScopesPools(db); }

int latestSchemaVersion() { return static_cast<int>(migrations().size()); }

int migrate(sql::Database& db) {
  const auto& all = migrations();
  db.underSchemaLock([&](sql::Connection& c) {
    c.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
           "applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    int current = 0;
    {
      auto q = c.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
      if (q.step()) current = static_cast<int>(q.integer(0));
    }
    for (int v = current + 1; v <= static_cast<int>(all.size()); ++v) {
      const auto& m = all[static_cast<std::size_t>(v - 1)];
      c.exec(m.sql);
      if (m.backfill) m.backfill(c);
      c.query("INSERT INTO schema_migrations (version) VALUES (?)").bind(v).run();
    }
  });
  return static_cast<int>(all.size());
}

}  // namespace velmora
