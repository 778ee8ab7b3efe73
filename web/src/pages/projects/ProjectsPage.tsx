import { useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { EmptyState, FilteredEmptyState } from "../../components/EmptyState";
import { FilterToolbar, PageHeader } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import { oneOf, usePersistedFilter } from "../../lib/hooks/usePersistedFilter";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { TYPE_LABELS } from "../../lib/projects/labels";
import type { Project, ProjectType } from "../../lib/projects/project";
import {
  applyFilters,
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  filtersDifferFromDefaults,
  nextSort,
  sortProjects,
  STATUS_FILTERS,
  type ListedProject,
  type SortOrder,
  type StatusFilter,
} from "../../lib/projects/projectListing";
import { archiveProject, listClients, listProjects, unarchiveProject, type Client } from "../../lib/projects/projectsApi";
import { useSession } from "../../lib/session/useSession";
import { isManagerRole } from "../../lib/types";
import { failureText } from "../../lib/projects/failureText";
import { NewProjectDialog } from "./newProject/NewProjectDialog";
import { ProjectsTable } from "./ProjectsTable";
import "./projects.css";

const TYPE_FILTER_ORDER: readonly ProjectType[] = ["fixed", "tm", "non_billable"];
const STATUS_LABELS: Record<StatusFilter, string> = { active: "Active", archived: "Archived", all: "All statuses" };

interface PendingChange {
  project: Project;
  action: "archive" | "unarchive";
}

interface Loaded {
  projects: Project[];
  clients: Client[];
}

export default function ProjectsPage() {
  const session = useSession();
  const canManage = isManagerRole(session?.org.role);
  const features = useOrgFeatures();
  const clientsOn = features.enabled("clients");

  const [status, setStatus] = usePersistedFilter<StatusFilter>("projects.status", DEFAULT_FILTERS.status, oneOf(STATUS_FILTERS));
  const [search, setSearch] = useState(DEFAULT_FILTERS.search);
  const [clientId, setClientId] = useState(DEFAULT_FILTERS.clientId);
  const [type, setType] = useState<ProjectType | "">(DEFAULT_FILTERS.type);
  const [sort, setSort] = useState<SortOrder>(DEFAULT_SORT);

  const [loaded, setLoaded] = useState<Loaded | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const [pending, setPending] = useState<PendingChange | undefined>();
  const [busy, setBusy] = useState(false);
  const [creating, setCreating] = useState(false);

  useEffect(() => {
    let live = true;
    Promise.all([listProjects({ status: status === "active" ? undefined : status }), clientsOn ? listClients() : Promise.resolve([])]).then(
      ([projects, clients]) => {
        if (!live) return;
        setLoaded({ projects, clients });
        setLoadError(undefined);
      },
      // The list shown stays as it was until a reload succeeds.
      () => live && setLoadError("Failed to load projects"),
    );
    return () => {
      live = false;
    };
  }, [status, clientsOn, generation]);

  const filters = { search, clientId, type, status };
  const filtered = filtersDifferFromDefaults(filters);
  const listed = useMemo<ListedProject[]>(() => {
    if (!loaded) return [];
    const names = new Map(loaded.clients.map((c) => [c.id, c.name]));
    return loaded.projects.map((project) => ({ project, clientName: project.clientId ? (names.get(project.clientId) ?? null) : null }));
  }, [loaded]);
  const shown = useMemo(
    () => sortProjects(applyFilters(listed, { search, clientId: clientsOn ? clientId : "", type, status }), sort),
    [listed, search, clientId, clientsOn, type, status, sort],
  );

  const clearFilters = () => {
    setSearch(DEFAULT_FILTERS.search);
    setClientId(DEFAULT_FILTERS.clientId);
    setType(DEFAULT_FILTERS.type);
    setStatus(DEFAULT_FILTERS.status);
  };

  const confirmChange = async () => {
    if (!pending) return;
    const { project, action } = pending;
    setBusy(true);
    try {
      await (action === "archive" ? archiveProject(project.id) : unarchiveProject(project.id));
      setActionError(undefined);
    } catch (failure) {
      setActionError(failureText(failure, action === "archive" ? "Failed to archive project" : "Failed to unarchive project"));
    } finally {
      setBusy(false);
      setPending(undefined);
      setGeneration((g) => g + 1);
    }
  };

  const newProjectButton = canManage ? (
    <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
      + New project
    </button>
  ) : undefined;

  return (
    <div className="projects-page">
      <PageHeader
        title="Projects"
        subtitle="Plan delivery, review project health, and manage client work."
        actions={
          canManage ? (
            <>
              <Link className="button button--secondary" to="/settings/project-templates?new=1">
                New template
              </Link>
              {newProjectButton}
            </>
          ) : undefined
        }
      />
      <FilterToolbar>
        <label className="field projects-page__search">
          <span className="field__label">Search</span>
          <input
            type="search"
            className="field__control"
            value={search}
            placeholder={clientsOn ? "Project, code, or client…" : "Project or code…"}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
        {clientsOn && (
          <label className="field">
            <span className="field__label">Client</span>
            <select className="field__control" value={clientId} onChange={(e) => setClientId(e.target.value)}>
              <option value="">All clients</option>
              {(loaded?.clients ?? []).map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="field">
          <span className="field__label">Type</span>
          <select className="field__control" value={type} onChange={(e) => setType(e.target.value as ProjectType | "")}>
            <option value="">All types</option>
            {TYPE_FILTER_ORDER.map((t) => (
              <option key={t} value={t}>
                {TYPE_LABELS[t]}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span className="field__label">Status</span>
          <select className="field__control" value={status} onChange={(e) => setStatus(e.target.value as StatusFilter)}>
            {STATUS_FILTERS.map((s) => (
              <option key={s} value={s}>
                {STATUS_LABELS[s]}
              </option>
            ))}
          </select>
        </label>
        {filtered && (
          <button type="button" className="button button--ghost projects-page__clear" onClick={clearFilters}>
            Clear filters
          </button>
        )}
      </FilterToolbar>
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {actionError && (
        <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
          {actionError}
        </Banner>
      )}
      {!loaded ? (
        loadError ? null : <Skeleton rows={5} columns={4} />
      ) : (
        <>
          <p className="projects-page__count" role="status">
            Showing {shown.length} of {loaded.projects.length} projects
          </p>
          {loaded.projects.length === 0 && !filtered ? (
            <EmptyState
              title="No projects yet"
              description={
                clientsOn ? "Create your first project to start tracking time and billing clients." : "Create your first project to start tracking time."
              }
              action={newProjectButton}
            />
          ) : shown.length === 0 ? (
            <FilteredEmptyState message="No projects match your filters." onClear={clearFilters} />
          ) : (
            <ProjectsTable
              items={shown}
              sort={sort}
              onSort={(column) => setSort((current) => nextSort(current, column))}
              showClients={clientsOn}
              canManage={canManage}
              onArchive={(project) => setPending({ project, action: "archive" })}
              onUnarchive={(project) => setPending({ project, action: "unarchive" })}
            />
          )}
        </>
      )}
      {pending &&
        (pending.action === "archive" ? (
          <ConfirmDialog
            title={`Archive “${pending.project.name}”?`}
            body="The project will be hidden from active lists. Its time entries and history will be retained, and you can unarchive it later."
            confirmLabel="Archive"
            busy={busy}
            onConfirm={() => void confirmChange()}
            onCancel={() => setPending(undefined)}
          />
        ) : (
          <ConfirmDialog
            title={`Unarchive “${pending.project.name}”?`}
            body="The project will return to active lists and time can be logged to it again."
            confirmLabel="Unarchive"
            destructive={false}
            busy={busy}
            onConfirm={() => void confirmChange()}
            onCancel={() => setPending(undefined)}
          />
        ))}
      {creating && (
        <NewProjectDialog
          clients={loaded?.clients ?? []}
          onClose={() => setCreating(false)}
          onCreated={() => {
            setCreating(false);
            setGeneration((g) => g + 1);
          }}
        />
      )}
    </div>
  );
}
