// The choices the companion's settings offer, by platform.
import type { VisibilityMode } from "../desktop/preferences";

export interface Choice<T extends string = string> {
  value: T;
  label: string;
}

export const VISIBILITY_CHOICES: readonly Choice<VisibilityMode>[] = [
  { value: "taskbar", label: "Taskbar" },
  { value: "system_tray", label: "System tray" },
  { value: "both", label: "Both" },
];

export function currentPlatform(): string {
  const nav = navigator as Navigator & { userAgentData?: { platform?: string } };
  return nav.userAgentData?.platform ?? nav.platform ?? "";
}

export function shortcutChoices(platform: string = currentPlatform()): Choice[] {
  if (/mac/i.test(platform)) {
    return [
      { value: "Command+Shift+T", label: "⌘ Shift T" },
      { value: "Command+Alt+T", label: "⌘ Option T" },
      { value: "Command+Shift+Space", label: "⌘ Shift Space" },
    ];
  }
  return [
    { value: "Ctrl+Shift+T", label: "Ctrl + Shift + T" },
    { value: "Ctrl+Alt+T", label: "Ctrl + Alt + T" },
    { value: "Ctrl+Shift+Space", label: "Ctrl + Shift Space" },
    { value: "Alt+Shift+T", label: "Alt + Shift T" },
  ];
}

export function idleMinutesText(minutes: number): string {
  return minutes === 0 ? "Off" : `${minutes} min`;
}
