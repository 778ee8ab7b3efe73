export const OPEN_GLOBAL_ADD_TIME_EVENT = "orvane:open-global-add-time";
export const MY_WORK_CONFIG_CHANGED_EVENT = "orvane:my-work-report-config-changed";

/** Asks the frame to open the add-entry dialog for a project. */
export function openGlobalAddTime(projectId: string): void {
  window.dispatchEvent(new CustomEvent(OPEN_GLOBAL_ADD_TIME_EVENT, { detail: { projectId } }));
}
