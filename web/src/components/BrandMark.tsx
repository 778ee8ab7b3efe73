export type BrandMarkVariant = "default" | "inverse" | "stacked" | "stacked-inverse";

const WORD = "#959595";
const ACCENT = "#8A4AF3";

interface Props {
  variant?: BrandMarkVariant;
  className?: string;
}

/** The product wordmark; its accessible name is "Velmora time". */
export function BrandMark({ variant = "default", className }: Props) {
  const inverse = variant === "inverse" || variant === "stacked-inverse";
  const stacked = variant === "stacked" || variant === "stacked-inverse";
  const word = inverse ? "var(--text-contrast)" : WORD;
  const accent = inverse ? "var(--signin-accent)" : ACCENT;
  const classes = ["brand-mark", `brand-mark--${variant}`, className].filter(Boolean).join(" ");

  if (stacked) {
    return (
      <svg className={classes} role="img" aria-label="Velmora time" width="85" height="35.6" viewBox="0 0 85 35.6">
        <circle cx="9" cy="9" r="7" fill="none" stroke={accent} strokeWidth="2.4" />
        <path d="M9 5v4l3 2" fill="none" stroke={accent} strokeWidth="2.2" strokeLinecap="round" />
        <text x="22" y="14" fill={word} fontFamily="var(--font-display)" fontSize="14" fontWeight="600">
          Velmora
        </text>
        <text x="22" y="31" fill={accent} fontFamily="var(--font-display)" fontSize="14" fontWeight="600">
          time
        </text>
      </svg>
    );
  }
  return (
    <svg className={classes} role="img" aria-label="Velmora time" width="162" height="35.6" viewBox="0 0 162 35.6">
      <circle cx="17" cy="17.8" r="12" fill="none" stroke={accent} strokeWidth="3" />
      <path d="M17 11v7l5 3" fill="none" stroke={accent} strokeWidth="2.8" strokeLinecap="round" />
      <text x="36" y="25" fill={word} fontFamily="var(--font-display)" fontSize="21" fontWeight="600">
        Velmora
      </text>
      <text x="118" y="25" fill={accent} fontFamily="var(--font-display)" fontSize="21" fontWeight="600">
        time
      </text>
    </svg>
  );
}
