/* global console */
// Draws the desk companion's pictures: six species in seven moods, each as a
// full picture (shown at 160 px) and a compact one (40 px). The compact
// pictures keep the same face but drop fine lines and thicken the rest so
// they still read at a glance. Run with `node assets/pets/draw-pets.mjs`.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const OUT = dirname(fileURLToPath(import.meta.url));
const INK = "#3a2a22";
const MOODS = ["sleeping", "super_happy", "happy", "content", "bored", "tired", "hungry"];

const BACKDROPS = {
  sleeping: ["#2f3a66", "#48578f"],
  super_happy: ["#ffd45c", "#ffe9a3"],
  happy: ["#a6e3b8", "#d3f3dc"],
  content: ["#c9b8f5", "#e6dcfb"],
  bored: ["#c8c6c2", "#e4e2de"],
  tired: ["#f2b58a", "#f9d8bf"],
  hungry: ["#ffb3a1", "#ffd7cc"],
};

// ---- Faces shared by every species ---------------------------------------

function eye(x, y, r, mood, c, skin, look = 0) {
  const w = c.sw;
  switch (mood) {
    case "sleeping":
      return `<path d="M${x - r} ${y} Q${x} ${y + r * 1.1} ${x + r} ${y}" fill="none" stroke="${INK}" stroke-width="${w}" stroke-linecap="round"/>`;
    case "super_happy":
      return `<path d="M${x - r} ${y + r * 0.4} Q${x} ${y - r * 1.3} ${x + r} ${y + r * 0.4}" fill="none" stroke="${INK}" stroke-width="${w * 1.1}" stroke-linecap="round"/>`;
    case "content":
      return `<path d="M${x - r} ${y + r * 0.2} Q${x} ${y - r} ${x + r} ${y + r * 0.2}" fill="none" stroke="${INK}" stroke-width="${w}" stroke-linecap="round"/>` +
        `<path d="M${x - r * 0.55} ${y + r * 0.55} Q${x} ${y + r * 0.9} ${x + r * 0.55} ${y + r * 0.55}" fill="none" stroke="${INK}" stroke-width="${w * 0.45}" stroke-linecap="round" opacity="0.5"/>`;
    case "bored":
    case "tired": {
      const lid = mood === "bored" ? 0.05 : 0.25;
      const pupil = `<ellipse cx="${x + look}" cy="${y + r * 0.2}" rx="${r * 0.85}" ry="${r * 0.85}" fill="${INK}"/>`;
      const cover = `<path d="M${x - r * 1.3} ${y - r * 1.4} H${x + r * 1.3} V${y + r * lid} H${x - r * 1.3} Z" fill="${skin}"/>`;
      const lidLine = mood === "bored"
        ? `<path d="M${x - r * 1.05} ${y + r * lid} H${x + r * 1.05}" stroke="${INK}" stroke-width="${w}" stroke-linecap="round"/>`
        : `<path d="M${x - r * 1.05} ${y + r * (lid - 0.25)} Q${x} ${y + r * (lid + 0.2)} ${x + r * 1.05} ${y + r * (lid + 0.3)}" fill="none" stroke="${INK}" stroke-width="${w}" stroke-linecap="round"/>`;
      const bags = mood === "tired" && !c.compact
        ? `<path d="M${x - r * 0.8} ${y + r * 1.45} Q${x} ${y + r * 1.95} ${x + r * 0.8} ${y + r * 1.45}" fill="none" stroke="#7a5f8a" stroke-width="${w * 0.5}" stroke-linecap="round" opacity="0.7"/>`
        : "";
      return `<g>${pupil}${cover}${lidLine}${bags}</g>`;
    }
    case "hungry": {
      const R = r * 1.3;
      return `<circle cx="${x}" cy="${y}" r="${R}" fill="${INK}"/><circle cx="${x - R * 0.35}" cy="${y - R * 0.35}" r="${R * 0.38}" fill="#fff"/>` +
        (c.compact ? "" : `<circle cx="${x + R * 0.35}" cy="${y + R * 0.3}" r="${R * 0.17}" fill="#fff"/>`);
    }
    default:
      return `<ellipse cx="${x}" cy="${y}" rx="${r}" ry="${r * 1.15}" fill="${INK}"/><circle cx="${x - r * 0.35}" cy="${y - r * 0.45}" r="${r * 0.36}" fill="#fff"/>`;
  }
}

function mouth(x, y, w, mood, c, tongue = "#e8717f") {
  const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linecap="round" stroke-linejoin="round"`;
  switch (mood) {
    case "super_happy":
      return `<path d="M${x - w} ${y} Q${x} ${y + w * 1.7} ${x + w} ${y} Z" fill="${INK}" ${s}/>` +
        `<path d="M${x - w * 0.5} ${y + w * 0.75} Q${x} ${y + w * 0.35} ${x + w * 0.5} ${y + w * 0.75} Q${x} ${y + w * 1.25} ${x - w * 0.5} ${y + w * 0.75} Z" fill="${tongue}"/>`;
    case "happy":
      return `<path d="M${x - w} ${y} Q${x - w * 0.5} ${y + w * 0.8} ${x} ${y + w * 0.2} Q${x + w * 0.5} ${y + w * 0.8} ${x + w} ${y}" fill="none" ${s}/>`;
    case "content":
      return `<path d="M${x - w * 0.6} ${y + w * 0.1} Q${x} ${y + w * 0.6} ${x + w * 0.6} ${y + w * 0.1}" fill="none" ${s}/>`;
    case "bored":
      return `<path d="M${x - w * 0.6} ${y + w * 0.3} H${x + w * 0.5}" fill="none" ${s}/>`;
    case "tired":
      return `<path d="M${x - w * 0.6} ${y + w * 0.5} Q${x} ${y - w * 0.1} ${x + w * 0.6} ${y + w * 0.5}" fill="none" ${s}/>`;
    case "sleeping":
      return `<ellipse cx="${x}" cy="${y + w * 0.35}" rx="${w * 0.28}" ry="${w * 0.22}" fill="${INK}" opacity="0.8"/>`;
    case "hungry":
      return `<ellipse cx="${x}" cy="${y + w * 0.45}" rx="${w * 0.55}" ry="${w * 0.65}" fill="${INK}"/>` +
        `<ellipse cx="${x}" cy="${y + w * 0.8}" rx="${w * 0.38}" ry="${w * 0.25}" fill="${tongue}"/>` +
        (c.compact ? "" : `<path d="M${x + w * 0.5} ${y + w * 0.9} q${w * 0.25} ${w * 0.7} 0 ${w * 0.9} q${-w * 0.25} ${-w * 0.2} 0 ${-w * 0.9} Z" fill="#8fd3ff" stroke="#4a9bd1" stroke-width="1"/>`);
    default:
      return "";
  }
}

function blush(points, mood, c) {
  if (!["super_happy", "happy", "content"].includes(mood)) return "";
  const opacity = mood === "content" ? 0.35 : 0.55;
  return points.map(([x, y]) => `<ellipse cx="${x}" cy="${y}" rx="${c.compact ? 8 : 7}" ry="${c.compact ? 5 : 4.2}" fill="#ff7f9e" opacity="${opacity}"/>`).join("");
}

function sparkle(x, y, s, fill) {
  return `<path d="M${x} ${y - s} Q${x + s * 0.18} ${y - s * 0.18} ${x + s} ${y} Q${x + s * 0.18} ${y + s * 0.18} ${x} ${y + s} Q${x - s * 0.18} ${y + s * 0.18} ${x - s} ${y} Q${x - s * 0.18} ${y - s * 0.18} ${x} ${y - s} Z" fill="${fill}"/>`;
}

const FOODS = {
  bone: (x, y) => `<g transform="translate(${x} ${y}) rotate(-25)"><rect x="-13" y="-3.5" width="26" height="7" rx="3" fill="#fff6e6" stroke="${INK}" stroke-width="2"/><circle cx="-13" cy="-4" r="4.5" fill="#fff6e6" stroke="${INK}" stroke-width="2"/><circle cx="-13" cy="4" r="4.5" fill="#fff6e6" stroke="${INK}" stroke-width="2"/><circle cx="13" cy="-4" r="4.5" fill="#fff6e6" stroke="${INK}" stroke-width="2"/><circle cx="13" cy="4" r="4.5" fill="#fff6e6" stroke="${INK}" stroke-width="2"/><rect x="-12" y="-2" width="24" height="4" fill="#fff6e6"/></g>`,
  fish: (x, y) => `<g transform="translate(${x} ${y})"><path d="M-12 0 Q-2 -9 9 0 Q-2 9 -12 0 Z" fill="#7fb3d9" stroke="${INK}" stroke-width="2"/><path d="M9 0 L16 -6 L16 6 Z" fill="#7fb3d9" stroke="${INK}" stroke-width="2" stroke-linejoin="round"/><circle cx="-6" cy="-1.5" r="1.5" fill="${INK}"/></g>`,
  seed: (x, y) => `<g transform="translate(${x} ${y})"><ellipse cx="-6" cy="2" rx="5" ry="7" fill="#f2d27a" stroke="${INK}" stroke-width="2" transform="rotate(-20 -6 2)"/><ellipse cx="6" cy="-2" rx="5" ry="7" fill="#f2d27a" stroke="${INK}" stroke-width="2" transform="rotate(25 6 -2)"/></g>`,
  flake: (x, y) => `<g transform="translate(${x} ${y})"><path d="M-9 -4 L2 -10 L10 -2 L4 8 L-8 6 Z" fill="#f7a14a" stroke="${INK}" stroke-width="2" stroke-linejoin="round"/><circle cx="0" cy="-1" r="2" fill="#fff3d6"/></g>`,
  carrot: (x, y) => `<g transform="translate(${x} ${y}) rotate(30)"><path d="M-4 -10 L4 -10 L0 14 Z" fill="#f28a2e" stroke="${INK}" stroke-width="2" stroke-linejoin="round"/><path d="M0 -10 L-5 -18 M0 -10 L0 -19 M0 -10 L5 -18" stroke="#4f9d3a" stroke-width="3" stroke-linecap="round"/></g>`,
};

function extras(mood, c, food) {
  if (mood === "sleeping") {
    const z = (x, y, s, o) => `<path d="M${x} ${y} h${s} l${-s} ${s} h${s}" fill="none" stroke="#eef2ff" stroke-width="${c.compact ? 5 : 3}" stroke-linecap="round" stroke-linejoin="round" opacity="${o}"/>`;
    const moon = c.compact ? "" : `<path d="M30 30 a12 12 0 1 0 14 16 a10 10 0 1 1 -14 -16 Z" fill="#fff3b0"/>`;
    return moon + (c.compact ? z(116, 14, 20, 1) : z(114, 26, 12, 0.9) + z(130, 10, 9, 0.7));
  }
  if (mood === "super_happy") {
    return c.compact
      ? sparkle(22, 26, 12, "#fff") + sparkle(138, 24, 10, "#fff")
      : sparkle(24, 34, 10, "#fff") + sparkle(136, 28, 12, "#fff") + sparkle(140, 118, 7, "#fff8d6") + sparkle(20, 112, 6, "#fff8d6");
  }
  if (mood === "happy" && !c.compact) return sparkle(134, 30, 7, "#fff");
  if (mood === "bored") {
    const r = c.compact ? 6 : 4;
    const y = c.compact ? 22 : 26;
    return [118, 132, 146].map((x, i) => `<circle cx="${c.compact ? x - 8 + i * 2 : x}" cy="${y}" r="${r}" fill="#7d7a75"/>`).join("");
  }
  if (mood === "tired") {
    return `<path d="M132 40 q8 12 0 18 q-8 -6 0 -18 Z" fill="#8fd3ff" stroke="#4a9bd1" stroke-width="${c.compact ? 3 : 2}"/>`;
  }
  if (mood === "hungry") {
    const scale = c.compact ? 1.5 : 1;
    return `<g transform="translate(${c.compact ? 126 : 130} 30) scale(${scale})">${FOODS[food](0, 0)}</g>`;
  }
  return "";
}

// ---- Species ----------------------------------------------------------------

const SPECIES = {
  staffy: {
    food: "bone",
    draw(mood, c) {
      const skin = "#c98b55";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      return [
        `<path d="M58 150 Q60 118 80 116 Q100 118 102 150 Z" fill="${skin}" ${s}/>`,
        `<path d="M68 150 Q72 126 80 124 Q88 126 92 150 Z" fill="#f6ead9"/>`,
        `<path d="M38 62 Q30 40 52 40 Q62 46 58 60 Z" fill="#8a5a33" ${s}/>`,
        `<path d="M122 62 Q130 40 108 40 Q98 46 102 60 Z" fill="#8a5a33" ${s}/>`,
        `<path d="M80 42 C120 42 130 66 128 92 C126 118 106 130 80 130 C54 130 34 118 32 92 C30 66 40 42 80 42 Z" fill="${skin}" ${s}/>`,
        c.compact ? "" : `<path d="M66 60 Q80 54 94 60 M70 66 Q80 62 90 66" fill="none" stroke="#a66e3f" stroke-width="2" stroke-linecap="round"/>`,
        `<path d="M74 46 Q80 44 86 46 L88 92 L72 92 Z" fill="#f6ead9"/>`,
        `<ellipse cx="80" cy="108" rx="32" ry="20" fill="#f6ead9"/>`,
        blush([[52, 100], [108, 100]], mood, c),
        eye(60, 80, c.eye * 6.5, mood, c, skin, -2),
        eye(100, 80, c.eye * 6.5, mood, c, skin, -2),
        `<ellipse cx="80" cy="96" rx="11" ry="7.5" fill="${INK}"/><ellipse cx="77" cy="93.5" rx="3.5" ry="2" fill="#fff" opacity="0.6"/>`,
        `<path d="M80 103 V108" stroke="${INK}" stroke-width="${c.sw}" stroke-linecap="round"/>`,
        mouth(80, 109, 13, mood, c),
      ].join("");
    },
  },
  greyhound: {
    food: "bone",
    draw(mood, c) {
      const skin = "#a3acb7";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      return [
        `<path d="M62 150 Q62 112 80 108 Q98 112 98 150 Z" fill="${skin}" ${s}/>`,
        `<rect x="63" y="136" width="34" height="8" rx="3" fill="#d8434e" ${s}/>`,
        `<path d="M50 58 Q30 50 26 72 Q40 72 52 70 Z" fill="#7d8792" ${s}/>`,
        `<path d="M110 58 Q130 50 134 72 Q120 72 108 70 Z" fill="#7d8792" ${s}/>`,
        `<path d="M50 68 C50 38 110 38 110 68 C110 92 96 128 80 136 C64 128 50 92 50 68 Z" fill="${skin}" ${s}/>`,
        `<path d="M76 44 Q80 42 84 44 L84 120 Q80 124 76 120 Z" fill="#eef1f4"/>`,
        blush([[60, 96], [100, 96]], mood, c),
        eye(65, 72, c.eye * 5.6, mood, c, skin, -2),
        eye(95, 72, c.eye * 5.6, mood, c, skin, -2),
        `<ellipse cx="80" cy="124" rx="8" ry="5.5" fill="${INK}"/>`,
        mouth(80, 131, 8, mood, c),
      ].join("");
    },
  },
  cat: {
    food: "fish",
    draw(mood, c) {
      const skin = "#f2a24e";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      const whiskers = c.compact
        ? ""
        : `<path d="M58 104 L30 98 M58 109 L30 112 M102 104 L130 98 M102 109 L130 112" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" opacity="0.7"/>`;
      return [
        `<path d="M52 150 Q56 120 80 118 Q104 120 108 150 Z" fill="${skin}" ${s}/>`,
        `<path d="M38 74 L44 26 L78 50 Z" fill="${skin}" ${s}/>`,
        `<path d="M122 74 L116 26 L82 50 Z" fill="${skin}" ${s}/>`,
        `<path d="M46 62 L49 38 L66 50 Z" fill="#ffc2cf"/>`,
        `<path d="M114 62 L111 38 L94 50 Z" fill="#ffc2cf"/>`,
        `<ellipse cx="80" cy="88" rx="50" ry="40" fill="${skin}" ${s}/>`,
        c.compact ? "" : `<path d="M72 52 L74 64 M80 50 V64 M88 52 L86 64" stroke="#c76b1e" stroke-width="3.5" stroke-linecap="round"/>`,
        c.compact ? "" : `<path d="M32 86 H42 M32 94 H40 M128 86 H118 M128 94 H120" stroke="#c76b1e" stroke-width="3" stroke-linecap="round"/>`,
        `<ellipse cx="71" cy="106" rx="12" ry="9" fill="#fff4e6"/><ellipse cx="89" cy="106" rx="12" ry="9" fill="#fff4e6"/>`,
        blush([[52, 100], [108, 100]], mood, c),
        eye(62, 84, c.eye * 6.5, mood, c, skin, 2),
        eye(98, 84, c.eye * 6.5, mood, c, skin, 2),
        `<path d="M74 96 H86 L80 103 Z" fill="#f07c93" ${s}/>`,
        whiskers,
        mouth(80, 105, 9, mood, c),
      ].join("");
    },
  },
  galah: {
    food: "seed",
    draw(mood, c) {
      const skin = "#ea6d95";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      const open = mood === "super_happy" || mood === "hungry";
      const beak = open
        ? `<path d="M68 94 Q80 86 92 94 Q90 104 80 106 Q70 104 68 94 Z" fill="#efe3cf" ${s}/><path d="M71 110 Q80 106 89 110 Q86 122 80 124 Q74 122 71 110 Z" fill="#e6d6bb" ${s}/><ellipse cx="80" cy="108" rx="7" ry="3" fill="#e8717f"/>`
        : `<path d="M68 94 Q80 86 92 94 Q90 110 80 118 Q70 110 68 94 Z" fill="#efe3cf" ${s}/><path d="M72 104 Q80 108 88 104" fill="none" stroke="${INK}" stroke-width="${c.sw * 0.6}" stroke-linecap="round"/>`;
      return [
        `<ellipse cx="80" cy="140" rx="50" ry="28" fill="#9ea5ae" ${s}/>`,
        c.compact ? "" : `<path d="M40 136 Q56 128 70 136 M90 136 Q104 128 120 136" fill="none" stroke="#7b828b" stroke-width="2.5" stroke-linecap="round"/>`,
        `<path d="M64 42 Q62 20 76 30 Q80 12 86 30 Q98 20 96 42 Z" fill="#f9cddc" ${s}/>`,
        `<circle cx="80" cy="82" r="44" fill="${skin}" ${s}/>`,
        `<path d="M44 70 Q48 42 80 40 Q112 42 116 70 Q98 58 80 58 Q62 58 44 70 Z" fill="#f9cddc"/>`,
        `<circle cx="60" cy="80" r="${c.eye * 11}" fill="#f3c7d3"/><circle cx="100" cy="80" r="${c.eye * 11}" fill="#f3c7d3"/>`,
        blush([[50, 100], [110, 100]], mood, c),
        eye(60, 80, c.eye * 6, mood, c, "#f3c7d3", 2),
        eye(100, 80, c.eye * 6, mood, c, "#f3c7d3", 2),
        beak,
      ].join("");
    },
  },
  clownfish: {
    food: "flake",
    draw(mood, c) {
      const skin = "#f77f2a";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      const band = (d) => `<path d="${d}" fill="#fffaf2" stroke="${INK}" stroke-width="${c.sw * 0.9}"/>`;
      return [
        `<path d="M120 84 Q150 58 152 74 Q146 88 152 100 Q150 114 120 92 Z" fill="${skin}" ${s}/>`,
        `<path d="M58 50 Q80 20 104 48 Z" fill="${skin}" ${s}/>`,
        `<ellipse cx="80" cy="86" rx="50" ry="42" fill="${skin}" ${s}/>`,
        band("M40 62 Q52 86 40 112 Q32 100 32 86 Q32 72 40 62 Z"),
        band("M120 62 Q108 86 120 112 Q128 100 128 86 Q128 72 120 62 Z"),
        band("M64 46 Q80 40 96 46 Q88 52 80 52 Q72 52 64 46 Z"),
        `<path d="M40 108 Q28 124 44 128 Q52 120 50 110 Z" fill="${skin}" ${s}/>`,
        `<path d="M120 108 Q132 124 116 128 Q108 120 110 110 Z" fill="${skin}" ${s}/>`,
        blush([[58, 98], [102, 98]], mood, c),
        `<circle cx="66" cy="80" r="${c.eye * 10}" fill="#fffaf2"/><circle cx="94" cy="80" r="${c.eye * 10}" fill="#fffaf2"/>`,
        eye(66, 80, c.eye * 6.5, mood, c, "#fffaf2", 1),
        eye(94, 80, c.eye * 6.5, mood, c, "#fffaf2", 1),
        mouth(80, 100, 10, mood, c),
        mood === "bored" || mood === "content" || c.compact
          ? ""
          : `<circle cx="24" cy="40" r="6" fill="none" stroke="#dff4ff" stroke-width="2"/><circle cx="34" cy="22" r="3.5" fill="none" stroke="#dff4ff" stroke-width="2"/>`,
      ].join("");
    },
  },
  horse: {
    food: "carrot",
    draw(mood, c) {
      const skin = "#9a6235";
      const s = `stroke="${INK}" stroke-width="${c.sw}" stroke-linejoin="round"`;
      return [
        `<path d="M56 150 Q58 116 80 112 Q102 116 104 150 Z" fill="${skin}" ${s}/>`,
        `<path d="M102 118 Q118 110 120 150 L104 150 Z" fill="#3b2416" ${s}/>`,
        `<path d="M56 44 L60 14 L76 36 Z" fill="${skin}" ${s}/>`,
        `<path d="M104 44 L100 14 L84 36 Z" fill="${skin}" ${s}/>`,
        `<path d="M58 42 C58 24 102 24 102 42 L100 104 C100 140 60 140 60 104 Z" fill="${skin}" ${s}/>`,
        `<path d="M66 32 Q80 22 94 32 Q92 46 84 50 Q82 40 76 50 Q70 44 66 32 Z" fill="#3b2416"/>`,
        `<path d="M76 50 Q80 46 84 50 L84 98 Q80 102 76 98 Z" fill="#f4ede4"/>`,
        `<ellipse cx="80" cy="116" rx="24" ry="18" fill="#c08a5c" ${s}/>`,
        `<ellipse cx="71" cy="112" rx="3.5" ry="5" fill="${INK}"/><ellipse cx="89" cy="112" rx="3.5" ry="5" fill="${INK}"/>`,
        blush([[60, 90], [100, 90]], mood, c),
        eye(64, 70, c.eye * 6, mood, c, skin, -2),
        eye(96, 70, c.eye * 6, mood, c, skin, -2),
        mouth(80, 124, 9, mood, c),
      ].join("");
    },
  },
};

function picture(species, mood, compact) {
  const c = { compact, sw: compact ? 6 : 3, eye: compact ? 1.25 : 1 };
  const [outer, inner] = BACKDROPS[mood];
  const size = compact ? 40 : 160;
  const body = SPECIES[species].draw(mood, c);
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 160 160">` +
    `<defs><clipPath id="frame"><circle cx="80" cy="80" r="78"/></clipPath></defs>` +
    `<g clip-path="url(#frame)"><circle cx="80" cy="80" r="78" fill="${outer}"/><circle cx="80" cy="80" r="62" fill="${inner}" opacity="0.55"/>` +
    extras(mood, c, SPECIES[species].food) +
    body +
    `</g></svg>\n`
  );
}

let count = 0;
for (const species of Object.keys(SPECIES)) {
  for (const mood of MOODS) {
    writeFileSync(join(OUT, `${species}-${mood}.svg`), picture(species, mood, false));
    writeFileSync(join(OUT, `${species}-${mood}-sm.svg`), picture(species, mood, true));
    count += 2;
  }
}
console.log(`drew ${count} pictures`);
