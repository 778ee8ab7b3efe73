// Where the desktop companion keeps its tokens: the system keychain through
// the host, never the web view's storage. Outside the host (tests, browser)
// a map that lives as long as the page stands in.
import { hostInvoke, isDesktopHost } from "../host/bridge";

export interface SecureStore {
  get(key: string): Promise<string | undefined>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
}

export const keychainSecureStore: SecureStore = {
  async get(key) {
    const value = await hostInvoke<string | null>("keychain_get", { key });
    return typeof value === "string" ? value : undefined;
  },
  async set(key, value) {
    await hostInvoke("keychain_set", { key, value });
  },
  async delete(key) {
    await hostInvoke("keychain_delete", { key });
  },
};

export function createMemorySecureStore(): SecureStore {
  const values = new Map<string, string>();
  return {
    get: async (key) => values.get(key),
    set: async (key, value) => void values.set(key, value),
    delete: async (key) => void values.delete(key),
  };
}

let active: SecureStore | undefined;

export function getSecureStore(): SecureStore {
  active ??= isDesktopHost() ? keychainSecureStore : createMemorySecureStore();
  return active;
}
