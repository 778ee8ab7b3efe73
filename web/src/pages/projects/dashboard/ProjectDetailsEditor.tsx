import { useId, useMemo, useState, type ReactNode } from "react";
import { Banner } from "../../../components/Banner";
import { useOrgSettings } from "../../../lib/org/useOrgSettings";
import { normalizeCurrencies } from "../../../lib/format/currencies";
import { updateProject } from "../../../lib/projects/dashboardApi";
import { failureText } from "../../../lib/projects/failureText";
import { detailsBody, detailsFormOf, ratesBody, type CurrencySetup, type DetailsForm } from "../../../lib/projects/projectDetailsForm";
import { BILL_BY_LABELS, TYPE_LABELS } from "../../../lib/projects/labels";
import { BILL_BY, PROJECT_TYPES } from "../../../lib/projects/project";
import type { DashboardView } from "./dashboardContext";


const DETAILS_LOCKED = "Only organisation administrators and managers can edit project details.";
const RATES_LOCKED = "Only organisation administrators, managers, and this project’s project manager can edit rates.";

function Field({ label, hint, children }: { label: string; hint?: string; children: (id: string, hintId: string | undefined) => ReactNode }) {
  const id = useId();
  const hintId = hint ? `${id}-hint` : undefined;
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      {children(id, hintId)}
      {hint && (
        <span className="field__hint" id={hintId}>
          {hint}
        </span>
      )}
    </div>
  );
}

/** The project's details: editable by admins and managers, its rates also by its project managers. */
export function ProjectDetailsEditor({ view }: { view: DashboardView }) {
  const setup = useCurrencySetup();
  // A project changed by a save (or a currency setup that arrived late)
  // restarts the form; a reload that changed nothing keeps what is typed.
  const setupKey = setup.managed ? `${setup.active.join(",")}|${setup.defaultCurrency}` : "unmanaged";
  return <DetailsEditorForm key={`${JSON.stringify(view.project)}|${setupKey}`} view={view} setup={setup} />;
}

function useCurrencySetup(): CurrencySetup {
  const { settings } = useOrgSettings();
  return useMemo<CurrencySetup>(() => {
    const active = normalizeCurrencies(settings?.activeCurrencies ?? []);
    return { managed: Boolean(settings?.currencyManagementEnabled) && active.length > 0, active, defaultCurrency: settings?.defaultCurrency ?? "" };
  }, [settings]);
}

function DetailsEditorForm({ view, setup }: { view: DashboardView; setup: CurrencySetup }) {
  const { project } = view;
  const [form, setForm] = useState<DetailsForm>(() => detailsFormOf(project, setup));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const [saved, setSaved] = useState(false);


  const canEditDetails = view.isManager;
  const canEditRates = view.isManager || project.viewerIsPm;
  const set = <K extends keyof DetailsForm>(key: K, value: DetailsForm[K]) => {
    setSaved(false);
    setForm((current) => ({ ...current, [key]: value }));
  };
  const detailsTitle = canEditDetails ? undefined : DETAILS_LOCKED;
  const ratesTitle = canEditRates ? undefined : RATES_LOCKED;

  const save = async () => {
    const built = canEditDetails ? detailsBody(form, project, setup) : ratesBody(form);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await updateProject(project.id, built.body);
      setSaved(true);
      await view.reload();
    } catch (failure) {
      setError(failureText(failure, "Failed to save project"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="dashboard-card" aria-labelledby="project-details-title">
      <h2 className="dashboard-card__title" id="project-details-title">
        Project details
      </h2>
      {error && <Banner variant="danger">{error}</Banner>}
      {saved && <Banner variant="success">Project saved.</Banner>}
      <form
        className="dashboard-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <Field label="Project name">
          {(id) => <input id={id} className="field__control" value={form.name} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("name", e.target.value)} />}
        </Field>
        <Field label="Code">
          {(id) => <input id={id} className="field__control" placeholder="Optional" value={form.code} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("code", e.target.value)} />}
        </Field>
        <Field label="Default pricing" hint="Used by the project root and by phases without an override.">
          {(id, hintId) => (
            <select id={id} className="field__control" aria-describedby={hintId} value={form.type} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("type", e.target.value as DetailsForm["type"])}>
              {PROJECT_TYPES.map((type) => (
                <option key={type} value={type}>
                  {TYPE_LABELS[type]}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Default rate source">
          {(id) => (
            <select id={id} className="field__control" value={form.billBy} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("billBy", e.target.value as DetailsForm["billBy"])}>
              {BILL_BY.map((billBy) => (
                <option key={billBy} value={billBy}>
                  {BILL_BY_LABELS[billBy]}
                </option>
              ))}
            </select>
          )}
        </Field>
        {form.type === "tm" && form.billBy === "project" && (
          <Field label="Project hourly rate" hint="Used when time is billed at one project-wide rate.">
            {(id, hintId) => (
              <input id={id} className="field__control" inputMode="decimal" aria-describedby={hintId} value={form.hourlyRate} disabled={!canEditRates} title={ratesTitle} onChange={(e) => set("hourlyRate", e.target.value)} />
            )}
          </Field>
        )}
        {form.type === "fixed" && (
          <Field label="Project fixed fee" hint="The recorded total fee for this fixed-fee project.">
            {(id, hintId) => (
              <input id={id} className="field__control" inputMode="decimal" aria-describedby={hintId} value={form.fee} disabled={!canEditRates} title={ratesTitle} onChange={(e) => set("fee", e.target.value)} />
            )}
          </Field>
        )}
        <Field label="Start date">
          {(id) => <input id={id} type="date" className="field__control" value={form.startsOn} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("startsOn", e.target.value)} />}
        </Field>
        <Field label="End date">
          {(id) => <input id={id} type="date" className="field__control" value={form.endsOn} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("endsOn", e.target.value)} />}
        </Field>
        {setup.managed && (
          <Field label="Currency">
            {(id) => (
              <select id={id} className="field__control" value={form.currency} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("currency", e.target.value)}>
                {setup.active.map((code) => (
                  <option key={code} value={code}>
                    {code}
                  </option>
                ))}
              </select>
            )}
          </Field>
        )}
        <Field label="Notes">
          {(id) => <textarea id={id} className="field__control" rows={3} value={form.notes} disabled={!canEditDetails} title={detailsTitle} onChange={(e) => set("notes", e.target.value)} />}
        </Field>
        {canEditRates && (
          <div className="dashboard-form__actions">
            <button type="submit" className="button button--primary" disabled={saving}>
              {saving ? "Saving…" : canEditDetails ? "Save details" : "Save rates"}
            </button>
          </div>
        )}
      </form>
    </section>
  );
}
