// The proof key that ties the code coming back from the browser to this
// window: only the holder of the verifier can exchange it.
import { RANDOM_UNAVAILABLE_TEXT, insecureContextText } from "./signInTexts";

export interface ProofKey {
  verifier: string;
  challenge: string;
}

export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  bytes.forEach((b) => (binary += String.fromCharCode(b)));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export async function createProofKey(cryptoApi: Crypto | undefined = globalThis.crypto): Promise<ProofKey> {
  if (typeof cryptoApi?.getRandomValues !== "function") throw new Error(RANDOM_UNAVAILABLE_TEXT);
  if (typeof cryptoApi.subtle?.digest !== "function") {
    throw new Error(insecureContextText(globalThis.location?.origin));
  }
  const verifier = base64Url(cryptoApi.getRandomValues(new Uint8Array(32)));
  const digest = await cryptoApi.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return { verifier, challenge: base64Url(new Uint8Array(digest)) };
}
