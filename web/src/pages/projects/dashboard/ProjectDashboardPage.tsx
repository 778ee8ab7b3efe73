import { useCallback, useMemo, useState, type ReactElement } from "react";
import { useNavigate, useParams, useSearchParams } from "react-router";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { openGlobalAddTime } from "../../../components/layout/openGlobalAddTime";
import { PageBody, PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { Tabs } from "../../../components/Tabs";
import { useDocumentTitle } from "../../../lib/documentTitle";
import { isString, usePersistedFilter } from "../../../lib/hooks/usePersistedFilter";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { archiveProject, unarchiveProject } from "../../../lib/projects/dashboardApi";
import { SMARTSHEET_FEATURES, selectedTab, visibleTabs, type DashboardTab } from "../../../lib/projects/dashboardTabs";
import { isArchived } from "../../../lib/projects/project";
import { DEFAULT_FILTERS, INVOICE_STATES, type EntryFilters } from "../../../lib/projects/timeEntriesTable";
import { useSession } from "../../../lib/session/useSession";
import { isManagerRole } from "../../../lib/types";
import { SaveAsTemplateDialog } from "../../templates/SaveAsTemplateDialog";
import type { DashboardView } from "./dashboardContext";
import { InvoicesTab } from "./InvoicesTab";
import { OverviewTab } from "./OverviewTab";
import { SmartsheetTab } from "./SmartsheetTab";
import { BudgetTab } from "./BudgetTab";
import { TeamTab } from "./TeamTab";
import { TimeTab } from "./TimeTab";
import { useProjectDashboard } from "./useProjectDashboard";
import { WorkTab } from "./WorkTab";
import "./dashboard.css";

const optionalString = (value: unknown) => value === undefined || isString(value);

function isEntryFilters(value: unknown): value is EntryFilters {
  if (value === null || typeof value !== "object") return false;
  const f = value as Record<string, unknown>;
  return (
    (INVOICE_STATES as readonly unknown[]).includes(f.invoiceState) &&
    optionalString(f.userId) &&
    optionalString(f.phaseId) &&
    optionalString(f.taskId) &&
    optionalString(f.search) &&
    optionalString(f.bucketStart)
  );
}

/** Each project gets a fresh dashboard: nothing of the last one lingers. */
export default function ProjectDashboardPage() {
  const { id = "" } = useParams();
  return <ProjectDashboard key={id} id={id} />;
}

function ProjectDashboard({ id }: { id: string }) {
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const session = useSession();
  const features = useOrgFeatures();
  const isManager = isManagerRole(session?.org.role);
  const smartsheetOn = SMARTSHEET_FEATURES.some((feature) => features.enabled(feature));
  const { dashboard, notFound, error, smartsheetLoading, reload } = useProjectDashboard(id, smartsheetOn);
  const [filters, setFilters] = usePersistedFilter<EntryFilters>(`project.${id}.time-filters`, DEFAULT_FILTERS, isEntryFilters);
  const [confirmArchive, setConfirmArchive] = useState(false);
  const [archiveBusy, setArchiveBusy] = useState(false);
  const [actionError, setActionError] = useState<string | undefined>();
  const [bucketPicked, setBucketPicked] = useState(false);
  const [savingTemplate, setSavingTemplate] = useState(false);
  const [savedTemplate, setSavedTemplate] = useState(false);

  useDocumentTitle(dashboard ? `${dashboard.project.name} · Project` : undefined);

  const phasesAvailable = features.enabled("project_phases") || (dashboard?.phases.length ?? 0) > 0;
  const tabs = useMemo(() => visibleTabs(features.enabled, phasesAvailable), [features.enabled, phasesAvailable]);
  const tab = selectedTab(params.get("section"), tabs);

  const selectTab = useCallback(
    (next: string) => {
      setParams(
        (current) => {
          const query = new URLSearchParams(current);
          if (next === "overview") query.delete("section");
          else query.set("section", next);
          return query;
        },
        { replace: true },
      );
    },
    [setParams],
  );

  const showTime = useCallback(
    (wanted: Partial<EntryFilters>) => {
      setBucketPicked(true);
      setFilters({ ...DEFAULT_FILTERS, ...wanted });
      selectTab("time");
    },
    [selectTab, setFilters],
  );

  if (notFound) {
    return (
      <PageBody>
        <p role="alert">Project not found.</p>
      </PageBody>
    );
  }
  if (!dashboard) {
    return (
      <PageBody>
        {error ? <Banner variant="danger">{error}</Banner> : <Skeleton rows={6} />}
      </PageBody>
    );
  }

  const project = dashboard.project;
  const archived = isArchived(project);
  const view: DashboardView = { dashboard, project, isManager, enabled: features.enabled, phasesAvailable, reload, showTime };
  const clientPart = features.enabled("clients") ? (dashboard.clientName ?? "No client") : undefined;
  const subtitle = [clientPart, project.code].filter(Boolean).join(" · ");

  const toggleArchive = async () => {
    setArchiveBusy(true);
    setActionError(undefined);
    try {
      if (archived) await unarchiveProject(project.id);
      else await archiveProject(project.id);
      setConfirmArchive(false);
      await reload();
    } catch {
      setActionError(archived ? "Failed to unarchive project" : "Failed to archive project");
      setConfirmArchive(false);
    } finally {
      setArchiveBusy(false);
    }
  };

  const content: Record<DashboardTab, () => ReactElement> = {
    overview: () => <OverviewTab view={view} />,
    time: () => <TimeTab
        view={view}
        filters={filters}
        bucketPicked={bucketPicked}
        onFilters={(next) => {
          setBucketPicked(true);
          setFilters(next);
        }}
      />,
    budget: () => <BudgetTab view={view} />,
    team: () => <TeamTab view={view} />,
    work: () => <WorkTab view={view} />,
    invoices: () => <InvoicesTab view={view} />,
    smartsheet: () => <SmartsheetTab view={view} loading={smartsheetLoading} />,
  };

  return (
    <PageBody>
      <div className="project-dashboard">
        <PageHeader
          wide
          title={project.name}
          subtitle={subtitle || undefined}
          back={{ label: "← Back", onBack: () => navigate("/projects") }}
          badges={
            <>
              <span className={`project-badge ${archived ? "project-badge--archived" : "project-badge--active"}`}>{archived ? "Archived" : "Active"}</span>
              {features.enabled("smartsheet.project_register") && dashboard.smartsheet.discoveredFromSmartsheet && (
                <span className="project-badge">Smartsheet discovered</span>
              )}
            </>
          }
          actions={
            <>
              <button type="button" className="button button--primary" onClick={() => openGlobalAddTime(project.id)}>
                Add time
              </button>
              {isManager && (
                <button type="button" className="button button--secondary" onClick={() => setSavingTemplate(true)}>
                  Save as template
                </button>
              )}
              {isManager && (
                <button type="button" className="button button--secondary" onClick={() => (archived ? void toggleArchive() : setConfirmArchive(true))} disabled={archiveBusy}>
                  {archived ? "Unarchive" : "Archive"}
                </button>
              )}
            </>
          }
        />
        {error && <Banner variant="danger">{error}</Banner>}
        {actionError && (
          <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
            {actionError}
          </Banner>
        )}
        {savedTemplate && (
          <Banner variant="success" onDismiss={() => setSavedTemplate(false)}>
            Template saved.
          </Banner>
        )}
        <Tabs
          label="Project sections"
          selectedId={tab}
          onSelect={selectTab}
          tabs={tabs.map((t) => ({ id: t.id, label: t.id === "smartsheet" && smartsheetLoading ? "Smartsheet…" : t.label, content: t.id === tab ? content[t.id]() : null }))}
        />
        {savingTemplate && (
          <SaveAsTemplateDialog
            project={project}
            canShare={isManager}
            onClose={() => setSavingTemplate(false)}
            onSaved={() => {
              setSavingTemplate(false);
              setSavedTemplate(true);
            }}
          />
        )}
        {confirmArchive && (
          <ConfirmDialog
            title={`Archive “${project.name}”?`}
            body="The project will be hidden from active lists. Its time entries and history will be retained, and you can unarchive it later."
            confirmLabel="Archive"
            busy={archiveBusy}
            onConfirm={() => void toggleArchive()}
            onCancel={() => setConfirmArchive(false)}
          />
        )}
      </div>
    </PageBody>
  );
}
