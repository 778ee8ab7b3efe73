// Addresses of the pet pictures. Only the addresses are in the code: a
// picture is fetched by the browser when an <img> shows it, never inlined.
import type { PetMood } from "./petRules";

const PICTURES = import.meta.glob<string>("../../../assets/pets/*.svg", {
  query: "?no-inline",
  import: "default",
  eager: true,
});

const byName = new Map<string, string>(
  Object.entries(PICTURES).map(([path, url]) => [path.slice(path.lastIndexOf("/") + 1, -".svg".length), url]),
);

export type PetPictureSize = "full" | "compact";

export function petPictureName(species: string, mood: PetMood, size: PetPictureSize): string {
  return `${species}-${mood}${size === "compact" ? "-sm" : ""}`;
}

/** A missing picture is a programming error, never something to paper over. */
export function petPictureUrl(species: string, mood: PetMood, size: PetPictureSize): string {
  const name = petPictureName(species, mood, size);
  const url = byName.get(name);
  if (!url) throw new Error(`missing pet asset: ${name}`);
  return url;
}
