// The one page every route leads to until its real page is built. It says
// so plainly instead of pretending to be the page.
import { useNavigate } from "react-router";
import { signOut } from "../lib/api/auth";
import { useSession } from "../lib/session/useSession";
import { isDesktopHost } from "../lib/host/bridge";

export default function NotYetAvailablePage({ title }: { title: string }) {
  const session = useSession();
  const navigate = useNavigate();
  const inHost = isDesktopHost();

  const leave = async () => {
    await signOut();
    navigate("/login", { replace: true });
  };

  return (
    <main className="not-available" aria-labelledby="not-available-title">
      <p className="not-available__badge">Not available yet</p>
      <h1 id="not-available-title" className="not-available__title">
        {title}
      </h1>
      <p className="not-available__text">This page is not available yet in this version of Velmora Time.</p>
      <div className="not-available__actions">
        {!inHost && (
          <a className="button button--secondary" href="/day">
            Go to Day
          </a>
        )}
        {session && (
          <button type="button" className="button button--secondary" onClick={() => void leave()}>
            Sign out
          </button>
        )}
      </div>
    </main>
  );
}
