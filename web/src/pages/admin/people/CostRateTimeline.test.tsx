import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { CostRateTimeline } from "./CostRateTimeline";
import { utcToday } from "../../../lib/admin/costRates";
import { addDaysIso } from "../../../lib/format/dates";
import { API, server, setupMswServer } from "../../../test/msw";

setupMswServer();

test("today's row is locked, a date of today is refused before any request, and a scheduled change is added and removed", async () => {
  const today = utcToday();
  const tomorrow = addDaysIso(today, 1);
  let rows = [
    { id: "r0", effectiveFrom: "1900-01-01", costRateMinor: 8000 },
    { id: "r1", effectiveFrom: today, costRateMinor: 8500 },
  ];
  const writes: string[] = [];
  server.use(
    http.get(`${API}/members/m1/cost-rates`, () => HttpResponse.json(rows)),
    http.post(`${API}/members/m1/cost-rates`, async ({ request }) => {
      const body = (await request.json()) as { effective_from: string; cost_rate_minor: number };
      writes.push(`POST ${JSON.stringify(body)}`);
      rows = [...rows, { id: "r2", effectiveFrom: body.effective_from, costRateMinor: body.cost_rate_minor }];
      return HttpResponse.json(rows.at(-1), { status: 201 });
    }),
    http.delete(`${API}/members/m1/cost-rates/:id`, ({ params }) => {
      writes.push(`DELETE ${String(params.id)}`);
      rows = rows.filter((r) => r.id !== params.id);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  const onChanged = vi.fn();
  const user = userEvent.setup();
  render(<CostRateTimeline memberId="m1" currency={undefined} onChanged={onChanged} />);

  const original = await screen.findByRole("row", { name: /Original rate/ });
  expect(within(original).getByText("80.00")).toBeInTheDocument();
  expect(within(original).getByText("Locked")).toBeInTheDocument();
  expect(screen.getAllByText("Locked")).toHaveLength(2);
  expect(screen.queryByRole("button", { name: /^Remove/ })).not.toBeInTheDocument();

  const date = screen.getByLabelText("Schedule change — effective from");
  await user.type(date, today);
  await user.click(screen.getByRole("button", { name: "+ Schedule change" }));
  expect(screen.getByRole("alert")).toHaveTextContent("Effective date must be after today");
  await user.clear(date);
  await user.type(date, tomorrow);
  await user.click(screen.getByRole("button", { name: "+ Schedule change" }));
  expect(screen.getByRole("alert")).toHaveTextContent("Cost rate is required");
  expect(writes).toEqual([]);

  await user.type(screen.getByRole("spinbutton", { name: "New cost rate per hour" }), "95.5");
  await user.click(screen.getByRole("button", { name: "+ Schedule change" }));
  const remove = await screen.findByRole("button", { name: /^Remove cost rate/ });
  expect(writes).toEqual([`POST {"effective_from":"${tomorrow}","cost_rate_minor":9550}`]);
  expect(onChanged).toHaveBeenCalledTimes(1);

  await user.click(remove);
  const confirm = screen.getByRole("alertdialog", { name: /^Remove cost rate scheduled for / });
  expect(confirm).toHaveAccessibleDescription("The scheduled change will be permanently removed. The preceding rate will continue until the next schedule.");
  await user.click(within(confirm).getByRole("button", { name: "Remove scheduled rate" }));
  await waitFor(() => expect(screen.queryByRole("button", { name: /^Remove cost rate/ })).not.toBeInTheDocument());
  expect(writes.at(-1)).toBe("DELETE r2");
  expect(onChanged).toHaveBeenCalledTimes(2);
});

test("a row whose rate was cleared reads as a dash instead of failing the whole history", async () => {
  server.use(
    http.get(`${API}/members/m1/cost-rates`, () =>
      HttpResponse.json([
        { id: "r0", effectiveFrom: "1900-01-01", costRateMinor: 8000 },
        { id: "r1", effectiveFrom: "2026-01-05", costRateMinor: null },
      ]),
    ),
  );
  render(<CostRateTimeline memberId="m1" currency="AUD" />);
  const cleared = await screen.findByRole("row", { name: /Mon.*5.*Jan/ });
  expect(within(cleared).getByText("—")).toBeInTheDocument();
  expect(screen.queryByText("Failed to load cost-rate history")).not.toBeInTheDocument();
});
