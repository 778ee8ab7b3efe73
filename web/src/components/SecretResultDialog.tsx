import { useState, type ReactNode } from "react";
import { Modal } from "./Modal";

type CopyState = "idle" | "copied" | "failed";

interface Props {
  title: ReactNode;
  value: string;
  onClose: () => void;
}

/** Shows a secret the Service returns exactly once; it is never stored. */
export function SecretResultDialog({ title, value, onClose }: Props) {
  const [copy, setCopy] = useState<CopyState>("idle");

  const copyValue = async () => {
    try {
      if (!navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(value);
      setCopy("copied");
    } catch {
      setCopy("failed");
    }
  };

  return (
    <Modal title={title} onClose={onClose} description="Copy this value now. For security, Velmora will not show it again after you close this dialog.">
      <code className="secret-result__value">{value}</code>
      {copy === "failed" && (
        <p className="secret-result__feedback">Automatic copy was unavailable. Select the value above and copy it manually.</p>
      )}
      <p className="visually-hidden" role="status" aria-live="polite">
        {copy === "copied" ? "Secret copied to clipboard" : copy === "failed" ? "Automatic copy failed" : ""}
      </p>
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={() => void copyValue()} data-autofocus>
          {copy === "copied" ? "Copied" : "Copy to clipboard"}
        </button>
        <button type="button" className="button button--primary" onClick={onClose}>
          Done
        </button>
      </div>
    </Modal>
  );
}
