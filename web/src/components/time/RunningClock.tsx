import type { ClockPreferences } from "../../lib/time/clockPreferences";
import { AnimatedClock } from "./AnimatedClock";
import { useElapsedSeconds } from "./useElapsedSeconds";

interface Props {
  timerStartedAt: string | null | undefined;
  preferences: ClockPreferences;
  className?: string;
}

function Ticking({ timerStartedAt, preferences, className }: Props) {
  return <AnimatedClock elapsedSeconds={useElapsedSeconds(timerStartedAt)} preferences={preferences} className={className} />;
}

/** The animated clock of a running timer; a new start instant starts a fresh count. */
export function RunningClock(props: Props) {
  return <Ticking key={props.timerStartedAt ?? "none"} {...props} />;
}
