import { useId, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDialogFocus, type DialogFocusOptions } from "./useDialogFocus";

interface Props extends DialogFocusOptions {
  title: ReactNode;
  onClose: () => void;
  role?: "dialog" | "alertdialog";
  /** Text under the title that describes the dialog to assistive technology. */
  description?: ReactNode;
  children?: ReactNode;
  className?: string;
  /**
   * While the dialog's action runs, Escape and the backdrop leave it open:
   * the request is sent, and its answer closing the dialog later would
   * close whichever one was opened after it.
   */
  busy?: boolean;
}

const stayOpen = () => {};

/** The frame every modal dialog of the client draws itself in, over the whole page. */
export function Modal({ title, onClose, role = "dialog", description, children, className, onEscape, leavesEscape, busy = false }: Props) {
  const { dialogRef, onBackdropClick } = useDialogFocus(busy ? stayOpen : onClose, { onEscape, leavesEscape });
  const titleId = useId();
  const descriptionId = useId();
  return createPortal(
    <div className="dialog-backdrop" onClick={onBackdropClick}>
      <div
        ref={dialogRef}
        role={role}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
        tabIndex={-1}
        className={["dialog", className].filter(Boolean).join(" ")}
      >
        <h2 id={titleId} className="dialog__title">
          {title}
        </h2>
        {description && (
          <div id={descriptionId} className="dialog__body">
            {description}
          </div>
        )}
        {children}
      </div>
    </div>,
    document.body,
  );
}
