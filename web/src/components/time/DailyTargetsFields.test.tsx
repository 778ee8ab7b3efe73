import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { DailyTargetsFields } from "./DailyTargetsFields";
import { emptyTargetForm, targetPayload } from "../../lib/time/targets";

function Harness({ onSave }: { onSave: (result: ReturnType<typeof targetPayload>) => void }) {
  const [form, setForm] = useState(emptyTargetForm);
  const [date, setDate] = useState("2026-03-02");
  return (
    <>
      <DailyTargetsFields form={form} onChange={setForm} effectiveFrom={date} onEffectiveFromChange={setDate} />
      <button type="button" onClick={() => onSave(targetPayload(form, date))}>
        Save targets
      </button>
    </>
  );
}

describe("daily target fields", () => {
  it("suggest 80 % billable until billable is typed, copy Monday to the weekdays, and save what is shown", async () => {
    const onSave = vi.fn();
    const user = userEvent.setup();
    render(<Harness onSave={onSave} />);
    await user.type(screen.getByRole("spinbutton", { name: "Mon total hours" }), "7.5");
    expect(screen.getByRole("spinbutton", { name: "Mon billable hours" })).toHaveValue(6);
    await user.clear(screen.getByRole("spinbutton", { name: "Mon billable hours" }));
    await user.type(screen.getByRole("spinbutton", { name: "Mon billable hours" }), "5");
    await user.clear(screen.getByRole("spinbutton", { name: "Mon total hours" }));
    await user.type(screen.getByRole("spinbutton", { name: "Mon total hours" }), "8");
    expect(screen.getByRole("spinbutton", { name: "Mon billable hours" })).toHaveValue(5);

    await user.click(screen.getByRole("button", { name: "Copy Mon → Tue–Fri" }));
    expect(screen.getByRole("spinbutton", { name: "Fri total hours" })).toHaveValue(8);
    expect(screen.getByRole("spinbutton", { name: "Sat total hours" })).toHaveValue(null);

    await user.click(screen.getByRole("button", { name: "Save targets" }));
    expect(onSave.mock.calls[0]![0]).toMatchObject({
      payload: { effective_from: "2026-03-02", mon_total_seconds: 28800, mon_billable_seconds: 18000, fri_billable_seconds: 18000, sat_total_seconds: 0 },
    });
  });
});
