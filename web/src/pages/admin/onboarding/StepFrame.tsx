import type { ReactNode, Ref } from "react";
import { Banner } from "../../../components/Banner";

export interface StepHeadingProps {
  ref: Ref<HTMLHeadingElement>;
  tabIndex: -1;
  className: string;
}

interface Props {
  headingProps: StepHeadingProps;
  eyebrow: string;
  title: string;
  intro: string;
  error?: { title: string; detail?: string };
  children: ReactNode;
}

/** One step of the setup guide: its heading (focused when the step opens), body and error banner. */
export function StepFrame({ headingProps, eyebrow, title, intro, error, children }: Props) {
  return (
    <section className="onboarding__step" aria-labelledby="onboarding-step-title">
      <p className="onboarding__eyebrow">{eyebrow}</p>
      <h1 id="onboarding-step-title" {...headingProps}>
        {title}
      </h1>
      <p className="onboarding__intro">{intro}</p>
      {children}
      {error && (
        <Banner variant="danger">
          <strong>{error.title}</strong>
          {error.detail && error.detail !== error.title && <> {error.detail}</>}
        </Banner>
      )}
    </section>
  );
}
