import { useEffect, useId, useState } from "react";
import { ActionDialog } from "../../components/ActionDialog";
import { addPlatformAdmin, listPlatformAdmins, removePlatformAdmin, type PlatformAdmin } from "../../lib/admin/platformApi";
import { failureText } from "../../lib/admin/failureText";
import { SectionCard } from "./SectionCard";

export function PlatformAdminsSection({ onLoadError }: { onLoadError: (message: string | undefined) => void }) {
  const inputId = useId();
  const [admins, setAdmins] = useState<PlatformAdmin[] | undefined>();
  const [generation, setGeneration] = useState(0);
  const [error, setError] = useState<string | undefined>();
  const [email, setEmail] = useState("");
  const [adding, setAdding] = useState(false);
  const [removing, setRemoving] = useState<PlatformAdmin | undefined>();
  const [removeBusy, setRemoveBusy] = useState(false);

  useEffect(() => {
    let live = true;
    listPlatformAdmins().then(
      (list) => {
        if (!live) return;
        setAdmins(list);
        onLoadError(undefined);
      },
      (failure: unknown) => live && onLoadError(failureText(failure, "Could not load platform admins")),
    );
    return () => {
      live = false;
    };
  }, [generation, onLoadError]);

  const add = async () => {
    setAdding(true);
    setError(undefined);
    try {
      await addPlatformAdmin(email.trim());
      setEmail("");
      setGeneration((n) => n + 1);
    } catch (failure) {
      setError(failureText(failure, "Could not add the platform admin"));
    } finally {
      setAdding(false);
    }
  };

  const remove = async (admin: PlatformAdmin) => {
    setRemoveBusy(true);
    setError(undefined);
    try {
      await removePlatformAdmin(admin.id);
      setAdmins((list) => list?.filter((a) => a.id !== admin.id));
    } catch (failure) {
      setError(failureText(failure, "Could not remove the platform admin"));
    } finally {
      setRemoveBusy(false);
      setRemoving(undefined);
    }
  };

  return (
    <SectionCard title="Platform admins" id="platform-admins" error={error}>
      {admins && admins.length === 0 && <p className="platform__hint">No platform admins yet.</p>}
      {admins && admins.length > 0 && (
        <ul className="platform__list" aria-label="Platform admins">
          {admins.map((admin) => (
            <li key={admin.id} className="platform__list-row">
              <span className="platform__strong">{admin.email}</span>
              <button type="button" className="button button--secondary" aria-label={`Remove platform admin ${admin.email}`} onClick={() => setRemoving(admin)}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
      <form
        className="platform__inline"
        onSubmit={(event) => {
          event.preventDefault();
          if (email.trim() && !adding) void add();
        }}
      >
        <label className="field__label" htmlFor={inputId}>
          Add admin by email
        </label>
        <input
          id={inputId}
          type="email"
          className="field__control"
          placeholder="operator@example.com"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
        <button type="submit" className="button button--primary" disabled={adding || !email.trim()}>
          {adding ? "Adding…" : "Add"}
        </button>
      </form>
      {removing && (
        <ActionDialog
          destructive
          title="Remove platform administrator?"
          body={`${removing.email} will immediately lose cross-organisation platform access. Their normal workspace membership is not changed.`}
          confirmLabel="Remove access"
          busy={removeBusy}
          onConfirm={() => void remove(removing)}
          onCancel={() => setRemoving(undefined)}
        />
      )}
    </SectionCard>
  );
}
