// The marketing tag manager runs only on the production web host, never
// inside the desktop host and never in development or test builds. Both
// the host name and the container are build settings; without them nothing
// is loaded.

export const TAG_MANAGER_LOADER = "https://www.googletagmanager.com/gtm.js";

export interface TagManagerSettings {
  productionHost: string | undefined;
  containerId: string | undefined;
}

type DataLayerWindow = Window & { dataLayer?: unknown[] };

const CONTAINER_ID = /^[A-Z0-9-]{1,32}$/;

/** Answers whether the loader was inserted. */
export function startTagManager(settings: TagManagerSettings, inHost: boolean, win: DataLayerWindow = window): boolean {
  const { productionHost, containerId } = settings;
  if (inHost || !productionHost || !containerId) return false;
  if (win.location.hostname !== productionHost) return false;
  // The identifier ends up in a script address: accept only its plain form.
  if (!CONTAINER_ID.test(containerId)) return false;
  win.dataLayer = win.dataLayer ?? [];
  win.dataLayer.push({ "gtm.start": Date.now(), event: "gtm.js" });
  const script = win.document.createElement("script");
  script.async = true;
  script.src = `${TAG_MANAGER_LOADER}?id=${encodeURIComponent(containerId)}`;
  win.document.head.appendChild(script);
  return true;
}

export function tagManagerSettings(): TagManagerSettings {
  return {
    productionHost: import.meta.env.VITE_PRODUCTION_WEB_HOST,
    containerId: import.meta.env.VITE_TAG_MANAGER_CONTAINER,
  };
}
