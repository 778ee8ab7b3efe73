// A minimal sign-in page: it starts the browser sign-in and sends a visitor
// who already has a session on to where they were going.
import { Navigate, useSearchParams } from "react-router";
import { BrandMark } from "../../components/BrandMark";
import { isDesktopHost } from "../../lib/host/bridge";
import { useSession } from "../../lib/session/useSession";
import { sanitiseReturnPath } from "../../app/routes/returnPath";

export const BROWSER_SIGN_IN_START = "/api/auth/smartsheet/start?region=us";

export default function LoginPage() {
  const session = useSession();
  const [params] = useSearchParams();
  const inHost = isDesktopHost();

  if (session) {
    const target = inHost ? "/track" : sanitiseReturnPath(params.get("from") ?? "");
    return <Navigate to={target} replace />;
  }

  return (
    <main className="login" aria-labelledby="login-title">
      <div className="login__card">
        <BrandMark variant="default" className="login__brand" />
        <h1 id="login-title" className="login__title">
          {inHost ? "Sign in to track your time" : "Welcome back"}
        </h1>
        <p className="login__lead">Sign in to your account</p>
        {inHost ? (
          <>
            <button type="button" className="button button--primary login__button" disabled>
              Sign in with Smartsheet
            </button>
            <p className="login__note">Signing in from the companion is not available yet.</p>
          </>
        ) : (
          <a className="button button--primary login__button" href={BROWSER_SIGN_IN_START}>
            Sign in with Smartsheet
          </a>
        )}
      </div>
    </main>
  );
}
