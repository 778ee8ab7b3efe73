import { phaseDisplayName, type PhaseDraft } from "../../../lib/projects/wizardDrafts";
import type { ReviewRow } from "../../../lib/projects/wizardReview";

function Summary({ rows }: { rows: readonly ReviewRow[] }) {
  return (
    <dl className="review-summary">
      {rows.map((row) => (
        <div key={row.label} className="review-summary__row">
          <dt>{row.label}</dt>
          <dd>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}

interface Props {
  projectRows: readonly ReviewRow[];
  phases: readonly { draft: PhaseDraft; rows: readonly ReviewRow[] }[];
}

export function ReviewStep({ projectRows, phases }: Props) {
  return (
    <div className="wizard-step">
      <h3 className="wizard-step__title">Review project</h3>
      <p className="wizard-step__note">Confirm all commercial settings before creating the project and phases together.</p>
      <Summary rows={projectRows} />
      {phases.map(({ draft, rows }, index) => (
        <section key={draft.localId} className="review-phase" aria-label={`Phase ${index + 1}: ${phaseDisplayName(draft, index + 1)}`}>
          <h4 className="review-phase__title">
            Phase {index + 1}: {phaseDisplayName(draft, index + 1)}
          </h4>
          <Summary rows={rows} />
        </section>
      ))}
    </div>
  );
}
