import { useCallback, useEffect, useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { EmptyState } from "../../../components/EmptyState";
import { PageBody, PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { failureText } from "../../../lib/admin/failureText";
import { listMembers, updateMember, type Member } from "../../../lib/admin/membersApi";
import {
  ROLE_FILTERS,
  ROLE_FILTER_LABELS,
  STATUS_FILTERS,
  STATUS_FILTER_LABELS,
  filterMembers,
  peopleViewer,
  resultCountText,
  statusQuery,
  type RoleFilter,
  type StatusFilter,
} from "../../../lib/admin/people";
import { formatMoney } from "../../../lib/format/money";
import { oneOf, usePersistedFilter } from "../../../lib/hooks/usePersistedFilter";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useOrgSettings } from "../../../lib/org/useOrgSettings";
import { useSession } from "../../../lib/session/useSession";
import { AddMemberModal } from "./AddMemberModal";
import { MemberModal } from "./MemberModal";
import { ROLE_LABELS } from "./roleLabels";
import "../../../components/admin/admin.css";

function money(minor: number | null | undefined, currency: string | undefined): string {
  return minor === null || minor === undefined || !currency ? "—" : formatMoney(minor, currency);
}

export default function PeoplePage() {
  const session = useSession();
  const viewer = peopleViewer(session?.org.role);
  const { settings } = useOrgSettings();
  const currency = settings?.defaultCurrency || undefined;
  const { enabled } = useOrgFeatures();
  const [status, setStatus] = usePersistedFilter<StatusFilter>("members.status", "all", oneOf(STATUS_FILTERS));
  const [query, setQuery] = useState("");
  const [role, setRole] = useState<RoleFilter>("all");
  const [members, setMembers] = useState<Member[] | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<Member | undefined>();
  const [reactivating, setReactivating] = useState<string | undefined>();
  const ids = { search: useId(), status: useId(), role: useId() };

  const reload = useCallback(() => setGeneration((g) => g + 1), []);

  useEffect(() => {
    let live = true;
    listMembers(statusQuery(status)).then(
      (list) => {
        if (!live) return;
        setMembers(list);
        setError(undefined);
      },
      (failure: unknown) => live && setError(failureText(failure, "Failed to load people")),
    );
    return () => {
      live = false;
    };
  }, [status, generation]);

  const reactivate = async (member: Member) => {
    setReactivating(member.id);
    setActionError(undefined);
    try {
      await updateMember(member.id, { status: "active" });
      reload();
    } catch (failure) {
      setActionError(failureText(failure, "Failed to update person"));
    } finally {
      setReactivating(undefined);
    }
  };

  const shown = members ? filterMembers(members, query, role) : undefined;

  return (
    <>
      <PageHeader
        title="People"
        subtitle="Manage people, workspace access, rates, and daily targets."
        actions={
          viewer.canAddPeople && (
            <button type="button" className="button button--primary" onClick={() => setAdding(true)}>
              + Add person
            </button>
          )
        }
      />
      <PageBody>
        <div className="admin-form">
          <div className="filter-toolbar" role="group" aria-label="Filters">
            <div className="field">
              <label className="field__label" htmlFor={ids.search}>
                Search
              </label>
              <input id={ids.search} type="search" className="field__control" placeholder="Name or email…" value={query} onChange={(e) => setQuery(e.target.value)} />
            </div>
            <div className="field">
              <label className="field__label" htmlFor={ids.status}>
                Status
              </label>
              <select id={ids.status} className="field__control" value={status} onChange={(e) => setStatus(e.target.value as StatusFilter)}>
                {STATUS_FILTERS.map((s) => (
                  <option key={s} value={s}>
                    {STATUS_FILTER_LABELS[s]}
                  </option>
                ))}
              </select>
            </div>
            <div className="field">
              <label className="field__label" htmlFor={ids.role}>
                Role
              </label>
              <select id={ids.role} className="field__control" value={role} onChange={(e) => setRole(e.target.value as RoleFilter)}>
                {ROLE_FILTERS.map((r) => (
                  <option key={r} value={r}>
                    {ROLE_FILTER_LABELS[r]}
                  </option>
                ))}
              </select>
            </div>
          </div>
          {error && <Banner variant="danger">{error}</Banner>}
          {actionError && (
            <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
              {actionError}
            </Banner>
          )}
          {!shown && !error && <Skeleton rows={4} />}
          {shown && (
            <p className="admin-card__text" role="status">
              {resultCountText(shown.length)}
            </p>
          )}
          {shown && shown.length === 0 && <EmptyState title="No people found" description="Try changing your search or filters." />}
          {shown && shown.length > 0 && (
            <div className="admin-table__scroller">
              <table className="admin-table">
                <thead>
                  <tr>
                    <th scope="col">Name</th>
                    <th scope="col">Email</th>
                    <th scope="col">Role</th>
                    <th scope="col">Status</th>
                    {viewer.seesRates && (
                      <>
                        <th scope="col">Bill rate</th>
                        <th scope="col">Cost rate</th>
                        <th scope="col">Actions</th>
                      </>
                    )}
                  </tr>
                </thead>
                <tbody>
                  {shown.map((member) => (
                    <tr key={member.id}>
                      <th scope="row">{member.name}</th>
                      <td>{member.email ?? "—"}</td>
                      <td>
                        <span className={`badge badge-${member.role}`}>{ROLE_LABELS[member.role]}</span>
                      </td>
                      <td>
                        <span className={`badge badge-${member.status}`}>{member.status === "active" ? "Active" : "Inactive"}</span>
                      </td>
                      {viewer.seesRates && (
                        <>
                          <td>{money(member.defaultBillableRateMinor, currency)}</td>
                          <td>{money(member.costRateMinor, currency)}</td>
                          <td>
                            <div className="admin-card__actions">
                              <button type="button" className="button button--ghost" aria-label={`Edit ${member.name}`} onClick={() => setEditing(member)}>
                                Edit
                              </button>
                              {viewer.canChangeAccess && member.status === "inactive" && (
                                <button
                                  type="button"
                                  className="button button--secondary"
                                  aria-label={`Reactivate ${member.name}`}
                                  disabled={reactivating !== undefined}
                                  onClick={() => void reactivate(member)}
                                >
                                  {reactivating === member.id ? "Reactivating…" : "Reactivate"}
                                </button>
                              )}
                            </div>
                          </td>
                        </>
                      )}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </div>
      </PageBody>
      {adding && <AddMemberModal currency={currency} onClose={() => setAdding(false)} onAdded={reload} />}
      {editing && (
        <MemberModal
          member={editing}
          viewer={viewer}
          currency={currency}
          hoursTargets={enabled("hours_targets")}
          onClose={() => setEditing(undefined)}
          onSaved={reload}
        />
      )}
    </>
  );
}
