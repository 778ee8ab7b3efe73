export const PREPARING_WORKSPACE = "Preparing your workspace…";

/** A full-area status text for waits that decide what a route shows. */
export function StatusScreen({ text }: { text: string }) {
  return (
    <div className="status-screen" role="status">
      {text}
    </div>
  );
}
