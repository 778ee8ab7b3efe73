import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical } from "lucide-react";
import type { ReactNode } from "react";
import { reorderHandleLabel } from "../../../lib/phases/order";

interface Props {
  id: string;
  name: string;
  position: number;
  count: number;
  /** A change is running: nothing may be dragged. */
  locked: boolean;
  handleRef: (element: HTMLButtonElement | null) => void;
  children: ReactNode;
}

/** A phase row whose handle drags it by pointer or keyboard. */
export function SortablePhaseRow({ id, name, position, count, locked, handleRef, children }: Props) {
  const disabled = locked || count < 2;
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id, disabled });
  return (
    <tr ref={setNodeRef} className={isDragging ? "phases-row--dragging" : undefined} style={{ transform: CSS.Translate.toString(transform), transition }}>
      <td>
        <button
          type="button"
          className="phases-handle"
          {...attributes}
          {...listeners}
          ref={(element) => {
            setActivatorNodeRef(element);
            handleRef(element);
          }}
          aria-label={reorderHandleLabel(name, position, count)}
          title={count < 2 ? "Add another phase to enable reordering" : "Drag to reorder. Keyboard: Space, then arrow keys."}
          disabled={disabled}
        >
          <GripVertical aria-hidden="true" size={16} />
        </button>
      </td>
      {children}
    </tr>
  );
}
