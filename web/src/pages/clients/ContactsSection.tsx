import { useEffect, useRef, useState } from "react";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { EmptyState } from "../../components/EmptyState";
import { Skeleton } from "../../components/Skeleton";
import { deleteContact, listClientContacts } from "../../lib/clients/api";
import { contactDisplayName, spacedLabel } from "../../lib/clients/contactForm";
import type { ClientDashboard, Contact } from "../../lib/clients/schemas";
import { grantLines } from "../../lib/clients/workspace";
import { failureText } from "../../lib/projects/failureText";
import { SectionCard } from "./SectionCard";

interface Props {
  dashboard: ClientDashboard;
  /** A change of it reloads the list (contact added, removed or saved). */
  refreshKey: string;
  readOnly: boolean;
  onNew: () => void;
  onEdit: (contact: Contact) => void;
  onChanged: () => Promise<void>;
}

const dash = (text: string | null) => text?.trim() || "—";

export function ContactsSection({ dashboard, refreshKey, readOnly, onNew, onEdit, onChanged }: Props) {
  const clientId = dashboard.client.id;
  const [contacts, setContacts] = useState<Contact[] | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [confirming, setConfirming] = useState<Contact | undefined>();
  const [deletingId, setDeletingId] = useState<string | undefined>();
  const latest = useRef(0);

  const load = () => {
    const request = ++latest.current;
    return listClientContacts(clientId).then(
      (loaded) => {
        if (request !== latest.current) return;
        setContacts(loaded);
        setError(undefined);
      },
      (failure: unknown) => request === latest.current && setError(failureText(failure, "Failed to load contacts")),
    );
  };

  useEffect(() => {
    void load();
    return () => {
      latest.current += 1;
    };
    // The list follows the client and the page's change marker only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clientId, refreshKey]);

  const remove = async (contact: Contact) => {
    setConfirming(undefined);
    setDeletingId(contact.id);
    setError(undefined);
    try {
      await deleteContact(contact.id);
      await Promise.all([load(), onChanged()]);
    } catch (failure) {
      setError(failureText(failure, "Failed to delete contact"));
    } finally {
      setDeletingId(undefined);
    }
  };

  const newButton = !readOnly && (
    <button type="button" className="button button--secondary" onClick={onNew}>
      + New contact
    </button>
  );

  return (
    <SectionCard id="contacts" title="Contacts" actions={newButton}>
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      {contacts === undefined ? (
        error ? null : <Skeleton rows={3} />
      ) : contacts.length === 0 ? (
        <EmptyState title="No contacts yet" description="Add a contact so the team knows who to reach for this client." action={newButton} />
      ) : (
        <div className="client-table__scroller">
          <table className="client-table">
            <thead>
              <tr>
                <th scope="col">Name</th>
                <th scope="col">Title</th>
                <th scope="col">Roles / customer access</th>
                <th scope="col">Email</th>
                <th scope="col">Office phone</th>
                <th scope="col">Mobile phone</th>
                {!readOnly && <th scope="col">Actions</th>}
              </tr>
            </thead>
            <tbody>
              {contacts.map((contact) => {
                const name = contactDisplayName(contact);
                const deleting = deletingId === contact.id;
                return (
                  <tr key={contact.id}>
                    <td>
                      {name}
                      {contact.isPrimary && <span className="client-badge client-badge--primary">Primary</span>}
                    </td>
                    <td>{dash(contact.title)}</td>
                    <td>
                      <div className="client-table__badges">
                        {contact.commercialRoles.length === 0 ? (
                          <span className="client-table__muted">No relationship role</span>
                        ) : (
                          contact.commercialRoles.map((role) => (
                            <span key={role} className="client-badge">
                              {spacedLabel(role)}
                            </span>
                          ))
                        )}
                      </div>
                      {grantLines(contact, dashboard.projects).map((line, index) => (
                        <div key={index} className="client-table__grant">
                          {line}
                        </div>
                      ))}
                    </td>
                    <td>{contact.email ? <a href={`mailto:${contact.email}`}>{contact.email}</a> : "—"}</td>
                    <td>{dash(contact.phoneOffice)}</td>
                    <td>{dash(contact.phoneMobile)}</td>
                    {!readOnly && (
                      <td className="client-table__actions">
                        <button type="button" className="button button--ghost" aria-label={`Edit ${name}`} onClick={() => onEdit(contact)}>
                          Edit
                        </button>
                        <button
                          type="button"
                          className="button button--ghost"
                          aria-label={deleting ? undefined : `Delete ${name}`}
                          disabled={deleting}
                          onClick={() => setConfirming(contact)}
                        >
                          {deleting ? "Deleting…" : "Delete"}
                        </button>
                      </td>
                    )}
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      {confirming && (
        <ConfirmDialog
          title={`Delete “${contactDisplayName(confirming)}”?`}
          body="This contact and their client access will be permanently removed. This cannot be undone."
          confirmLabel="Delete contact"
          onConfirm={() => void remove(confirming)}
          onCancel={() => setConfirming(undefined)}
        />
      )}
    </SectionCard>
  );
}
