// The only module that talks to the host's updater facility: check, download
// and install with progress, restart.
import * as z from "zod/mini";
import { hostFacility, listenHost } from "../host/bridge";
import type { DownloadReport } from "./updaterState";

export const UPDATE_PROGRESS_EVENT = "updater-progress";

const foundSchema = z.looseObject({
  version: z.string().check(z.minLength(1)),
  currentVersion: z.optional(z.nullable(z.string())),
  target: z.optional(z.nullable(z.string())),
  date: z.optional(z.nullable(z.string())),
  body: z.optional(z.nullable(z.string())),
});

export type FoundUpdate = z.infer<typeof foundSchema>;

const progressSchema = z.discriminatedUnion("event", [
  z.looseObject({
    window: z.string(),
    event: z.literal("Started"),
    data: z.optional(z.nullable(z.looseObject({ contentLength: z.optional(z.nullable(z.number())) }))),
  }),
  z.looseObject({ window: z.string(), event: z.literal("Progress"), data: z.looseObject({ chunkLength: z.number() }) }),
  z.looseObject({ window: z.string(), event: z.literal("Finished") }),
]);

/** Asks for a newer published version; null when this one is the latest. */
export async function checkForUpdate(target?: string): Promise<FoundUpdate | null> {
  const answer = await hostFacility("updater.check", target ? { target } : {});
  if (answer === null || answer === undefined) return null;
  const parsed = foundSchema.safeParse(answer);
  if (!parsed.success) throw new Error("The update check answered in a form this version cannot read.");
  return parsed.data;
}

/**
 * Follows the reports of one installation. Every window hears every report
 * and the page cannot ask for its own window's label, but the host runs one
 * installation at a time and opens each with "Started": the label of the
 * first "Started" heard while this page's own request is open is this
 * window's, and reports of any other window are left alone.
 */
export function progressFollower(onReport: (report: DownloadReport) => void): (payload: unknown) => void {
  let ownWindow: string | null = null;
  return (payload) => {
    const parsed = progressSchema.safeParse(payload);
    if (!parsed.success) return;
    const message = parsed.data;
    if (ownWindow === null) {
      if (message.event !== "Started") return;
      ownWindow = message.window;
    } else if (message.window !== ownWindow) {
      return;
    }
    if (message.event === "Started") onReport({ event: "Started", contentLength: message.data?.contentLength ?? null });
    else if (message.event === "Progress") onReport({ event: "Progress", chunkLength: message.data.chunkLength });
    else onReport({ event: "Finished" });
  };
}

/**
 * Downloads and installs what the last check found; resolves once it is in
 * place. Aborting `signal` stops the progress reports (the page is going
 * away), not the installation the host has begun.
 */
export async function downloadAndInstall(onReport: (report: DownloadReport) => void = () => {}, signal?: AbortSignal): Promise<void> {
  const follow = progressFollower(onReport);
  const wanted = () => !signal?.aborted;
  // Subscribed first, so the "Started" report cannot slip past.
  const release = await listenHost(UPDATE_PROGRESS_EVENT, (message) => wanted() && follow(message.payload), wanted);
  signal?.addEventListener("abort", release, { once: true });
  try {
    await hostFacility("updater.download_and_install");
  } finally {
    signal?.removeEventListener("abort", release);
    release();
  }
}

/** Replaces this process with the newly installed program. */
export async function restartApp(): Promise<void> {
  await hostFacility("process.restart");
}
