// Drives the native sign-in from the desktop card: one attempt at a time,
// each with a two-minute limit, cancellable, and a pending sign-in of an
// earlier window resumed on arrival.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { isNativeSignInPending, clearNativeSignInPending } from "../../lib/auth/pending";
import {
  listenNativeAuthCallback,
  openExternalUrl,
  resumeNativeSignIn,
  startNativeSignIn,
} from "../../lib/auth/nativeSignIn";
import {
  RESUME_FAILED_TEXT,
  SIGN_IN_FAILED_TEXT,
  SIGN_IN_TIMED_OUT_TEXT,
  clientKindFromUserAgent,
} from "../../lib/auth/signInTexts";
import { serviceBaseUrl } from "../../lib/config";

export const SIGN_IN_LIMIT_MS = 120_000;

export interface DesktopSignIn {
  inProgress: boolean;
  error: string | null;
  setError: (text: string | null) => void;
  start: () => void;
  cancel: () => void;
}

export function useDesktopSignIn(enabled: boolean, initialError: string | null): DesktopSignIn {
  const navigate = useNavigate();
  const [inProgress, setInProgress] = useState(false);
  const [error, setError] = useState<string | null>(initialError);
  const attempt = useRef<AbortController | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const resumeListener = useRef<(() => void) | null>(null);

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const stopWaiting = useCallback(() => {
    stopTimer();
    attempt.current?.abort();
    attempt.current = null;
    resumeListener.current?.();
    resumeListener.current = null;
  }, []);

  const startTimer = useCallback(
    (controller: AbortController) => {
      timer.current = setTimeout(() => {
        if (attempt.current !== controller) return;
        stopWaiting();
        setInProgress(false);
        setError(SIGN_IN_TIMED_OUT_TEXT);
      }, SIGN_IN_LIMIT_MS);
    },
    [stopWaiting],
  );

  const succeed = useCallback(
    (controller: AbortController) => {
      if (attempt.current !== controller) return;
      stopWaiting();
      setInProgress(false);
      navigate("/track", { replace: true });
    },
    [navigate, stopWaiting],
  );
  const failWith = useCallback(
    (controller: AbortController, text: string) => {
      if (attempt.current !== controller) return;
      stopWaiting();
      setInProgress(false);
      setError(text);
    },
    [stopWaiting],
  );

  const start = useCallback(() => {
    stopWaiting();
    setError(null);
    setInProgress(true);
    const controller = new AbortController();
    attempt.current = controller;
    startTimer(controller);
    const client = clientKindFromUserAgent();
    void startNativeSignIn({
      base: serviceBaseUrl(),
      client,
      signal: controller.signal,
      openUrl: openExternalUrl,
      listen: (handler) => listenNativeAuthCallback(handler, client),
      onSuccess: () => succeed(controller),
      onError: (text) => failWith(controller, text),
    });
  }, [failWith, startTimer, stopWaiting, succeed]);

  const cancel = useCallback(() => {
    stopWaiting();
    clearNativeSignInPending();
    setInProgress(false);
    setError(null);
  }, [stopWaiting]);

  // A sign-in started by an earlier window (or run) may still come back here.
  useEffect(() => {
    if (!enabled || !isNativeSignInPending()) return undefined;
    const controller = new AbortController();
    attempt.current = controller;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the pending record lives outside React
    setInProgress(true);
    startTimer(controller);
    listenNativeAuthCallback(async (callback) => {
      if (attempt.current !== controller) return;
      try {
        if (await resumeNativeSignIn(callback)) succeed(controller);
      } catch (failure) {
        failWith(controller, failure instanceof Error && failure.message ? failure.message : SIGN_IN_FAILED_TEXT);
      }
    }).then(
      (unlisten) => {
        if (attempt.current === controller) resumeListener.current = unlisten;
        else unlisten();
      },
      () => failWith(controller, RESUME_FAILED_TEXT),
    );
    return stopWaiting;
  }, [enabled, failWith, startTimer, stopWaiting, succeed]);

  // Leaving the page ends whatever is running.
  useEffect(() => stopWaiting, [stopWaiting]);

  return { inProgress, error, setError, start, cancel };
}
