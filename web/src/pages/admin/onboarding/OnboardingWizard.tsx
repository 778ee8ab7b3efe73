import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { Banner } from "../../../components/Banner";
import { BrandMark } from "../../../components/BrandMark";
import type { OrgSettings } from "../../../lib/api/orgs";
import { failureText } from "../../../lib/admin/failureText";
import { skipOnboarding, type TemplateImportResult } from "../../../lib/admin/onboardingApi";
import { DataStep } from "./DataStep";
import { DefaultsStep } from "./DefaultsStep";
import { WorkspaceStep } from "./WorkspaceStep";

export const STEPS = [
  { id: "workspace", title: "Your workspace", short: "Workspace" },
  { id: "preferences", title: "Set your defaults", short: "Defaults" },
  { id: "data", title: "Bring in your data", short: "Data" },
] as const;

interface Props {
  settings: OrgSettings;
  onImported: (result: TemplateImportResult, orgName: string) => void;
}

export function OnboardingWizard({ settings: initial, onImported }: Props) {
  const navigate = useNavigate();
  const [settings, setSettings] = useState(initial);
  const [step, setStep] = useState(0);
  const [skipping, setSkipping] = useState(false);
  const [stepBusy, setStepBusy] = useState(false);
  const [skipError, setSkipError] = useState<string | undefined>();
  const heading = useRef<HTMLHeadingElement>(null);
  const firstRender = useRef(true);

  useEffect(() => {
    // Focus follows the step so that a keyboard or screen-reader user starts
    // at the new step's heading, not at the button that was pressed.
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    heading.current?.focus();
  }, [step]);

  const skip = async () => {
    setSkipping(true);
    setSkipError(undefined);
    try {
      await skipOnboarding();
      navigate("/day", { replace: true });
    } catch (error) {
      setSkipError(failureText(error, "Could not skip setup"));
      setSkipping(false);
    }
  };

  const headingProps = { ref: heading, tabIndex: -1, className: "onboarding__step-title" } as const;

  return (
    <div className="onboarding">
      <header className="onboarding__bar">
        <BrandMark />
        <button type="button" className="button button--ghost" disabled={skipping || stepBusy} onClick={() => void skip()}>
          {skipping ? "Skipping…" : "Skip setup for now"}
        </button>
      </header>
      <div className="onboarding__layout">
        <aside className="onboarding__rail" aria-label="Setup progress">
          <p className="onboarding__eyebrow">Quick setup</p>
          <p className="onboarding__rail-title">
            A strong start,
            <br />
            in a few minutes.
          </p>
          <p className="onboarding__rail-text">Set the defaults once, then choose the quickest way to bring your team and projects in.</p>
          <ol className="onboarding__steps">
            {STEPS.map((s, index) => (
              <li
                key={s.id}
                className={`onboarding__rail-step${index < step ? " onboarding__rail-step--done" : ""}${index === step ? " onboarding__rail-step--current" : ""}`}
                aria-current={index === step ? "step" : undefined}
              >
                <span className="onboarding__rail-marker" aria-hidden="true">
                  {index < step ? "✓" : index + 1}
                </span>
                <span>
                  {s.title}
                  {index < step && <span className="visually-hidden"> (done)</span>}
                </span>
              </li>
            ))}
          </ol>
          <p className="onboarding__rail-text">Everything here can be adjusted later.</p>
        </aside>
        <main className="onboarding__main">
          <div className="onboarding__narrow-progress">
            <p>
              Step {step + 1} of {STEPS.length}
            </p>
            <progress max={STEPS.length} value={step + 1} aria-label={`Step ${step + 1} of ${STEPS.length}`} />
          </div>
          {skipError && (
            <Banner variant="danger">
              <strong>Could not skip setup</strong> {skipError !== "Could not skip setup" && skipError}
            </Banner>
          )}
          {step === 0 && (
            <WorkspaceStep
              headingProps={headingProps}
              settings={settings}
              onSaved={(next) => {
                setSettings(next);
                setStep(1);
              }}
            />
          )}
          {step === 1 && (
            <DefaultsStep
              headingProps={headingProps}
              settings={settings}
              onBack={() => setStep(0)}
              onSaved={(next) => {
                setSettings(next);
                setStep(2);
              }}
            />
          )}
          {step === 2 && <DataStep headingProps={headingProps} onBack={() => setStep(1)} onBusyChange={setStepBusy} onImported={(result) => onImported(result, settings.name)} />}
        </main>
      </div>
    </div>
  );
}
