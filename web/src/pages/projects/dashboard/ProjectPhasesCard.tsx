import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { failureText } from "../../../lib/admin/failureText";
import { listCatalogPhases, renameCatalogPhase, type CatalogPhase } from "../../../lib/phases/catalogApi";
import { REORDER_INSTRUCTIONS, moveItem, renumber, reorderAnnouncement, sortPhases } from "../../../lib/phases/order";
import { checkPricingSave, nextEffectiveFrom, pricingFormOf, pricingSummary, projectPricingOf, type PricingForm } from "../../../lib/phases/pricing";
import { listScopePricing, saveCommercialTerms, type ScopePricing } from "../../../lib/phases/pricingApi";
import {
  attachCatalogPhase,
  createProjectPhase,
  detachProjectPhase,
  listAttachedPhases,
  reorderProjectPhases,
  type AttachedPhase,
} from "../../../lib/phases/projectPhasesApi";
import { useFocusLater } from "../../../lib/hooks/useFocusLater";
import type { DashboardView } from "./dashboardContext";
import { SelectField } from "./FormField";
import { PhasePricingEditor } from "./PhasePricingEditor";
import { SortablePhaseRow } from "./SortablePhaseRow";
import { TableScroller } from "./TableScroller";
import "../../phases/phases.css";

const RENAMED_GONE = "The phase being renamed was removed; its draft could not be applied.";
const PRICED_GONE = "The phase being priced was removed; its draft could not be applied.";
const REFRESH_FAILED = " Failed to refresh phase order; showing the previous order.";

interface Renaming {
  id: string;
  draft: string;
}

interface Pricing {
  phaseId: string;
  form: PricingForm;
}

/** The project's phases: attach, create, rename, reorder, remove, and price each one. */
export function ProjectPhasesCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const [phases, setPhases] = useState<AttachedPhase[] | undefined>();
  const [catalog, setCatalog] = useState<CatalogPhase[]>([]);
  const [scopes, setScopes] = useState<ScopePricing[] | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  const [attachId, setAttachId] = useState("");
  const [newName, setNewName] = useState("");
  const [creating, setCreating] = useState(false);
  const [renaming, setRenaming] = useState<Renaming | undefined>();
  const [removing, setRemoving] = useState<AttachedPhase | undefined>();
  const [pricing, setPricing] = useState<Pricing | undefined>();
  const [pricingBusy, setPricingBusy] = useState(false);
  const [pricingError, setPricingError] = useState<string | undefined>();
  const focus = useFocusLater();
  // The latest instant sent per scope, so a save made before the scopes
  // reloaded still takes effect after the one before it.
  const sentInstants = useRef(new Map<string, string>());
  const lastOver = useRef<UniqueIdentifier | undefined>(undefined);
  const newNameId = useId();
  // Read when a refused reorder's reload decides which drafts survived.
  const editors = useRef({ renaming, pricing });
  useEffect(() => {
    editors.current = { renaming, pricing };
  }, [renaming, pricing]);

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, {
      coordinateGetter: sortableKeyboardCoordinates,
      keyboardCodes: { start: ["Space"], cancel: ["Escape"], end: ["Space"] },
    }),
  );

  // Scope reads overlap (each write asks again): only the newest one's answer
  // is shown, so an older answer arriving late cannot put stale pricing back.
  const scopesRequest = useRef(0);
  const reloadScopes = useCallback(() => {
    const request = ++scopesRequest.current;
    listScopePricing(project.id).then(
      (loaded) => request === scopesRequest.current && setScopes(loaded),
      (failure: unknown) => request === scopesRequest.current && setError(failureText(failure, "Failed to load phases")),
    );
  }, [project.id]);

  useEffect(() => {
    let live = true;
    const request = ++scopesRequest.current;
    Promise.all([listAttachedPhases(project.id), listCatalogPhases("active"), listScopePricing(project.id)]).then(
      ([attached, active, loadedScopes]) => {
        if (!live) return;
        setPhases(sortPhases(attached));
        setCatalog(active);
        if (request === scopesRequest.current) setScopes(loadedScopes);
        setLoadError(undefined);
      },
      (failure: unknown) => live && setLoadError(failureText(failure, "Failed to load phases")),
    );
    return () => {
      live = false;
    };
  }, [project.id]);

  const run = async (action: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setError(undefined);
    try {
      await action();
      void view.reload();
    } catch (failure) {
      setError(failureText(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  const list = phases ?? [];
  const count = list.length;
  const attachedIds = new Set(list.map((phase) => phase.id));
  const attachable = catalog.filter((phase) => !attachedIds.has(phase.id));
  const position = (id: UniqueIdentifier) => list.findIndex((phase) => phase.id === id) + 1;
  const nameOf = (id: UniqueIdentifier) => list.find((phase) => phase.id === id)?.name ?? "Phase";

  const attach = () => {
    const phase = attachable.find((p) => p.id === attachId);
    if (!phase) return;
    void run(async () => {
      await attachCatalogPhase(project.id, phase.id);
      setPhases((current) => [...(current ?? []), { id: phase.id, name: phase.name, sortOrder: current?.length ?? 0 }]);
      setAttachId("");
      reloadScopes();
    }, "Failed to add phase");
  };

  const create = async (event: FormEvent) => {
    event.preventDefault();
    const name = newName.trim();
    if (!name) {
      setError("Phase name required");
      return;
    }
    setCreating(true);
    await run(async () => {
      const created = await createProjectPhase(project.id, name, count);
      // The Service puts a new phase after the last one.
      setPhases((current) => [...(current ?? []).filter((p) => p.id !== created.id), created]);
      setCatalog((current) => (current.some((p) => p.id === created.id) ? current : [...current, { ...created, sortOrder: current.length, archivedAt: null }]));
      setNewName("");
      reloadScopes();
    }, "Failed to create phase");
    setCreating(false);
  };

  // Closing an editor hands focus back to the button that opened it.
  const closeRename = () => {
    if (editors.current.renaming) focus.focusLater(`rename:${editors.current.renaming.id}`);
    setRenaming(undefined);
  };
  const closePricing = () => {
    if (editors.current.pricing) focus.focusLater(`pricing:${editors.current.pricing.phaseId}`);
    setPricing(undefined);
  };

  const saveRename = () => {
    if (!renaming || busy) return;
    const name = renaming.draft.trim();
    if (!name) return;
    const id = renaming.id;
    void run(async () => {
      const renamed = await renameCatalogPhase(id, name);
      setPhases((current) => current?.map((p) => (p.id === id ? { ...p, name: renamed.name } : p)));
      setCatalog((current) => current.map((p) => (p.id === id ? { ...p, name: renamed.name } : p)));
      // Another phase's editor may have opened meanwhile: it stays open.
      if (editors.current.renaming?.id === id) closeRename();
    }, "Failed to rename phase");
  };

  const renameKeys = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      saveRename();
    } else if (event.key === "Escape") {
      event.preventDefault();
      closeRename();
    }
  };

  const remove = (phase: AttachedPhase) => {
    // The dialog would hand focus back to this row's Remove, which goes with
    // it: the next row's (the one before at the end) takes it, else the new
    // phase field.
    const at = list.findIndex((p) => p.id === phase.id);
    const neighbour = list[at + 1] ?? list[at - 1];
    void run(async () => {
      try {
        await detachProjectPhase(project.id, phase.id);
        setPhases((current) => current?.filter((p) => p.id !== phase.id));
        focus.focusLater(neighbour ? `remove:${neighbour.id}` : "new-name");
        if (editors.current.renaming?.id === phase.id) setRenaming(undefined);
        if (editors.current.pricing?.phaseId === phase.id) setPricing(undefined);
        reloadScopes();
      } finally {
        setRemoving(undefined);
      }
    }, "Failed to delete phase");
  };

  const drop = ({ active, over }: DragEndEvent) => {
    const movedId = String(active.id);
    const from = phases?.findIndex((p) => p.id === active.id) ?? -1;
    const to = over && phases ? phases.findIndex((p) => p.id === over.id) : from;
    // The handle is disabled while the move is sent: focus returns to it after.
    focus.focusLater(`handle:${movedId}`);
    if (!phases || from === to || to < 0) return;
    void reorder(phases, renumber(moveItem(phases, from, to)));
  };

  const reorder = async (previous: AttachedPhase[], next: AttachedPhase[]) => {
    setPhases(next);
    setBusy(true);
    setError(undefined);
    try {
      setPhases(sortPhases(await reorderProjectPhases(project.id, previous.map((p) => p.id), next.map((p) => p.id))));
      void view.reload();
    } catch (failure) {
      setPhases(previous);
      let message = failureText(failure, "Failed to reorder phases");
      try {
        const fresh = sortPhases(await listAttachedPhases(project.id));
        setPhases(fresh);
        const still = new Set(fresh.map((p) => p.id));
        const { renaming: renamingNow, pricing: pricingNow } = editors.current;
        if (renamingNow && !still.has(renamingNow.id)) {
          setRenaming(undefined);
          message += ` ${RENAMED_GONE}`;
        }
        if (pricingNow && !still.has(pricingNow.phaseId)) {
          setPricing(undefined);
          message += ` ${PRICED_GONE}`;
        }
        void view.reload();
      } catch {
        message += REFRESH_FAILED;
      }
      setError(message);
    } finally {
      setBusy(false);
    }
  };

  const announcements: Announcements = {
    onDragStart: ({ active }) => {
      lastOver.current = active.id;
      return reorderAnnouncement("picked", nameOf(active.id), position(active.id), count);
    },
    // The drag reports the place it starts over too: only a new place is news.
    onDragOver: ({ active, over }) => {
      if (!over || over.id === lastOver.current) return undefined;
      lastOver.current = over.id;
      return reorderAnnouncement("moved", nameOf(active.id), position(over.id), count);
    },
    onDragEnd: ({ active, over }) => reorderAnnouncement("dropped", nameOf(active.id), position(over?.id ?? active.id), count),
    onDragCancel: ({ active }) => reorderAnnouncement("cancelled", nameOf(active.id), position(active.id), count),
  };

  const savePricing = async () => {
    if (!pricing) return;
    const scope = scopes?.find((s) => s.phaseId === pricing.phaseId);
    const effectiveFrom = nextEffectiveFrom(Date.now(), scope?.effectiveFrom, scope && sentInstants.current.get(scope.scopeId));
    const checked = checkPricingSave({ scope, clientId: project.clientId, form: pricing.form, effectiveFrom });
    if (!checked.ok) {
      setPricingError(checked.message);
      return;
    }
    const phaseId = pricing.phaseId;
    const stillOpen = () => editors.current.pricing?.phaseId === phaseId;
    setPricingBusy(true);
    setPricingError(undefined);
    try {
      await saveCommercialTerms(project.clientId as string, checked.body);
      sentInstants.current.set(checked.body.scopeId, checked.body.effectiveFrom);
      // Another phase's editor may have opened meanwhile: it stays open.
      if (stillOpen()) closePricing();
      reloadScopes();
      void view.reload();
    } catch (failure) {
      if (stillOpen()) setPricingError(failureText(failure, "Failed to save phase pricing"));
    } finally {
      setPricingBusy(false);
    }
  };

  const projectPricing = projectPricingOf(project);
  const pricedPhase = pricing ? list.find((p) => p.id === pricing.phaseId) : undefined;
  const pricedScope = pricing ? scopes?.find((s) => s.phaseId === pricing.phaseId) : undefined;

  return (
    <section className="dashboard-card" aria-labelledby="project-phases-title">
      <h2 className="dashboard-card__title" id="project-phases-title">
        Phases
      </h2>
      <p className="dashboard-card__caption">
        Project pricing is the default. Override only the phases that are different—for example, one fixed-fee phase and one time-and-materials phase.
      </p>
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      {!phases && !loadError && <p role="status">Loading…</p>}
      {phases && (
        <>
          <div className="phases-card__forms">
            <div className="phases-card__form">
              <SelectField
                label="Add existing phase"
                value={attachId}
                options={[{ value: "", label: "Select phase…" }, ...attachable.map((p) => ({ value: p.id, label: p.name }))]}
                onChange={setAttachId}
              />
              <button type="button" className="button button--secondary" disabled={busy || !attachId} onClick={attach}>
                + Add to project
              </button>
            </div>
            <form className="phases-card__form" aria-label="New phase" onSubmit={(event) => void create(event)} noValidate>
              <div className="field">
                <label className="field__label" htmlFor={newNameId}>
                  New phase
                </label>
                <input id={newNameId} ref={focus.register("new-name")} className="field__control" placeholder="Discovery" maxLength={255} value={newName} onChange={(event) => setNewName(event.target.value)} />
              </div>
              <button type="submit" className="button button--secondary" disabled={busy}>
                {creating ? "Adding…" : "+ Add phase"}
              </button>
            </form>
          </div>
          {count === 0 ? (
            <p className="dashboard-card__empty">No phases yet.</p>
          ) : (
            <DndContext
              sensors={sensors}
              collisionDetection={closestCenter}
              onDragEnd={drop}
              onDragCancel={({ active }) => focus.focusNow(`handle:${String(active.id)}`)}
              accessibility={{ announcements, screenReaderInstructions: { draggable: REORDER_INSTRUCTIONS } }}
            >
              <TableScroller label="Project phases table">
                <table className="dashboard-table">
                  <thead>
                    <tr>
                      <th scope="col">Order</th>
                      <th scope="col">Name</th>
                      <th scope="col">Pricing</th>
                      <th scope="col">Actions</th>
                    </tr>
                  </thead>
                  <SortableContext items={list.map((p) => p.id)} strategy={verticalListSortingStrategy}>
                    <tbody>
                      {list.map((phase, index) => {
                        const summary = pricingSummary(
                          scopes?.find((s) => s.phaseId === phase.id),
                          projectPricing,
                        );
                        const editingName = renaming?.id === phase.id;
                        return (
                          <SortablePhaseRow
                            key={phase.id}
                            id={phase.id}
                            name={phase.name}
                            position={index + 1}
                            count={count}
                            locked={busy}
                            handleRef={focus.register(`handle:${phase.id}`)}
                          >
                            <td>
                              {editingName ? (
                                <input
                                  className="field__control"
                                  aria-label={`Name of ${phase.name}`}
                                  value={renaming.draft}
                                  maxLength={255}
                                  // Rename opens the field for typing at once.
                                  autoFocus
                                  onChange={(event) => setRenaming({ id: phase.id, draft: event.target.value })}
                                  onKeyDown={renameKeys}
                                />
                              ) : (
                                phase.name
                              )}
                            </td>
                            <td>
                              <span className="phases-pricing__title">{summary.title}</span>
                              {summary.detail && <span className="phases-pricing__detail">{summary.detail}</span>}
                            </td>
                            <td>
                              <div className="phases-actions">
                                {editingName ? (
                                  <>
                                    <button type="button" className="button button--primary" disabled={busy || !renaming.draft.trim()} onClick={saveRename}>
                                      Save
                                    </button>
                                    <button type="button" className="button button--secondary" onClick={closeRename}>
                                      Cancel
                                    </button>
                                  </>
                                ) : (
                                  <>
                                    <button
                                      type="button"
                                      className="button button--ghost"
                                      ref={focus.register(`pricing:${phase.id}`)}
                                      aria-label={`Edit pricing for ${phase.name}`}
                                      onClick={() => {
                                        setPricingError(undefined);
                                        setPricing({ phaseId: phase.id, form: pricingFormOf(scopes?.find((s) => s.phaseId === phase.id)) });
                                      }}
                                    >
                                      Edit pricing
                                    </button>
                                    <button
                                      type="button"
                                      className="button button--ghost"
                                      ref={focus.register(`rename:${phase.id}`)}
                                      aria-label={`Rename ${phase.name}`}
                                      onClick={() => setRenaming({ id: phase.id, draft: phase.name })}
                                    >
                                      Rename
                                    </button>
                                    <button
                                      type="button"
                                      className="button button--ghost"
                                      ref={focus.register(`remove:${phase.id}`)}
                                      aria-label={`Remove ${phase.name}`}
                                      disabled={busy}
                                      onClick={() => setRemoving(phase)}
                                    >
                                      Remove
                                    </button>
                                  </>
                                )}
                              </div>
                            </td>
                          </SortablePhaseRow>
                        );
                      })}
                    </tbody>
                  </SortableContext>
                </table>
              </TableScroller>
            </DndContext>
          )}
          {pricing && pricedPhase && (
            <PhasePricingEditor
              phaseName={pricedPhase.name}
              projectId={project.id}
              currency={pricedScope?.currency ?? projectPricing.currency}
              form={pricing.form}
              onChange={(form) => setPricing({ phaseId: pricing.phaseId, form })}
              busy={pricingBusy}
              error={pricingError}
              onSave={() => void savePricing()}
              onCancel={closePricing}
            />
          )}
        </>
      )}
      {removing && (
        <ConfirmDialog
          title={`Remove phase “${removing.name}”?`}
          body="The phase will be unassigned from this project. Existing time history is retained."
          confirmLabel="Remove phase"
          busy={busy}
          onConfirm={() => remove(removing)}
          onCancel={() => setRemoving(undefined)}
        />
      )}
    </section>
  );
}
