import { useEffect, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { BrandMark } from "../../../components/BrandMark";
import type { OrgSettings } from "../../../lib/api/orgs";
import { importSummary } from "../../../lib/admin/onboardingDefaults";
import type { TemplateImportResult } from "../../../lib/admin/onboardingApi";
import { loadOrgSettings, resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { OnboardingWizard } from "./OnboardingWizard";
import "./onboarding.css";

type Load = { state: "loading" } | { state: "failed"; message: string } | { state: "loaded"; settings: OrgSettings };

function Finale({ eyebrow, title, children, actions }: { eyebrow: string; title: string; children: ReactNode; actions: ReactNode }) {
  return (
    <main className="onboarding onboarding--centred">
      <section className="onboarding__finale" aria-labelledby="onboarding-finale-title">
        <BrandMark />
        <p className="onboarding__eyebrow">{eyebrow}</p>
        <h1 id="onboarding-finale-title" className="onboarding__title">
          {title}
        </h1>
        {children}
        <div className="onboarding__actions">{actions}</div>
      </section>
    </main>
  );
}

/** The full-screen setup guide for a new organisation. */
export default function OnboardingPage() {
  const navigate = useNavigate();
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [imported, setImported] = useState<{ result: TemplateImportResult; name: string } | undefined>();

  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    loadOrgSettings().then(
      (settings) => live && setLoad({ state: "loaded", settings }),
      (error: unknown) =>
        live && setLoad({ state: "failed", message: error instanceof Error && error.message ? error.message : "Could not load your workspace" }),
    );
    return () => {
      live = false;
    };
  }, [attempt]);

  if (load.state === "loading") {
    return (
      <main className="onboarding onboarding--centred">
        <div className="onboarding__loading" role="status">
          <BrandMark />
          <span className="onboarding__spinner" aria-hidden="true" />
          <p>Preparing your workspace…</p>
        </div>
      </main>
    );
  }

  if (load.state === "failed") {
    return (
      <Finale
        eyebrow="Setup"
        title="Something went wrong"
        actions={
          <>
            <button
              type="button"
              className="button button--primary"
              onClick={() => {
                resetOrgSettingsCache();
                setLoad({ state: "loading" });
                setAttempt((n) => n + 1);
              }}
            >
              Try again
            </button>
            <button type="button" className="button button--secondary" onClick={() => navigate("/day")}>
              Go to the app
            </button>
          </>
        }
      >
        <p role="alert">{load.message}</p>
      </Finale>
    );
  }

  if (imported) {
    const { result, name } = imported;
    return (
      <Finale
        eyebrow="Import complete"
        title="You're ready to get to work"
        actions={
          <>
            <button type="button" className="button button--primary" onClick={() => navigate("/day")}>
              Start tracking time
            </button>
            <button type="button" className="button button--secondary" onClick={() => navigate("/projects")}>
              Review projects
            </button>
          </>
        }
      >
        <p role="status">{importSummary(result, name)}</p>
        <dl className="onboarding__counts">
          <div>
            <dt>projects added</dt>
            <dd>{result.projectsImported}</dd>
          </div>
          <div>
            <dt>users added</dt>
            <dd>{result.usersImported}</dd>
          </div>
        </dl>
      </Finale>
    );
  }

  if (load.settings.onboardingCompletedAt) {
    return (
      <Finale
        eyebrow="Setup complete"
        title="Your workspace is ready"
        actions={
          <>
            <button type="button" className="button button--primary" onClick={() => navigate("/day")}>
              Go to your day
            </button>
            <button type="button" className="button button--secondary" onClick={() => navigate("/projects")}>
              View projects
            </button>
          </>
        }
      >
        <p>
          {load.settings.name} has already been set up. You can keep building it from Projects, People, Activities, or Migration.
        </p>
      </Finale>
    );
  }

  return <OnboardingWizard settings={load.settings} onImported={(result, name) => setImported({ result, name })} />;
}
