import { useEffect, useId, useState } from "react";
import { useSearchParams } from "react-router";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { EmptyState } from "../../components/EmptyState";
import { PageBody, PageHeader } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import { useOrgSettings } from "../../lib/org/useOrgSettings";
import { failureText } from "../../lib/projects/failureText";
import { listPhaseCatalog } from "../../lib/projects/projectsApi";
import { useSession } from "../../lib/session/useSession";
import type { BuilderActivity, NamedPhase } from "../../lib/templates/builder";
import { accessLabel, lastUsedLabel, setupSummary } from "../../lib/templates/listing";
import { distinctPhaseOptions } from "../../lib/phases/distinctPhaseOptions";
import type { ProjectTemplate } from "../../lib/templates/template";
import { archiveTemplate, listActiveActivities, listTemplates } from "../../lib/templates/templatesApi";
import { isManagerRole } from "../../lib/types";
import { TemplateBuilder } from "./TemplateBuilder";
import "../../components/admin/admin.css";
import "./templates.css";

interface Loaded {
  templates: ProjectTemplate[];
  phases: NamedPhase[];
  activities: BuilderActivity[];
}

export default function TemplatesPage() {
  const session = useSession();
  const canShare = isManagerRole(session?.org.role);
  const currency = useOrgSettings().settings?.defaultCurrency || undefined;
  const [params, setParams] = useSearchParams();
  const building = params.get("new") === "1";
  const [loaded, setLoaded] = useState<Loaded | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const [archiving, setArchiving] = useState<ProjectTemplate | undefined>();
  const [busy, setBusy] = useState(false);
  const listHeadingId = useId();

  useEffect(() => {
    let live = true;
    Promise.all([listTemplates(), listPhaseCatalog(), listActiveActivities()]).then(
      ([templates, phases, activities]) => {
        if (!live) return;
        const activePhases = phases.filter((p) => !p.archivedAt).sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
        setLoaded({
          templates,
          phases: distinctPhaseOptions(activePhases).map((p) => ({ id: p.id, name: p.name })),
          activities: activities.filter((a) => !a.archivedAt),
        });
        setLoadError(undefined);
      },
      () => live && setLoadError("Failed to load project templates"),
    );
    return () => {
      live = false;
    };
  }, [generation]);

  const setBuilding = (open: boolean) =>
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        if (open) next.set("new", "1");
        else next.delete("new");
        return next;
      },
      { replace: true },
    );

  const confirmArchive = async () => {
    if (!archiving) return;
    setBusy(true);
    try {
      await archiveTemplate(archiving.id);
      setActionError(undefined);
      setGeneration((g) => g + 1);
    } catch (failure) {
      setActionError(failureText(failure, "Failed to archive template"));
    } finally {
      setBusy(false);
      setArchiving(undefined);
    }
  };

  const newButton = (
    <button type="button" className="button button--primary" onClick={() => setBuilding(true)}>
      + New template
    </button>
  );

  return (
    <PageBody>
      <div className="templates-page">
        <PageHeader
          eyebrow="Settings / Time structure"
          title="Project templates"
          subtitle="Create reusable project structures with billing, budgets, phases and activities."
          actions={
            building ? (
              <button type="button" className="button button--secondary" onClick={() => setBuilding(false)}>
                Cancel
              </button>
            ) : (
              newButton
            )
          }
        />
        {loadError && <Banner variant="danger">{loadError}</Banner>}
        {actionError && (
          <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
            {actionError}
          </Banner>
        )}
        {building && loaded && (
          <TemplateBuilder
            phases={loaded.phases}
            activities={loaded.activities}
            canShare={canShare}
            currency={currency}
            onSaved={() => {
              setBuilding(false);
              setGeneration((g) => g + 1);
            }}
          />
        )}
        {!loaded ? (
          loadError ? null : <Skeleton rows={4} columns={4} />
        ) : loaded.templates.length === 0 ? (
          <EmptyState
            title="No project templates yet"
            description="Build one from scratch here, or save a well-configured project as a template."
            action={building ? undefined : newButton}
          />
        ) : (
          <section aria-labelledby={listHeadingId}>
            <h2 id={listHeadingId} className="visually-hidden">
              Templates
            </h2>
            <div className="admin-table__scroller">
              <table className="admin-table">
                <thead>
                  <tr>
                    <th scope="col">Template</th>
                    <th scope="col">Access</th>
                    <th scope="col">Setup</th>
                    <th scope="col">Last used</th>
                    <th scope="col">
                      <span className="visually-hidden">Actions</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {loaded.templates.map((template) => (
                    <tr key={template.id}>
                      <td>
                        <strong>{template.name}</strong>
                        {template.description && <div className="templates-page__description">{template.description}</div>}
                      </td>
                      <td>{accessLabel(template)}</td>
                      <td>{setupSummary(template)}</td>
                      <td>{lastUsedLabel(template)}</td>
                      <td className="templates-page__actions">
                        {/* Personal templates are their owner's alone; archiving a shared one needs an admin or manager. */}
                        {(template.visibility === "personal" || canShare) && (
                          <button type="button" className="button button--ghost" aria-label={`Archive ${template.name}`} onClick={() => setArchiving(template)}>
                            Archive
                          </button>
                        )}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </section>
        )}
        {archiving && (
          <ConfirmDialog
            title={`Archive template “${archiving.name}”?`}
            confirmLabel="Archive"
            busy={busy}
            onConfirm={() => void confirmArchive()}
            onCancel={() => setArchiving(undefined)}
          />
        )}
      </div>
    </PageBody>
  );
}
