import { Component, type CSSProperties, type ErrorInfo, type ReactNode } from "react";
import { recoverFromChunkError } from "./chunkRecovery";
import { removeServiceWorkersAndCaches } from "./serviceWorkers";

// Styled inline: this screen must work when the stylesheet itself failed.
const styles = {
  window: { position: "fixed", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", padding: 16, background: "#f6f6f5", color: "#242320", fontFamily: "system-ui, sans-serif" },
  card: { width: "100%", maxWidth: 420, boxSizing: "border-box", background: "#ffffff", border: "1px solid #e0e0e0", borderTop: "3px solid #dc2626", borderRadius: 10, padding: 24, textAlign: "center" },
  icon: { display: "block", margin: "0 auto 12px" },
  heading: { margin: "0 0 8px", fontSize: 20 },
  message: { margin: "0 0 20px", overflowWrap: "anywhere", color: "#242320" },
  primary: { display: "block", width: "100%", padding: "10px 16px", marginBottom: 8, border: "none", borderRadius: 8, background: "#7c3aed", color: "#ffffff", font: "inherit", cursor: "pointer" },
  secondary: { display: "block", width: "100%", padding: "10px 16px", border: "1px solid #e0e0e0", borderRadius: 8, background: "#ffffff", color: "#6a6864", font: "inherit", cursor: "pointer" },
} satisfies Record<string, CSSProperties>;

export const DEFAULT_ERROR_MESSAGE = "An unexpected error occurred while loading the app.";

interface Props {
  children: ReactNode;
  /** Replaceable for tests; reloads the page by default. */
  reload?: () => void;
}

interface State {
  error: Error | undefined;
}

export class AppErrorBoundary extends Component<Props, State> {
  state: State = { error: undefined };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[ErrorBoundary] Unhandled render error:", error, info.componentStack);
    recoverFromChunkError(error.message ?? "");
  }

  private reload = () => (this.props.reload ?? (() => window.location.reload()))();

  private resetAndReload = async () => {
    try {
      await removeServiceWorkersAndCaches();
    } finally {
      this.reload();
    }
  };

  render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div style={styles.window}>
        <div role="alert" style={styles.card}>
          <svg style={styles.icon} width="40" height="40" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="#dc2626" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
            <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0Z" />
            <path d="M12 9v4" />
            <path d="M12 17h.01" />
          </svg>
          <h1 style={styles.heading}>Velmora Time hit a problem</h1>
          <p style={styles.message}>{error.message || DEFAULT_ERROR_MESSAGE}</p>
          <button type="button" style={styles.primary} onClick={this.reload}>
            Reload
          </button>
          <button type="button" style={styles.secondary} onClick={() => void this.resetAndReload()}>
            Reset and reload
          </button>
        </div>
      </div>
    );
  }
}
