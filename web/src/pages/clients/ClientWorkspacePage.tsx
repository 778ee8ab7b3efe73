import { useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { PageBody } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import { invalidateClientSummary } from "../../lib/api/clientSummary";
import { updateClient } from "../../lib/clients/api";
import type { AuthorisationRequest, Contact } from "../../lib/clients/schemas";
import { showsAuthorisations } from "../../lib/clients/workspace";
import { useDocumentTitle } from "../../lib/documentTitle";
import { failureText } from "../../lib/projects/failureText";
import { AttentionList } from "./AttentionList";
import { AuthorisationRequestDialog } from "./AuthorisationRequestDialog";
import { AuthorisationRequestsSection } from "./AuthorisationRequestsSection";
import { ContactFormDialog } from "./ContactFormDialog";
import { CommercialActivityList } from "./CommercialActivityList";
import { CommercialScopesSection } from "./CommercialScopesSection";
import { ContactsSection } from "./ContactsSection";
import { EditClientDialog } from "./EditClientDialog";
import { FinancialsSection } from "./FinancialsSection";
import { InvoiceableSourcesSection } from "./InvoiceableSourcesSection";
import { OverviewSection } from "./OverviewSection";
import { ProjectsSection } from "./ProjectsSection";
import { SectionNavigation } from "./SectionNavigation";
import { useClientWorkspace } from "./useClientWorkspace";
import { WorkspaceHeader } from "./WorkspaceHeader";
import "./clients.css";

const STATUS_FAILED = "Failed to update client status";

/** Each client gets a fresh workspace: nothing of the last one lingers. */
export default function ClientWorkspacePage() {
  const { id = "" } = useParams();
  if (!id) {
    return (
      <PageBody>
        <p className="client-workspace__missing">No client selected.</p>
      </PageBody>
    );
  }
  return <ClientWorkspace key={id} id={id} />;
}

type ContactForm = { contact?: Contact } | undefined;
/** The authorisation request form: for a project, or revising a request. */
type RequestForm = { projectId?: string; revised?: AuthorisationRequest } | undefined;

function ClientWorkspace({ id }: { id: string }) {
  const navigate = useNavigate();
  const { dashboard, loading, notFound, error, dismissError, reload } = useClientWorkspace(id);
  const [contactForm, setContactForm] = useState<ContactForm>();
  const [requestForm, setRequestForm] = useState<RequestForm>();
  // Counts contact saves, so the contacts list reloads after an edit too.
  const [contactSaves, setContactSaves] = useState(0);
  const [editing, setEditing] = useState(false);
  const [confirmStatus, setConfirmStatus] = useState(false);
  const [statusBusy, setStatusBusy] = useState(false);
  const [statusError, setStatusError] = useState<string | undefined>();

  const own = dashboard?.client.id === id ? dashboard : undefined;
  useDocumentTitle(own ? `${own.client.name} · Client` : "Client");

  const loadBanner = error && <Banner variant="danger" onDismiss={dismissError}>{error}</Banner>;
  if (!own) {
    return (
      <PageBody>
        {loadBanner}
        {loading ? <Skeleton rows={8} /> : notFound || !error ? <p className="client-workspace__missing">Client not found.</p> : null}
      </PageBody>
    );
  }

  const { client, capabilities } = own;
  const manage = capabilities.canManageClient;

  const changeStatus = async () => {
    setConfirmStatus(false);
    setStatusBusy(true);
    setStatusError(undefined);
    try {
      await updateClient(client.id, { is_active: !client.isActive });
      invalidateClientSummary();
    } catch (failure) {
      setStatusError(failureText(failure, STATUS_FAILED));
    } finally {
      setStatusBusy(false);
    }
    await reload();
  };

  return (
    <PageBody>
      <div className="client-workspace">
        <WorkspaceHeader
          dashboard={own}
          statusBusy={statusBusy}
          onBack={() => navigate("/clients")}
          onAddContact={() => setContactForm({})}
          onEdit={() => setEditing(true)}
          onChangeStatus={() => setConfirmStatus(true)}
          onRequestAuthorisation={() => setRequestForm({})}
        />
        {loadBanner}
        {statusError && (
          <Banner variant="danger" onDismiss={() => setStatusError(undefined)}>
            {statusError}
          </Banner>
        )}
        <SectionNavigation dashboard={own} />
        <AttentionList items={own.attentionItems} />
        <OverviewSection dashboard={own} />
        <ProjectsSection dashboard={own} onRequestAuthorisation={(projectId) => setRequestForm({ projectId })} />
        {capabilities.canViewFinancials && <CommercialScopesSection dashboard={own} />}
        {capabilities.canViewFinancials && <InvoiceableSourcesSection dashboard={own} onChanged={reload} />}
        {capabilities.canViewFinancials && <FinancialsSection dashboard={own} />}
        {showsAuthorisations(own) && (
          <AuthorisationRequestsSection
            dashboard={own}
            onNew={() => setRequestForm({})}
            onRevise={(revised) => setRequestForm({ revised })}
            onChanged={reload}
          />
        )}
        <CommercialActivityList events={own.commercialActivity} />
        <ContactsSection
          refreshKey={`${own.contacts.length}:${contactSaves}`}
          dashboard={own}
          readOnly={!manage}
          onNew={() => setContactForm({})}
          onEdit={(contact) => setContactForm({ contact })}
          onChanged={reload}
        />
      </div>
      {contactForm && (
        <ContactFormDialog
          clientId={client.id}
          contact={contactForm.contact}
          projects={own.projects}
          administerAccess={capabilities.canAdministerCustomerAccess}
          onSaved={() => {
            setContactSaves((n) => n + 1);
            return reload();
          }}
          onClose={() => setContactForm(undefined)}
        />
      )}
      {requestForm && (
        <AuthorisationRequestDialog
          dashboard={own}
          projectId={requestForm.projectId}
          revised={requestForm.revised}
          onSaved={reload}
          onClose={() => setRequestForm(undefined)}
        />
      )}
      {editing && (
        <EditClientDialog
          client={client}
          onSaved={() => {
            invalidateClientSummary();
            return reload();
          }}
          onClose={() => setEditing(false)}
        />
      )}
      {confirmStatus && (
        <ConfirmDialog
          title={client.isActive ? `Archive “${client.name}”?` : `Reactivate “${client.name}”?`}
          body={
            client.isActive
              ? "The client will leave active views, while its projects and history remain available."
              : "The client will return to active views."
          }
          confirmLabel={client.isActive ? "Archive client" : "Reactivate client"}
          destructive={client.isActive}
          onConfirm={() => void changeStatus()}
          onCancel={() => setConfirmStatus(false)}
        />
      )}
    </PageBody>
  );
}
