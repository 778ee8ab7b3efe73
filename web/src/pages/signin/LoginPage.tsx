// The sign-in page. In a browser a welcome card whose button hands the whole
// page to the Service's sign-in; inside the desktop host a compact card that
// signs in through the system browser and waits for it to come back.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { Navigate, useSearchParams } from "react-router";
import { BrandMark } from "../../components/BrandMark";
import { CompanionUpdateFooter } from "../../components/companion/update/CompanionUpdateFooter";
import { openExternalUrl } from "../../lib/auth/nativeSignIn";
import { privacyPolicyUrl, supportUrl } from "../../lib/auth/settings";
import { US_UNAVAILABLE_TEXT } from "../../lib/auth/signInTexts";
import { isDesktopHost } from "../../lib/host/bridge";
import { useSession } from "../../lib/session/useSession";
import { sanitiseReturnPath } from "../../app/routes/returnPath";
import { errorTextForQuery } from "./errorQuery";
import { LiveClock } from "./LiveClock";
import { offersUs, useAuthAvailability, type AvailabilityState } from "./useAuthAvailability";
import { useDesktopSignIn } from "./useDesktopSignIn";
import "./signin.css";

export const BROWSER_SIGN_IN_START = "/api/auth/smartsheet/start?region=us";

const BROWSER_SIGNUP_NOTE = "Velmora Time isn't publicly available yet. Sign-in is limited to existing accounts.";
const DESKTOP_SIGNUP_NOTE = "Sign-in is limited to existing organisation accounts.";
const WAITING_TEXT = "Finish signing in in your browser, then return to Velmora Time.";

function ErrorAlert({ text }: { text: string | null }) {
  return text ? (
    <p className="signin__error" role="alert">
      {text}
    </p>
  ) : null;
}

function RegionNote({ state }: { state: AvailabilityState }) {
  return state.loaded && !offersUs(state) ? <p className="signin__note">{US_UNAVAILABLE_TEXT}</p> : null;
}

function SignInButtonLabel({ busy }: { busy: boolean }) {
  return <>{busy ? "Signing in…" : "Sign in with Smartsheet"}</>;
}

function BrowserSignIn({ initialError }: { initialError: string | null }) {
  const availability = useAuthAvailability();
  const [inProgress, setInProgress] = useState(false);
  const enabled = offersUs(availability) && !inProgress;
  return (
    <main className="signin signin--browser" aria-labelledby="login-title">
      <div className="signin__glow" aria-hidden="true" />
      <div className="signin__card signin__card--wide">
        <section className="signin__brand-panel" aria-label="Velmora Time">
          <BrandMark variant="inverse" />
          <LiveClock />
          <p className="signin__caption">Make every second count.</p>
        </section>
        <section className="signin__form">
          <h1 id="login-title" className="signin__title">
            Welcome back
          </h1>
          <p className="signin__lead">Sign in to your account</p>
          <ErrorAlert text={initialError} />
          {enabled ? (
            // A link: the whole page goes to the Service's sign-in.
            <a className="button button--primary signin__button" href={BROWSER_SIGN_IN_START} onClick={() => setInProgress(true)}>
              <SignInButtonLabel busy={false} />
            </a>
          ) : (
            <button type="button" className="button button--primary signin__button" disabled>
              <SignInButtonLabel busy={inProgress} />
            </button>
          )}
          <RegionNote state={availability} />
          {!availability.availability.selfServeSignupEnabled && <p className="signin__note">{BROWSER_SIGNUP_NOTE}</p>}
        </section>
      </div>
    </main>
  );
}

function openInSystemBrowser(event: MouseEvent<HTMLAnchorElement>, url: string) {
  event.preventDefault();
  void openExternalUrl(url).catch(() => {
    // Nothing to show: the link stays where it was for another try.
  });
}

function DesktopSignIn({ initialError }: { initialError: string | null }) {
  const availability = useAuthAvailability();
  const signIn = useDesktopSignIn(true, initialError);
  const disabled = signIn.inProgress || !offersUs(availability);
  // The card's one action takes the focus as soon as it can be used.
  const button = useRef<HTMLButtonElement>(null);
  const focused = useRef(false);
  useEffect(() => {
    if (disabled || focused.current) return;
    focused.current = true;
    button.current?.focus();
  }, [disabled]);
  return (
    <main className="signin signin--desktop" aria-labelledby="login-title">
      <div className="signin__card">
        <BrandMark variant="default" className="signin__brand" />
        <h1 id="login-title" className="signin__title signin__title--compact">
          Sign in to track your time
        </h1>
        <ErrorAlert text={signIn.error} />
        <button
          type="button"
          className="button button--primary signin__button"
          disabled={disabled}
          onClick={signIn.start}
          ref={button}
        >
          <SignInButtonLabel busy={signIn.inProgress} />
        </button>
        <RegionNote state={availability} />
        {signIn.inProgress && (
          <div className="signin__waiting" role="status">
            <p>{WAITING_TEXT}</p>
            <button type="button" className="button button--secondary" onClick={signIn.cancel}>
              Cancel sign-in
            </button>
          </div>
        )}
        {!availability.availability.selfServeSignupEnabled && <p className="signin__note">{DESKTOP_SIGNUP_NOTE}</p>}
        <div className="signin__footer">
          <nav className="signin__links" aria-label="About Velmora Time">
            <a href={privacyPolicyUrl()} onClick={(event) => openInSystemBrowser(event, privacyPolicyUrl())}>
              Privacy policy
            </a>
            <a href={supportUrl()} onClick={(event) => openInSystemBrowser(event, supportUrl())}>
              Support
            </a>
          </nav>
          {/* Signed out is when a broken build most needs a fix: check here too. */}
          <CompanionUpdateFooter />
        </div>
      </div>
    </main>
  );
}

export default function LoginPage() {
  const session = useSession();
  const [params] = useSearchParams();
  const inHost = isDesktopHost();
  const queryError = errorTextForQuery(params.get("error"), inHost);

  if (session) {
    const target = inHost ? "/track" : sanitiseReturnPath(params.get("from") ?? "");
    return <Navigate to={target} replace />;
  }
  return inHost ? <DesktopSignIn initialError={queryError} /> : <BrowserSignIn initialError={queryError} />;
}
