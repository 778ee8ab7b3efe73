// "My work": prefill an entry form from a row of the person's assigned-work
// report. Shown only once the report is configured.
import { useId } from "react";
import type { MyWorkReport } from "../../lib/time/model";
import {
  MY_WORK_HINT,
  MY_WORK_PLACEHOLDER,
  chosenMyWork,
  myWorkFill,
  myWorkLabel,
  myWorkOptionText,
  offeredMyWork,
  type MyWorkFill,
} from "../../lib/time/myWork";

interface Props {
  report: MyWorkReport;
  offeredProjectIds: ReadonlySet<string>;
  /** Key of the chosen row, or "" for none. */
  value: string;
  /** A row's key and what it fills, or "" and nothing when the placeholder is chosen again. */
  onChoose: (key: string, fill: MyWorkFill | undefined) => void;
}

export function MyWorkPicker({ report, offeredProjectIds, value, onChoose }: Props) {
  const id = useId();
  if (!report.configured) return null;
  const rows = offeredMyWork(report.items, offeredProjectIds);
  const choose = (key: string) => {
    if (key === "") return onChoose("", undefined);
    const row = chosenMyWork(rows, key);
    if (row) onChoose(row.key, myWorkFill(row, offeredProjectIds));
  };
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {myWorkLabel(report.reportName)}
      </label>
      <select id={id} className="field__control" value={value} aria-describedby={`${id}-hint`} onChange={(e) => choose(e.target.value)}>
        <option value="">{MY_WORK_PLACEHOLDER}</option>
        {rows.map((item) => (
          <option key={item.key} value={item.key} disabled={!!item.unavailableReason}>
            {myWorkOptionText(item)}
          </option>
        ))}
      </select>
      <p className="field__hint" id={`${id}-hint`}>
        {MY_WORK_HINT}
      </p>
    </div>
  );
}
