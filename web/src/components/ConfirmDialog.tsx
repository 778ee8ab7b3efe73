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
  onConfirm: () => void;
  onCancel: () => void;
}

const stayOpen = () => {};

/**
 * Asks before an action; the safe choice (cancel) has the focus. While the
 * action runs the dialog cannot be dismissed: the request is already sent,
 * and a page closing its dialog when the answer lands would otherwise close
 * whichever dialog was opened after a cancel.
 */
export function ConfirmDialog({ title, body, confirmLabel = "Delete", cancelLabel = "Cancel", destructive = true, busy = false, onConfirm, onCancel }: Props) {
  const cancel = busy ? stayOpen : onCancel;
  return (
    <Modal title={title} description={body} role="alertdialog" onClose={cancel}>
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={cancel} disabled={busy} data-autofocus>
          {cancelLabel}
        </button>
        <button
          type="button"
          className={`button ${destructive ? "button--danger" : "button--primary"}`}
          onClick={onConfirm}
          disabled={busy}
        >
          {busy ? WORKING_LABEL : confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
