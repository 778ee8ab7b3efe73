import { useId, useState, type FormEvent } from "react";
import { Modal } from "../../components/Modal";
import { createContact, setContactAccess, updateContact } from "../../lib/clients/api";
import {
  contactAccessBody,
  contactBody,
  contactFormError,
  contactFormValues,
  spacedLabel,
  toggleCapability,
  toggleRole,
  utcToday,
  type ContactFormValues,
  type GrantDraft,
} from "../../lib/clients/contactForm";
import { CONTACT_ROLES, GRANT_CAPABILITIES, type ClientProject, type Contact } from "../../lib/clients/schemas";
import { failureText } from "../../lib/projects/failureText";

interface Props {
  clientId: string;
  /** Absent for a new contact. */
  contact?: Contact;
  projects: readonly ClientProject[];
  administerAccess: boolean;
  onSaved: () => Promise<void>;
  onClose: () => void;
}

type TextField = "firstName" | "lastName" | "title" | "email" | "phoneOffice" | "phoneMobile";

const TEXT_FIELDS: { field: TextField; label: string; type?: string; optional?: boolean }[] = [
  { field: "firstName", label: "First name" },
  { field: "lastName", label: "Last name" },
  { field: "title", label: "Title", optional: true },
  { field: "email", label: "Email", type: "email", optional: true },
  { field: "phoneOffice", label: "Office phone", type: "tel", optional: true },
  { field: "phoneMobile", label: "Mobile phone", type: "tel", optional: true },
];

export function ContactFormDialog({ clientId, contact, projects, administerAccess, onSaved, onClose }: Props) {
  const [today] = useState(() => utcToday());
  const [values, setValues] = useState<ContactFormValues>(() => contactFormValues(contact, today));
  // The contact this form writes to. A new contact keeps the id it was given
  // on its first save, so saving again after a failed access call edits it
  // rather than creating a second one.
  const [savedId, setSavedId] = useState(contact?.id);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const idBase = useId();

  const set = <K extends keyof ContactFormValues>(key: K, value: ContactFormValues[K]) => setValues((v) => ({ ...v, [key]: value }));
  const setGrant = (projectId: string, change: Partial<GrantDraft>) =>
    setValues((v) => ({ ...v, grants: { ...v.grants, [projectId]: { ...v.grants[projectId], ...change } } }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const invalid = contactFormError(values);
    if (invalid) {
      setError(invalid);
      return;
    }
    setBusy(true);
    setError(undefined);
    let changed = false;
    try {
      const body = contactBody(values);
      let id = savedId;
      if (id) await updateContact(id, body);
      else {
        id = (await createContact(clientId, body)).id;
        setSavedId(id);
      }
      changed = true;
      if (administerAccess) await setContactAccess(id, contactAccessBody(values, today));
      await onSaved();
      onClose();
      return;
    } catch (failure) {
      setError(failureText(failure, "Failed to save contact"));
    }
    setBusy(false);
    // What was saved before the failure shows on the page behind the form.
    if (changed) await onSaved().catch(() => undefined);
  };

  const fieldId = (name: string) => `${idBase}-${name}`;
  const editing = savedId !== undefined;

  return (
    <Modal title={editing ? "Edit contact" : "New contact"} onClose={onClose} busy={busy} className="contact-dialog">
      <form className="client-form" onSubmit={(event) => void submit(event)} noValidate>
        <div className="client-form__grid">
          {TEXT_FIELDS.map(({ field, label, type, optional }, index) => (
            <div className="field" key={field}>
              <label className="field__label" htmlFor={fieldId(field)}>
                {label}
              </label>
              <input
                id={fieldId(field)}
                className="field__control"
                type={type ?? "text"}
                placeholder={optional ? "Optional" : undefined}
                value={values[field]}
                onChange={(event) => set(field, event.target.value)}
                data-autofocus={index === 0 ? true : undefined}
              />
            </div>
          ))}
        </div>
        <label className="client-form__check">
          <input type="checkbox" checked={values.isPrimary} onChange={(event) => set("isPrimary", event.target.checked)} />
          Primary contact
        </label>
        {administerAccess && (
          <fieldset className="client-form__fieldset">
            <legend>Relationship roles</legend>
            {CONTACT_ROLES.map((role) => (
              <label key={role} className="client-form__check">
                <input type="checkbox" checked={values.roles.includes(role)} onChange={() => set("roles", toggleRole(values.roles, role))} />
                {spacedLabel(role)}
              </label>
            ))}
          </fieldset>
        )}
        {administerAccess && projects.length > 0 && (
          <fieldset className="client-form__fieldset">
            <legend>Customer project access</legend>
            {projects.map((project) => {
              const grant = values.grants[project.id];
              const granted = (grant?.capabilities.length ?? 0) > 0;
              return (
                <fieldset key={project.id} className="client-form__project">
                  <legend>{project.name}</legend>
                  <div className="client-form__capabilities">
                    {GRANT_CAPABILITIES.map((capability) => (
                      <label key={capability} className="client-form__check">
                        <input
                          type="checkbox"
                          checked={grant?.capabilities.includes(capability) ?? false}
                          onChange={() => set("grants", toggleCapability(values.grants, project.id, capability, today))}
                        />
                        {spacedLabel(capability)}
                      </label>
                    ))}
                  </div>
                  {granted && grant && (
                    <div className="client-form__dates">
                      <div className="field">
                        <label className="field__label" htmlFor={fieldId(`${project.id}-from`)}>
                          Effective from
                        </label>
                        <input
                          id={fieldId(`${project.id}-from`)}
                          className="field__control"
                          type="date"
                          value={grant.effectiveFrom}
                          onChange={(event) => setGrant(project.id, { effectiveFrom: event.target.value })}
                        />
                      </div>
                      <div className="field">
                        <label className="field__label" htmlFor={fieldId(`${project.id}-expires`)}>
                          Expires (optional)
                        </label>
                        <input
                          id={fieldId(`${project.id}-expires`)}
                          className="field__control"
                          type="date"
                          value={grant.expiresOn}
                          onChange={(event) => setGrant(project.id, { expiresOn: event.target.value })}
                        />
                      </div>
                    </div>
                  )}
                </fieldset>
              );
            })}
          </fieldset>
        )}
        {error && (
          <p className="client-form__error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Saving…" : "Save"}
          </button>
        </div>
      </form>
    </Modal>
  );
}
