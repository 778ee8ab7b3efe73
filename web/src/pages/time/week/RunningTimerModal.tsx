import { Modal } from "../../../components/Modal";
import { RunningTimerEditControl } from "../../../components/time/RunningTimerEditControl";
import { TimerHero } from "../../../components/time/TimerHero";
import type { TimeEntry } from "../../../lib/time/model";

interface Props {
  entry: TimeEntry;
  projectName?: string;
  phaseName?: string;
  activityLabel?: string;
  stopping: boolean;
  onStop: () => void;
  onSaved: () => void;
  onClose: () => void;
}

export function RunningTimerModal({ entry, projectName, phaseName, activityLabel, stopping, onStop, onSaved, onClose }: Props) {
  return (
    <Modal title="Running timer" onClose={() => !stopping && onClose()}>
      <TimerHero entry={entry} projectName={projectName} phaseName={phaseName} activityName={activityLabel} onStop={onStop} stopping={stopping} />
      <RunningTimerEditControl entry={entry} onSaved={onSaved} />
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={onClose} disabled={stopping}>
          Close
        </button>
      </div>
    </Modal>
  );
}
