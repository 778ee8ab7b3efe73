/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Service base URL for the desktop host surface (and for pages not served over http). */
  readonly VITE_SERVICE_BASE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
