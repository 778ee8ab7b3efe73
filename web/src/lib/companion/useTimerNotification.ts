// Keeps the mobile shell's timer notification in step with the running
// timer once the first load is done, and holds the warning the view shows
// when notifications cannot be used.
import { useEffect, useState } from "react";
import { hostFacility, hostInvoke } from "../host/bridge";
import { permissionAnswer, syncTimerNotification, type NotificationPort, type NotifiedTimer } from "./timerNotification";

export const hostNotifications: NotificationPort = {
  isPermissionGranted: async () => (await hostFacility<boolean>("notification.is_permission_granted")) === true,
  requestPermission: async () => permissionAnswer(await hostFacility<string>("notification.request_permission")),
  start: async (args) => {
    await hostInvoke("start_timer_notification", args);
  },
  stop: async () => {
    await hostInvoke("stop_timer_notification");
  },
};

export interface TimerNotificationView {
  warning: string | null;
  /** Clears the warning and asks again. */
  retry: () => void;
  dismiss: () => void;
}

export function useTimerNotification(enabled: boolean, loaded: boolean, timer: NotifiedTimer | null, port: NotificationPort = hostNotifications): TimerNotificationView {
  const [warning, setWarning] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const running = timer !== null;
  const label = timer?.label ?? null;
  const startedAt = timer?.timerStartedAt ?? null;

  useEffect(() => {
    if (!enabled || !loaded) return;
    let current = true;
    void syncTimerNotification(port, running ? { label, timerStartedAt: startedAt } : null, Date.now()).then((outcome) => {
      if (!current) return;
      if ("warning" in outcome) setWarning(outcome.warning);
      else if ("cleared" in outcome) setWarning(null);
    });
    return () => {
      current = false;
    };
  }, [enabled, loaded, running, label, startedAt, attempt, port]);

  return {
    warning,
    retry: () => {
      setWarning(null);
      setAttempt((n) => n + 1);
    },
    dismiss: () => setWarning(null),
  };
}
