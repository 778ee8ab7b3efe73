import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useMemo, useRef, useState } from "react";
import type { CatalogPhase } from "../../../lib/projects/projectsApi";
import {
  catalogPhaseRefusal,
  MAX_PHASES,
  moveDraft,
  offeredCatalogPhases,
  phaseDisplayName,
  reorderAnnouncement,
  type PhaseDraft,
  type ReorderEvent,
} from "../../../lib/projects/wizardDrafts";
import { PhaseDraftCard, REORDER_HINT } from "./PhaseDraftCard";

export type CatalogState = { state: "loading" } | { state: "loaded"; phases: CatalogPhase[] } | { state: "failed"; message: string };

/** Why phases cannot be added, or undefined when they can. */
export type PhasesUnavailable = "feature_off" | "no_clients";

interface Props {
  drafts: PhaseDraft[];
  onDraftsChange: (drafts: PhaseDraft[]) => void;
  onAddNew: () => void;
  onAddCatalog: (phase: CatalogPhase) => void;
  catalog: CatalogState;
  unavailable: PhasesUnavailable | undefined;
  currency: string;
  budgetsOn: boolean;
  /** A phase is picked up (true) or put down (false). */
  onDragging: (dragging: boolean) => void;
}

const UNAVAILABLE_TEXT: Record<PhasesUnavailable, string> = {
  feature_off: "Project phases are not enabled for this workspace. Continue to create a project using project-level pricing.",
  no_clients: "Project phases require client management. Continue to create a clientless project using project-level pricing.",
};

export function PhasesStep({ drafts, onDraftsChange, onAddNew, onAddCatalog, catalog, unavailable, currency, budgetsOn, onDragging }: Props) {
  const [chosenCatalogId, setChosenCatalogId] = useState("");
  const [refusal, setRefusal] = useState<string | undefined>();
  const sensors = useSensors(useSensor(PointerSensor), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const full = drafts.length >= MAX_PHASES;

  // Where the dragged phase was last said to be: the pick-up itself reports
  // the phase over its own place, which must not drown out "Picked up".
  const lastOver = useRef<UniqueIdentifier | undefined>(undefined);
  const announcements = useMemo<Announcements>(() => {
    const say = (event: ReorderEvent, id: UniqueIdentifier, overId: UniqueIdentifier | undefined) => {
      const index = drafts.findIndex((d) => d.localId === id);
      const overIndex = overId === undefined ? -1 : drafts.findIndex((d) => d.localId === overId);
      const position = (overIndex >= 0 ? overIndex : index) + 1;
      const draft = drafts[index];
      return draft ? reorderAnnouncement(event, phaseDisplayName(draft, index + 1), position, drafts.length) : undefined;
    };
    return {
      onDragStart: ({ active }) => {
        lastOver.current = active.id;
        return say("picked", active.id, undefined);
      },
      onDragOver: ({ active, over }) => {
        if (!over || over.id === lastOver.current) return undefined;
        lastOver.current = over.id;
        return say("moved", active.id, over.id);
      },
      onDragEnd: ({ active, over }) => say("dropped", active.id, over?.id),
      onDragCancel: ({ active }) => say("cancelled", active.id, undefined),
    };
  }, [drafts]);

  if (unavailable) {
    return (
      <div className="wizard-step">
        <p className="wizard-step__note">{UNAVAILABLE_TEXT[unavailable]}</p>
      </div>
    );
  }

  const offered = catalog.state === "loaded" ? offeredCatalogPhases(catalog.phases, drafts) : [];
  const addChosen = () => {
    const phase = offered.find((p) => p.id === chosenCatalogId);
    if (!phase) return;
    const refused = catalogPhaseRefusal(drafts, phase.name);
    setRefusal(refused);
    if (refused) return;
    onAddCatalog(phase);
    setChosenCatalogId("");
  };
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    onDragging(false);
    if (over && active.id !== over.id) onDraftsChange(moveDraft(drafts, String(active.id), String(over.id)));
  };

  return (
    <div className="wizard-step">
      <h3 className="wizard-step__title">Project phases</h3>
      <p className="wizard-step__note">
        Optional. Add up to 100 independently priced phases in delivery order.
      </p>
      <div className="wizard-step__row wizard-step__row--end">
        <button type="button" className="button button--secondary" onClick={onAddNew} disabled={full}>
          + Add phase
        </button>
        <label className="field">
          <span className="field__label">Add existing phase</span>
          <select
            className="field__control"
            value={chosenCatalogId}
            disabled={catalog.state !== "loaded" || offered.length === 0}
            onChange={(e) => {
              setChosenCatalogId(e.target.value);
              setRefusal(undefined);
            }}
          >
            <option value="">
              {catalog.state === "loading" ? "Loading phases…" : offered.length === 0 ? "No available phases" : "Select phase…"}
            </option>
            {offered.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="button button--secondary" onClick={addChosen} disabled={chosenCatalogId === "" || full}>
          + Add to project
        </button>
      </div>
      {catalog.state === "failed" && (
        <p className="wizard-step__error" role="alert">
          {catalog.message}
        </p>
      )}
      {refusal && (
        <p className="wizard-step__error" role="alert">
          {refusal}
        </p>
      )}
      {drafts.length === 0 ? (
        <p className="wizard-step__note">No phases added. Project-level pricing will apply.</p>
      ) : (
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          onDragStart={() => onDragging(true)}
          onDragEnd={onDragEnd}
          onDragCancel={() => onDragging(false)}
          accessibility={{ announcements, screenReaderInstructions: { draggable: REORDER_HINT } }}
        >
          <SortableContext items={drafts.map((d) => d.localId)} strategy={verticalListSortingStrategy}>
            <ol className="phase-drafts" aria-label="Phases in delivery order">
              {drafts.map((draft, index) => (
                <PhaseDraftCard
                  key={draft.localId}
                  draft={draft}
                  position={index + 1}
                  count={drafts.length}
                  currency={currency}
                  budgetsOn={budgetsOn}
                  onChange={(next) => onDraftsChange(drafts.map((d) => (d.localId === next.localId ? next : d)))}
                  onRemove={() => onDraftsChange(drafts.filter((d) => d.localId !== draft.localId))}
                />
              ))}
            </ol>
          </SortableContext>
        </DndContext>
      )}
    </div>
  );
}
