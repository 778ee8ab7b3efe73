/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Service base URL for the desktop host surface (and for pages not served over http). */
  readonly VITE_SERVICE_BASE_URL?: string;
  /** The production web host on which the tag manager runs (none by default). */
  readonly VITE_PRODUCTION_WEB_HOST?: string;
  /** The tag manager's container identifier (none by default). */
  readonly VITE_TAG_MANAGER_CONTAINER?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
