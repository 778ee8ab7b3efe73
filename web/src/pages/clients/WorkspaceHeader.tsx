import { ActionsMenu, type MenuAction } from "../../components/ActionsMenu";
import { PageHeader } from "../../components/PageChrome";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { headerPeople, type HeaderPerson } from "../../lib/clients/workspace";

interface Props {
  dashboard: ClientDashboard;
  /** An archive or reactivation is being saved. */
  statusBusy: boolean;
  onBack: () => void;
  onAddContact: () => void;
  onEdit: () => void;
  onChangeStatus: () => void;
  onRequestAuthorisation: () => void;
}

function PersonName({ person }: { person: HeaderPerson }) {
  return person.email ? <a href={`mailto:${person.email}`}>{person.name}</a> : <>{person.name}</>;
}

export function WorkspaceHeader({ dashboard, statusBusy, onBack, onAddContact, onEdit, onChangeStatus, onRequestAuthorisation }: Props) {
  const { client, capabilities } = dashboard;
  const people = headerPeople(dashboard.contacts);
  const clientQuery = `clientId=${encodeURIComponent(client.id)}`;

  const actions: MenuAction[] = [
    { key: "project", label: "New project", to: `/projects?${clientQuery}` },
    ...(capabilities.canCreateInvoice ? [{ key: "invoice", label: "Create invoice proposal", to: `/invoices?${clientQuery}` }] : []),
    ...(capabilities.canPrepareAuthorisationRequest
      ? [{ key: "authorisation", label: "Request additional authorisation", onSelect: onRequestAuthorisation }]
      : []),
    { key: "edit", label: "Edit client", onSelect: onEdit },
    {
      key: "status",
      label: client.isActive ? "Archive client" : "Reactivate client",
      onSelect: onChangeStatus,
      danger: true,
      disabled: statusBusy,
    },
  ];

  return (
    <PageHeader
      wide
      back={{ label: "← Back", onBack }}
      title={client.name || "Client"}
      badges={
        <span className={`client-badge ${client.isActive ? "client-badge--active" : "client-badge--inactive"}`}>
          {client.isActive ? "Active" : "Inactive"}
        </span>
      }
      subtitle={
        <>
          {client.currency}
          {people.primary && (
            <>
              {" · Primary contact: "}
              <PersonName person={people.primary} />
            </>
          )}
          {people.billing && (
            <>
              {" · Billing contact: "}
              <PersonName person={people.billing} />
            </>
          )}
        </>
      }
      actions={
        capabilities.canManageClient && (
          <>
            <button type="button" className="button button--primary" onClick={onAddContact}>
              Add contact
            </button>
            <ActionsMenu label="Actions" actions={actions} />
          </>
        )
      }
    />
  );
}
