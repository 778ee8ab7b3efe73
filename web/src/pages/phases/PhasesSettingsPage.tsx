import { useCallback, useEffect, useId, useRef, useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { EmptyState } from "../../components/EmptyState";
import { PageBody, PageHeader } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import { failureText } from "../../lib/admin/failureText";
import { useFocusLater } from "../../lib/hooks/useFocusLater";
import { oneOf, usePersistedFilter } from "../../lib/hooks/usePersistedFilter";
import {
  PHASE_STATUSES,
  archiveCatalogPhase,
  createCatalogPhase,
  listCatalogPhases,
  reorderCatalogPhases,
  unarchiveCatalogPhase,
  type CatalogPhase,
  type PhaseStatus,
} from "../../lib/phases/catalogApi";
import { sortPhases, swapWithNeighbour } from "../../lib/phases/order";
import { useSession } from "../../lib/session/useSession";
import { isManagerRole } from "../../lib/types";
import "../../components/admin/admin.css";
import "./phases.css";

const STATUS_LABELS: Record<PhaseStatus, string> = { active: "Active", archived: "Archived", all: "All statuses" };

/** The list read for one status filter; `generation` counts the reads asked for after writes. */
interface Loaded {
  status: PhaseStatus;
  generation: number;
  phases?: CatalogPhase[];
  error?: string;
}

/**
 * Where focus goes once the list is read again after a write: the phase's
 * own row when it is still shown, else (it left this status) the row now in
 * its place, or the control that made it.
 */
interface FocusWish {
  id: string;
  index: number;
  status: PhaseStatus;
  after: number;
  target: "name" | "archive";
}

function EmptyCatalog({ status, onNew }: { status: PhaseStatus; onNew?: () => void }) {
  if (status === "archived") return <EmptyState title="No archived phases" description="Archived phases will appear here so they can be restored." />;
  return (
    <EmptyState
      title={status === "active" ? "No active phases" : "No phases yet"}
      description="Create phases to organise project activities and time."
      action={
        onNew && (
          <button type="button" className="button button--primary" onClick={onNew}>
            + New phase
          </button>
        )
      }
    />
  );
}

function NewPhaseForm({ onCreated }: { onCreated: (phase: CatalogPhase) => void }) {
  const [name, setName] = useState("");
  const [error, setError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  const inputId = useId();
  const errorId = useId();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) {
      setError("Phase name is required");
      return;
    }
    setBusy(true);
    setError(undefined);
    try {
      onCreated(await createCatalogPhase(trimmed));
      setName("");
    } catch (failure) {
      setError(failureText(failure, "Failed to create phase"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="admin-card phases-create" aria-label="New phase" onSubmit={(event) => void submit(event)} noValidate>
      <div className="field">
        <label className="field__label" htmlFor={inputId}>
          Phase name
        </label>
        <input
          id={inputId}
          className="field__control"
          placeholder="Discovery"
          value={name}
          maxLength={255}
          // The form opens for typing a name at once.
          autoFocus
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      {error && (
        <p className="phases-error" id={errorId} role="alert">
          {error}
        </p>
      )}
      <div className="admin-card__actions">
        <button type="submit" className="button button--primary" disabled={busy}>
          {busy ? "Creating…" : "Create phase"}
        </button>
      </div>
    </form>
  );
}

/** The organisation's phase catalog: create, order, archive and restore phases. */
export default function PhasesSettingsPage() {
  const session = useSession();
  const canEdit = isManagerRole(session?.org.role);
  const [status, setStatus] = usePersistedFilter<PhaseStatus>("phases.status", "active", oneOf(PHASE_STATUSES));
  const [loaded, setLoaded] = useState<Loaded | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [creating, setCreating] = useState(false);
  const [moving, setMoving] = useState(false);
  const [acting, setActing] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const focusAfterMove = useRef<{ id: string; direction: "up" | "down" } | undefined>(undefined);
  const arrows = useRef(new Map<string, HTMLButtonElement>());
  const rowNames = useRef(new Map<string, HTMLElement>());
  const archiveButtons = useRef(new Map<string, HTMLButtonElement>());
  const newButton = useRef<HTMLButtonElement>(null);
  const statusSelect = useRef<HTMLSelectElement>(null);
  const focusWish = useRef<FocusWish | undefined>(undefined);
  const focus = useFocusLater();
  const statusId = useId();

  const reload = useCallback(() => setGeneration((g) => g + 1), []);

  useEffect(() => {
    let live = true;
    listCatalogPhases(status).then(
      (list) => live && setLoaded({ status, generation, phases: sortPhases(list) }),
      // A failed re-read of the same status keeps the rows already shown.
      (failure: unknown) =>
        live &&
        setLoaded((current) => ({
          status,
          generation,
          phases: current?.status === status ? current.phases : undefined,
          error: failureText(failure, "Failed to load phases"),
        })),
    );
    return () => {
      live = false;
    };
  }, [status, generation]);

  // Another status's rows are never shown as this one's: until its answer
  // comes, the list is loading.
  const shown = loaded?.status === status ? loaded : undefined;
  const phases = shown?.phases;
  const loadError = shown?.error;
  const setPhases = (list: CatalogPhase[]) =>
    setLoaded((current) => (current?.status === "active" ? { ...current, phases: list } : current));

  useEffect(() => {
    const wish = focusWish.current;
    if (!wish || !shown?.phases || shown.generation <= wish.after) return;
    focusWish.current = undefined;
    if (shown.status !== wish.status) return;
    const list = shown.phases;
    if (list.some((p) => p.id === wish.id)) {
      (wish.target === "name" ? rowNames : archiveButtons).current.get(wish.id)?.focus();
    } else if (wish.target === "name") {
      newButton.current?.focus();
    } else {
      const neighbour = list[Math.min(wish.index, list.length - 1)];
      (neighbour ? archiveButtons.current.get(neighbour.id) : statusSelect.current)?.focus();
    }
  }, [shown]);

  // The arrows are disabled while a move runs, which drops their focus:
  // give it back to the moved phase's arrow, or its other one at an end.
  useEffect(() => {
    const moved = focusAfterMove.current;
    if (moving || !moved) return;
    const wanted = arrows.current.get(`${moved.id}:${moved.direction}`);
    const other = arrows.current.get(`${moved.id}:${moved.direction === "up" ? "down" : "up"}`);
    (wanted && !wanted.disabled ? wanted : other)?.focus();
    focusAfterMove.current = undefined;
  }, [moving]);

  const move = async (phase: CatalogPhase, direction: "up" | "down") => {
    if (!phases) return;
    const previous = phases;
    const next = swapWithNeighbour(previous, phase.id, direction === "up" ? -1 : 1);
    setPhases(next);
    setMoving(true);
    setActionError(undefined);
    focusAfterMove.current = { id: phase.id, direction };
    try {
      setPhases(sortPhases(await reorderCatalogPhases(next.map((p) => p.id))));
    } catch (failure) {
      setPhases(previous);
      setActionError(failureText(failure, "Failed to reorder phases"));
    } finally {
      setMoving(false);
    }
  };

  const changeArchive = async (phase: CatalogPhase, index: number) => {
    const archived = phase.archivedAt !== null;
    setActing(phase.id);
    setActionError(undefined);
    try {
      if (archived) await unarchiveCatalogPhase(phase.id);
      else await archiveCatalogPhase(phase.id);
      focusWish.current = { id: phase.id, index, status, after: generation, target: "archive" };
      reload();
    } catch (failure) {
      setActionError(failureText(failure, archived ? "Failed to unarchive phase" : "Failed to archive phase"));
      // The buttons were disabled while it ran, which dropped focus.
      focus.focusLater(`archive:${phase.id}`);
    } finally {
      setActing(undefined);
    }
  };

  const ordering = status === "active" && canEdit;
  const openCreate = canEdit ? () => setCreating(true) : undefined;

  return (
    <>
      <PageHeader
        eyebrow="Settings / Time structure"
        title="Phases"
        subtitle="Create reusable delivery phases for projects and reporting."
        actions={
          canEdit && (
            <button type="button" className="button button--primary" ref={newButton} aria-expanded={creating} onClick={() => setCreating((open) => !open)}>
              {creating ? "Cancel" : "+ New phase"}
            </button>
          )
        }
      />
      <PageBody>
        <div className="admin-form">
          <div className="filter-toolbar" role="group" aria-label="Filters">
            <div className="field">
              <label className="field__label" htmlFor={statusId}>
                Phase status
              </label>
              <select id={statusId} ref={statusSelect} className="field__control" value={status} onChange={(event) => setStatus(event.target.value as PhaseStatus)}>
                {PHASE_STATUSES.map((s) => (
                  <option key={s} value={s}>
                    {STATUS_LABELS[s]}
                  </option>
                ))}
              </select>
            </div>
          </div>
          {creating && (
            <NewPhaseForm
              onCreated={(phase) => {
                setCreating(false);
                focusWish.current = { id: phase.id, index: phases?.length ?? 0, status, after: generation, target: "name" };
                reload();
              }}
            />
          )}
          {loadError && <Banner variant="danger">{loadError}</Banner>}
          {actionError && (
            <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
              {actionError}
            </Banner>
          )}
          {!phases && !loadError && <Skeleton rows={4} />}
          {phases && phases.length === 0 && <EmptyCatalog status={status} onNew={creating ? undefined : openCreate} />}
          {phases && phases.length > 0 && (
            <>
              {ordering && phases.length > 1 && <p className="admin-card__text">Use the arrows to set the phase order used throughout the app.</p>}
              <div className="admin-table__scroller">
                <table className="admin-table">
                  <thead>
                    <tr>
                      <th scope="col">Phase</th>
                      <th scope="col">Availability</th>
                      {canEdit && <th scope="col">Actions</th>}
                    </tr>
                  </thead>
                  <tbody>
                    {phases.map((phase, index) => {
                      const archived = phase.archivedAt !== null;
                      const arrow = (direction: "up" | "down", atEnd: boolean) => (
                        <button
                          type="button"
                          className="button button--ghost phases-arrow"
                          aria-label={`Move ${phase.name} ${direction}`}
                          disabled={atEnd || moving}
                          ref={(element) => {
                            const key = `${phase.id}:${direction}`;
                            if (element) arrows.current.set(key, element);
                            else arrows.current.delete(key);
                          }}
                          onClick={() => void move(phase, direction)}
                        >
                          <span aria-hidden="true">{direction === "up" ? "↑" : "↓"}</span>
                        </button>
                      );
                      return (
                        <tr key={phase.id} className={archived ? "phases-row--archived" : undefined}>
                          <th
                            scope="row"
                            // Focus lands on a phase's name once it is created.
                            tabIndex={-1}
                            ref={(element) => {
                              if (element) rowNames.current.set(phase.id, element);
                              else rowNames.current.delete(phase.id);
                            }}
                          >
                            {phase.name}
                            {archived && <span className="badge phases-badge">Archived</span>}
                          </th>
                          <td>{archived ? "Unavailable while archived" : "Available to any project"}</td>
                          {canEdit && (
                            <td>
                              <div className="admin-card__actions">
                                {!archived && ordering && (
                                  <>
                                    {arrow("up", index === 0)}
                                    {arrow("down", index === phases.length - 1)}
                                  </>
                                )}
                                <button
                                  type="button"
                                  className="button button--secondary"
                                  aria-label={`${archived ? "Unarchive" : "Archive"} ${phase.name}`}
                                  disabled={acting !== undefined}
                                  ref={(element) => {
                                    if (element) archiveButtons.current.set(phase.id, element);
                                    else archiveButtons.current.delete(phase.id);
                                    focus.register(`archive:${phase.id}`)(element);
                                  }}
                                  onClick={() => void changeArchive(phase, index)}
                                >
                                  {archived ? "Unarchive" : "Archive"}
                                </button>
                              </div>
                            </td>
                          )}
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </div>
            </>
          )}
        </div>
      </PageBody>
    </>
  );
}
