#include "storage/migrations.h"

#include <string>
#include <vector>

namespace velmora::sqlite {

namespace {
// Append only: a released migration is never edited.
const std::vector<std::string>& migrations() {
  static const std::vector<std::string> kMigrations = {
      R"sql(
CREATE TABLE orgs (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  default_currency TEXT NOT NULL DEFAULT 'USD',
  timezone TEXT NOT NULL DEFAULT 'UTC',
  week_start_day INTEGER NOT NULL DEFAULT 1 CHECK (week_start_day BETWEEN 1 AND 7),
  active_currencies TEXT NOT NULL DEFAULT '[]',
  currency_management_enabled INTEGER NOT NULL DEFAULT 0,
  default_capacity_seconds INTEGER NOT NULL DEFAULT 144000,
  default_hourly_rate_minor INTEGER,
  timer_mode TEXT NOT NULL DEFAULT 'timer',
  gamification_enabled INTEGER NOT NULL DEFAULT 1,
  onboarding_completed_at INTEGER,
  onboarding_skipped_at INTEGER,
  proposal TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL,
  archived_at INTEGER
);
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  timezone TEXT NOT NULL DEFAULT 'UTC',
  weekly_capacity_seconds INTEGER NOT NULL DEFAULT 144000,
  is_platform_admin INTEGER NOT NULL DEFAULT 0,
  archived_at INTEGER
);
CREATE TABLE memberships (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL CHECK (role IN ('admin','manager','member')),
  has_access_to_all_future_projects INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  PRIMARY KEY (org_id, user_id)
);
CREATE TABLE signin_attempts (
  token_hash TEXT PRIMARY KEY,
  client TEXT NOT NULL,
  challenge TEXT,
  region TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  org_id TEXT NOT NULL REFERENCES orgs(id),
  kind TEXT NOT NULL,
  installation_id TEXT,
  device_name TEXT,
  user_agent TEXT,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE auth_codes (
  code_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  org_id TEXT NOT NULL REFERENCES orgs(id),
  challenge TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER,
  session_id TEXT
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  rotated_at INTEGER
);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE INDEX access_tokens_session ON access_tokens(session_id);
CREATE TABLE org_features (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  key TEXT NOT NULL,
  enabled INTEGER NOT NULL,
  PRIMARY KEY (org_id, key)
);
CREATE TABLE clients (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  currency TEXT NOT NULL DEFAULT 'USD',
  archived_at INTEGER
);
CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  client_id TEXT REFERENCES clients(id),
  name TEXT NOT NULL,
  code TEXT,
  type TEXT NOT NULL CHECK (type IN ('tm','fixed','non_billable')),
  bill_by TEXT NOT NULL CHECK (bill_by IN ('project','tasks','people','none')),
  hourly_rate_minor INTEGER,
  fee_minor INTEGER,
  budget_by TEXT NOT NULL DEFAULT 'none',
  budget_amount INTEGER,
  budget_is_monthly INTEGER NOT NULL DEFAULT 0,
  over_budget_pct REAL,
  starts_on TEXT,
  ends_on TEXT,
  notes TEXT,
  currency_override TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  archived_at INTEGER
);
CREATE INDEX projects_org ON projects(org_id);
CREATE TABLE phases (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  archived_at INTEGER
);
CREATE TABLE project_phases (
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT NOT NULL REFERENCES phases(id),
  sort_order INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (project_id, phase_id)
);
CREATE TABLE entry_types (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  billable INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  productive INTEGER NOT NULL,
  system_key TEXT,
  archived_at INTEGER
);
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  name TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0,
  default_billable INTEGER NOT NULL DEFAULT 1,
  default_hourly_rate_minor INTEGER,
  entry_type_id TEXT REFERENCES entry_types(id),
  archived_at INTEGER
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
  billable INTEGER NOT NULL DEFAULT 1,
  hourly_rate_minor INTEGER,
  budget_amount INTEGER,
  is_active INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX task_assignments_unique ON task_assignments(project_id, task_id, COALESCE(phase_id, ''));
CREATE TABLE user_assignments (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  is_project_manager INTEGER NOT NULL DEFAULT 0,
  use_default_rates INTEGER NOT NULL DEFAULT 1,
  hourly_rate_minor INTEGER,
  cost_rate_minor INTEGER,
  budget_amount INTEGER,
  is_active INTEGER NOT NULL DEFAULT 1,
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
  row_number INTEGER,
  budget_hours_seconds INTEGER,
  archived_at INTEGER,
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
  hours_seconds INTEGER NOT NULL CHECK (hours_seconds >= 0),
  notes TEXT,
  billable INTEGER NOT NULL,
  productive INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  is_running INTEGER NOT NULL DEFAULT 0,
  timer_started_at INTEGER,
  started_time TEXT,
  ended_time TEXT,
  invoice_id TEXT,
  idempotency_key TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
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
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, key)
);
CREATE TABLE favourites (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  project_id TEXT NOT NULL REFERENCES projects(id),
  phase_id TEXT REFERENCES phases(id),
  task_id TEXT NOT NULL REFERENCES tasks(id),
  billable INTEGER NOT NULL DEFAULT 1,
  default_duration_seconds INTEGER,
  notes TEXT,
  label TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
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
)sql",
      R"sql(
CREATE TABLE game_prefs (
  org_id TEXT NOT NULL REFERENCES orgs(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  enabled INTEGER NOT NULL DEFAULT 1,
  pet_type TEXT NOT NULL,
  pet_name TEXT NOT NULL,
  visibility TEXT NOT NULL DEFAULT 'private',
  PRIMARY KEY (org_id, user_id)
);
)sql",
      R"sql(
ALTER TABLE timesheet_approvals ADD COLUMN id TEXT;
ALTER TABLE timesheet_approvals ADD COLUMN submitted_at INTEGER;
ALTER TABLE timesheet_approvals ADD COLUMN reviewed_at INTEGER;
ALTER TABLE timesheet_approvals ADD COLUMN note TEXT;
UPDATE timesheet_approvals SET id = lower(hex(randomblob(16))) WHERE id IS NULL;
CREATE UNIQUE INDEX timesheet_approvals_id ON timesheet_approvals(id);
)sql",
      // People may belong to several organisations: one running timer per
      // person in each of them.
      R"sql(
DROP INDEX time_entries_one_running;
CREATE UNIQUE INDEX time_entries_one_running_per_org ON time_entries(org_id, user_id) WHERE is_running = 1;
)sql",
      // Which app a session belongs to ("desktop", "ios", "android"; NULL for
      // a browser), carried from the sign-in page through the one-time code.
      // Sessions from before were all signed in by the desktop companion.
      R"sql(
ALTER TABLE auth_codes ADD COLUMN client TEXT;
ALTER TABLE sessions ADD COLUMN client TEXT;
UPDATE sessions SET client = 'desktop' WHERE kind = 'native';
CREATE INDEX sessions_installation ON sessions(user_id, installation_id);
)sql",
  };
  return kMigrations;
}
}  // namespace

int latestSchemaVersion() { return static_cast<int>(migrations().size()); }

int migrate(Connection& db) {
  db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
  int current = 0;
  {
    auto q = db.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (q.step()) current = static_cast<int>(q.integer(0));
  }
  const auto& all = migrations();
  for (int v = current + 1; v <= static_cast<int>(all.size()); ++v) {
    db.exec("BEGIN IMMEDIATE");
    try {
      db.exec(all[static_cast<std::size_t>(v - 1)]);
      db.query("INSERT INTO schema_migrations(version) VALUES (?)").bind(v).run();
      db.exec("COMMIT");
    } catch (...) {
      db.exec("ROLLBACK");
      throw;
    }
  }
  return static_cast<int>(all.size());
}

}  // namespace velmora::sqlite
