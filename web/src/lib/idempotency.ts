/** A fresh version-4 UUID for creates that must not be applied twice. */
export function newIdempotencyKey(): string {
  const cryptoApi = globalThis.crypto;
  if (typeof cryptoApi?.randomUUID === "function") return cryptoApi.randomUUID();
  const tail = new Uint8Array(6);
  if (typeof cryptoApi?.getRandomValues === "function") {
    cryptoApi.getRandomValues(tail);
  } else {
    for (let i = 0; i < tail.length; i += 1) tail[i] = Math.floor(Math.random() * 256);
  }
  const hex = Array.from(tail, (b) => b.toString(16).padStart(2, "0")).join("");
  return `00000000-0000-4000-8000-${hex}`;
}
