/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Service base URL for the desktop host surface (and for pages not served over http). */
  readonly VITE_SERVICE_BASE_URL?: string;
  /** The production web host on which the tag manager runs (none by default). */
  readonly VITE_PRODUCTION_WEB_HOST?: string;
  /** The tag manager's container identifier (none by default). */
  readonly VITE_TAG_MANAGER_CONTAINER?: string;
  /** Origin of the full web application, named in sign-in texts (default http://127.0.0.1:8787). */
  readonly VITE_WEB_ORIGIN?: string;
  /** The public site's privacy policy and contact pages (default: the web origin's /privacy and /contact). */
  readonly VITE_PRIVACY_URL?: string;
  readonly VITE_SUPPORT_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
