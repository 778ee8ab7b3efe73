import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ComponentProps } from "react";
import { ReviewCard } from "./ReviewCard";
import { entryDateText } from "./review";
import type { LockReason } from "../../../lib/time/entryRules";
import type { TimeEntry } from "../../../lib/time/model";

const stopped: TimeEntry = {
  id: "e1",
  userId: "u",
  projectId: "p1",
  phaseId: null,
  taskId: "t1",
  spentDate: "2026-12-16",
  hoursSeconds: 3600,
  notes: "Specs",
  billable: true,
  isRunning: false,
  timerStartedAt: null,
} as TimeEntry;

function props(overrides: Partial<ComponentProps<typeof ReviewCard>> = {}): ComponentProps<typeof ReviewCard> {
  return {
    range: "day",
    anchor: "2026-12-16",
    entries: [stopped],
    running: undefined,
    names: () => ({ projectName: "Acme", activityName: "Build" }),
    lockOf: () => undefined,
    busy: false,
    onRange: () => {},
    onAnchor: () => {},
    onStartFrom: () => {},
    onStop: () => {},
    onChanged: () => {},
    ...overrides,
  };
}

afterEach(() => vi.useRealTimers());

test("at local midnight the day shown stops being called today, and Today leads to the new day", async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.setSystemTime(new Date(2026, 11, 16, 23, 59, 57));
  const onAnchor = vi.fn();
  render(<ReviewCard {...props({ onAnchor })} />);
  expect(screen.getByRole("heading", { name: `Today · ${entryDateText("2026-12-16")}` })).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Next day" })).toBeDisabled();

  act(() => vi.advanceTimersByTime(5_000));
  expect(screen.getByRole("heading", { name: entryDateText("2026-12-16") })).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Next day" })).toBeEnabled();
  await userEvent.setup({ advanceTimers: vi.advanceTimersByTime }).click(screen.getByRole("button", { name: "Today" }));
  expect(onAnchor).toHaveBeenCalledWith("2026-12-17");
});

test("a lock that arrives while a delete is being confirmed withdraws every write control and shows why", async () => {
  const lockOf = (reason: LockReason | undefined) => () => reason;
  const { rerender } = render(<ReviewCard {...props()} />);
  const u = userEvent.setup();
  await u.click(screen.getByRole("button", { name: "Edit entry: Acme" }));
  await u.click(screen.getByRole("button", { name: "Delete entry: Acme" }));
  expect(screen.getByRole("alertdialog")).toBeInTheDocument();

  rerender(<ReviewCard {...props({ lockOf: lockOf("approval") })} />);
  expect(screen.getByText("This week has been approved and can no longer be changed.")).toBeInTheDocument();
  expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  for (const name of [/^Edit entry/, /^Delete entry/, /^Save/]) expect(screen.queryByRole("button", { name })).not.toBeInTheDocument();
  expect(screen.queryByRole("textbox")).not.toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Start timer from entry: Acme" })).toBeEnabled();
});
