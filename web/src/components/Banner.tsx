import type { ReactNode } from "react";

export type BannerVariant = "danger" | "warning" | "success" | "info";

interface Props {
  variant: BannerVariant;
  children: ReactNode;
  onDismiss?: () => void;
}

export function Banner({ variant, children, onDismiss }: Props) {
  const urgent = variant === "danger" || variant === "warning";
  return (
    <div className={`banner banner-${variant}`} role={urgent ? "alert" : "status"}>
      <div className="banner__message">{children}</div>
      {onDismiss && (
        <button type="button" className="banner__dismiss" onClick={onDismiss} aria-label="Dismiss">
          <span aria-hidden="true">×</span>
        </button>
      )}
    </div>
  );
}
