import type { ReactNode } from "react";
import { Modal } from "./Modal";

export const WORKING_LABEL = "Working…";

interface Props {
  title: ReactNode;
  body?: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
  busy?: boolean;
  /** What the confirm button reads while busy. */
  busyLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/**
 * Asks before an action; the safe choice (cancel) has the focus. While the
 * action runs the dialog cannot be dismissed (see `Modal`'s `busy`).
 */
export function ConfirmDialog({ title, body, confirmLabel = "Delete", cancelLabel = "Cancel", destructive = true, busy = false, busyLabel = WORKING_LABEL, onConfirm, onCancel }: Props) {
  return (
    <Modal title={title} description={body} role="alertdialog" onClose={onCancel} busy={busy}>
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={onCancel} disabled={busy} data-autofocus>
          {cancelLabel}
        </button>
        <button
          type="button"
          className={`button ${destructive ? "button--danger" : "button--primary"}`}
          onClick={onConfirm}
          disabled={busy}
        >
          {busy ? busyLabel : confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
