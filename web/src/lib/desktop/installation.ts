// Identity of this desktop installation, sent when tokens are exchanged or
// renewed so the Service can list and revoke each device on its own.
import { hostInvoke, isDesktopHost } from "../host/bridge";
import { readLocal, writeLocal } from "../storage/localStore";

export const INSTALLATION_ID_KEY = "velmora_native_installation_id";

const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID_PATTERN.test(value);
}

/** A version-4 UUID from the platform's generator or its secure random source. */
export function randomUuidV4(): string {
  const cryptoApi = globalThis.crypto;
  if (typeof cryptoApi?.randomUUID === "function") return cryptoApi.randomUUID();
  if (typeof cryptoApi?.getRandomValues !== "function") {
    throw new Error("Secure random number generation is unavailable");
  }
  const bytes = cryptoApi.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function installationId(): string {
  const stored = readLocal(INSTALLATION_ID_KEY);
  if (isUuid(stored)) return stored;
  const fresh = randomUuidV4();
  writeLocal(INSTALLATION_ID_KEY, fresh);
  return fresh;
}

interface DeviceInfo {
  machineName?: unknown;
  osName?: unknown;
  osVersion?: unknown;
}

function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function formatDeviceName(info: DeviceInfo): string {
  const machine = trimmedText(info.machineName) || "This computer";
  let system = trimmedText(info.osName) || "Unknown OS";
  const version = trimmedText(info.osVersion);
  if (version) system = `${system} ${version}`;
  return `${machine} · ${system}`.slice(0, 255);
}

/** The device's display name, or undefined when it cannot be read (also outside the host). */
export async function deviceDisplayName(): Promise<string | undefined> {
  if (!isDesktopHost()) return undefined;
  try {
    const info = await hostInvoke<DeviceInfo | null>("native_device_info");
    return info && typeof info === "object" ? formatDeviceName(info) : undefined;
  } catch {
    return undefined;
  }
}
