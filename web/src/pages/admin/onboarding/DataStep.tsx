import { useId, useState, type ChangeEvent } from "react";
import { useNavigate } from "react-router";
import { completeOnboarding, importTemplates, type TemplateImportResult } from "../../../lib/admin/onboardingApi";
import {
  checkProjectTemplate,
  checkUserTemplate,
  PROJECT_TEMPLATE,
  templateText,
  USER_TEMPLATE,
  type ProjectTemplateRow,
  type TemplateCheck,
  type UserTemplateRow,
} from "../../../lib/admin/templateRows";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { failureText } from "../../../lib/admin/failureText";
import { StepFrame, type StepHeadingProps } from "./StepFrame";

type Method = "harvest" | "templates" | "manual";

interface Upload<Row> {
  fileName: string;
  check: TemplateCheck<Row>;
}

function download(template: { fileName: string; header: string }) {
  const url = URL.createObjectURL(new Blob([templateText(template)], { type: "text/csv;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = template.fileName;
  document.body.append(link);
  link.click();
  link.remove();
  // Revoked after the click has been handled, not before the download starts.
  window.setTimeout(() => URL.revokeObjectURL(url), 0);
}

function UploadBox<Row>({
  label,
  hint,
  kind,
  upload,
  onFile,
}: {
  label: string;
  hint: string;
  kind: string;
  upload: Upload<Row> | undefined;
  onFile: (file: File) => void;
}) {
  const id = useId();
  return (
    <div className="onboarding__upload">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        type="file"
        accept=".csv,text/csv"
        aria-describedby={`${id}-hint`}
        onChange={(event: ChangeEvent<HTMLInputElement>) => {
          const file = event.target.files?.[0];
          if (file) onFile(file);
        }}
      />
      <p id={`${id}-hint`} className="field__hint">
        {upload ? (
          <>
            <span className="onboarding__file-name">{upload.fileName}</span> · {upload.check.rows.length} valid {kind} rows
          </>
        ) : (
          hint
        )}
      </p>
    </div>
  );
}

interface Props {
  headingProps: StepHeadingProps;
  onBack: () => void;
  onImported: (result: TemplateImportResult) => void;
  onBusyChange: (busy: boolean) => void;
}

export function DataStep({ headingProps, onBack, onImported, onBusyChange }: Props) {
  const navigate = useNavigate();
  const features = useOrgFeatures();
  const clientsOn = features.enabled("clients");
  const groupName = useId();
  const [method, setMethod] = useState<Method>("manual");
  const [projects, setProjects] = useState<Upload<ProjectTemplateRow> | undefined>();
  const [users, setUsers] = useState<Upload<UserTemplateRow> | undefined>();
  const [busy, setBusyState] = useState(false);
  // The wizard holds "Skip setup for now" while an import or finish runs:
  // leaving mid-import would drop its result and race the finish.
  const setBusy = (value: boolean) => {
    setBusyState(value);
    onBusyChange(value);
  };
  const [error, setError] = useState<{ title: string; detail?: string } | undefined>();

  // Without client management there are no projects to import.
  const projectCheck = clientsOn ? projects?.check : undefined;
  const templateErrors = [...(projectCheck?.errors ?? []), ...(users?.check.errors ?? [])];
  const rowCount = (projectCheck?.rows.length ?? 0) + (users?.check.rows.length ?? 0);

  const methods: { id: Method; title: string; text: string; tag: string }[] = [
    ...(features.enabled("time_import")
      ? [
          {
            id: "harvest" as const,
            title: "Import from Harvest",
            text: "Bring across clients, projects, people, activities, time entries, and more.",
            tag: "Best if you're switching",
          },
        ]
      : []),
    {
      id: "templates",
      title: "Use our CSV templates",
      text: clientsOn
        ? "Download simple spreadsheets, add your projects and people, then upload them here."
        : "Download a simple people spreadsheet, then upload it here.",
      tag: "Good for spreadsheet setup",
    },
    {
      id: "manual",
      title: "Set up manually",
      text: "Start with a blank workspace and add projects, activities, and people as you go.",
      tag: "Best for a clean start",
    },
  ];

  const readFile = async <Row,>(file: File, check: (text: string) => TemplateCheck<Row>, keep: (upload: Upload<Row>) => void) => {
    keep({ fileName: file.name, check: check(await file.text()) });
  };

  const finish = async () => {
    setError(undefined);
    if (method === "templates") {
      if (rowCount === 0) {
        setError({ title: "Upload at least one completed project or user template." });
        return;
      }
      if (templateErrors.length) {
        setError({ title: "Fix the template errors before importing." });
        return;
      }
    }
    setBusy(true);
    try {
      if (method === "templates") {
        onImported(await importTemplates(projectCheck?.rows ?? [], users?.check.rows ?? []));
        return;
      }
      await completeOnboarding(method);
      navigate(method === "harvest" ? "/settings/migration" : "/projects", { replace: true });
    } catch (failure) {
      setError({ title: "Could not finish setup", detail: failureText(failure, "Could not finish setup") });
      setBusy(false);
    }
  };

  const finishLabel = method === "harvest" ? "Connect Harvest" : method === "templates" ? "Import and finish" : "Finish and add a project";
  const busyLabel = method === "templates" ? "Importing…" : "Finishing…";

  return (
    <StepFrame
      headingProps={headingProps}
      eyebrow="One last choice"
      title="How would you like to get started?"
      intro="Choose the route that matches where your team works today."
      error={error}
    >
      <fieldset className="onboarding__methods">
        <legend className="visually-hidden">How would you like to get started?</legend>
        {methods.map((m) => (
          <label key={m.id} className={`onboarding__method${method === m.id ? " onboarding__method--on" : ""}`}>
            <input
              type="radio"
              name={groupName}
              value={m.id}
              checked={method === m.id}
              aria-labelledby={`${groupName}-${m.id}-title`}
              aria-describedby={`${groupName}-${m.id}-text`}
              onChange={() => {
                setMethod(m.id);
                setError(undefined);
              }}
            />
            <span id={`${groupName}-${m.id}-title`} className="onboarding__choice-title">
              {m.title}
            </span>
            <span id={`${groupName}-${m.id}-text`} className="onboarding__choice-text">
              {m.text}
            </span>
            <span className="onboarding__tag">{m.tag}</span>
          </label>
        ))}
      </fieldset>

      {method === "harvest" && (
        <div className="onboarding__details">
          <span className="onboarding__badge">5–20 min</span>
          <p>You'll connect securely on the next screen.</p>
          <p>Your Harvest token is only used to run the import and is never shown back to you.</p>
        </div>
      )}
      {method === "manual" && (
        <div className="onboarding__details">
          <span className="onboarding__badge">Blank slate</span>
          <p>We'll take you to Projects first.</p>
          <p>{clientsOn ? "Add a client and project, then use People and Activities when you're ready." : "Add a project, then use People and Activities when you're ready."}</p>
        </div>
      )}
      {method === "templates" && (
        <div className="onboarding__details">
          <p className="onboarding__details-title">1. Download and fill in the templates</p>
          <p>Keep the header row unchanged. Optional columns may be left blank.</p>
          <div className="onboarding__actions onboarding__actions--start">
            {clientsOn && (
              <button type="button" className="button button--secondary" onClick={() => download(PROJECT_TEMPLATE)}>
                Projects template
              </button>
            )}
            <button type="button" className="button button--secondary" onClick={() => download(USER_TEMPLATE)}>
              Users template
            </button>
          </div>
          <div className="onboarding__uploads">
            {clientsOn && (
              <UploadBox
                label="Upload projects CSV"
                hint="client_name and project_name are required"
                kind="project"
                upload={projects}
                onFile={(file) => void readFile(file, checkProjectTemplate, setProjects)}
              />
            )}
            <UploadBox
              label="Upload users CSV"
              hint="name and email are required"
              kind="user"
              upload={users}
              onFile={(file) => void readFile(file, checkUserTemplate, setUsers)}
            />
          </div>
          {templateErrors.length > 0 && (
            <div className="onboarding__template-errors" role="alert">
              <p className="onboarding__details-title">Check your templates</p>
              <ul>
                {templateErrors.slice(0, 6).map((message, index) => (
                  <li key={index}>{message}</li>
                ))}
              </ul>
            </div>
          )}
        </div>
      )}

      <div className="onboarding__actions">
        <button type="button" className="button button--secondary" disabled={busy} onClick={onBack}>
          Back
        </button>
        <button
          type="button"
          className="button button--primary"
          disabled={busy || (method === "templates" && templateErrors.length > 0)}
          onClick={() => void finish()}
        >
          {busy ? busyLabel : finishLabel}
        </button>
      </div>
    </StepFrame>
  );
}
