import { useId, type ReactNode } from "react";
import { WORKING_LABEL } from "./ConfirmDialog";
import { Modal } from "./Modal";

export interface ActionDialogInput {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
}

interface Props {
  title: ReactNode;
  body?: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  destructive?: boolean;
  busy?: boolean;
  input?: ActionDialogInput;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A confirmation for actions that are not deletions, optionally asking for one value. */
export function ActionDialog({ title, body, confirmLabel, cancelLabel = "Cancel", destructive = false, busy = false, input, onConfirm, onCancel }: Props) {
  const inputId = useId();
  const missingInput = input !== undefined && input.value.trim() === "";
  return (
    <Modal title={title} description={body} role={destructive ? "alertdialog" : "dialog"} onClose={onCancel}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy && !missingInput) onConfirm();
        }}
      >
        {input && (
          <div className="field dialog__field">
            <label className="field__label" htmlFor={inputId}>
              {input.label}
            </label>
            <input
              id={inputId}
              className="field__control field__control--mono"
              value={input.value}
              placeholder={input.placeholder}
              onChange={(event) => input.onChange(event.target.value)}
              data-autofocus
            />
          </div>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="submit" className={`button ${destructive ? "button--danger" : "button--primary"}`} disabled={busy || missingInput}>
            {busy ? WORKING_LABEL : confirmLabel}
          </button>
        </div>
      </form>
    </Modal>
  );
}
