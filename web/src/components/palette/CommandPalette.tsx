import { Plus } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useDialogFocus } from "../useDialogFocus";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { useSession } from "../../lib/session/useSession";
import { listTimeEntries, stopTimer } from "../../lib/time/api";
import { listActivities, type ActivityRecord, type ProjectRecord } from "../../lib/time/catalogueApi";
import { listActiveProjects, listClientNames, type ClientName } from "../../lib/time/timesheetsApi";
import { todayLocal } from "../../lib/format/dates";
import { paletteItems, type PaletteItem } from "./paletteItems";
import { rankItems } from "./paletteRanking";
import "./palette.css";

// Activities and clients change rarely: loaded once per client load.
let cachedTasks: Promise<ActivityRecord[]> | undefined;
let cachedClients: Promise<ClientName[]> | undefined;

export function resetPaletteCaches(): void {
  cachedTasks = undefined;
  cachedClients = undefined;
}

interface Props {
  onClose: () => void;
  onAddTime: (projectId: string) => void;
}

export function CommandPalette({ onClose, onAddTime }: Props) {
  const navigate = useNavigate();
  const session = useSession();
  const features = useOrgFeatures();
  const { dialogRef, onBackdropClick } = useDialogFocus(onClose);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [projects, setProjects] = useState<ProjectRecord[]>([]);
  const [tasks, setTasks] = useState<ActivityRecord[]>([]);
  const [clients, setClients] = useState<ClientName[]>([]);
  const [timerRunning, setTimerRunning] = useState(false);
  const [stopping, setStopping] = useState(false);
  const listId = useId();
  const clientsOn = features.enabled("clients");
  const userId = session?.user.id;

  useEffect(() => {
    let live = true;
    const keep = <T,>(setter: (value: T) => void) => (value: T) => live && setter(value);
    listActiveProjects().then(keep(setProjects), () => {});
    cachedTasks ??= listActivities().catch((failure: unknown) => {
      cachedTasks = undefined;
      throw failure;
    });
    cachedTasks.then(keep(setTasks), () => {});
    if (clientsOn) {
      cachedClients ??= listClientNames().catch((failure: unknown) => {
        cachedClients = undefined;
        throw failure;
      });
      cachedClients.then(keep(setClients), () => {});
    }
    const today = todayLocal();
    listTimeEntries({ from: today, to: today, user_id: userId }).then(
      (entries) => live && setTimerRunning(entries.some((e) => e.isRunning)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [clientsOn, userId]);

  const items = useMemo(() => {
    const all = paletteItems({
      role: session?.org.role,
      enabled: features.enabled,
      timerRunning,
      projects: projects.map((p) => ({
        id: p.id,
        name: p.name,
        code: typeof p.code === "string" ? p.code : null,
        clientId: typeof p.clientId === "string" ? p.clientId : null,
      })),
      tasks,
      clients,
    });
    return rankItems(all, query);
  }, [session?.org.role, features.enabled, timerRunning, projects, tasks, clients, query]);

  const current = Math.min(highlight, Math.max(items.length - 1, 0));

  const run = async (item: PaletteItem) => {
    const action = item.action;
    if (action.kind === "navigate") navigate(action.path);
    else if (action.kind === "open-project") navigate(`/projects/${encodeURIComponent(action.projectId)}`);
    else {
      setStopping(true);
      try {
        await stopTimer();
      } catch {
        navigate("/day");
      }
    }
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (items.length === 0) return;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setHighlight((current + 1) % items.length);
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight((current - 1 + items.length) % items.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const item = items[current];
      if (item && !(item.action.kind === "stop-timer" && stopping)) void run(item);
    }
  };

  const activeItem = items[current];
  const optionId = (item: PaletteItem) => `${listId}-${item.id}`;
  const listRef = useRef<HTMLUListElement>(null);
  useEffect(() => {
    if (!activeItem) return;
    const node = document.getElementById(optionId(activeItem));
    node?.scrollIntoView?.({ block: "nearest" });
  });

  return (
    <div className="dialog-backdrop palette-backdrop" onClick={onBackdropClick}>
      <div ref={dialogRef} role="dialog" aria-modal="true" aria-label="Command palette" tabIndex={-1} className="palette">
        <input
          className="palette__input"
          data-autofocus
          aria-controls={listId}
          aria-describedby={`${listId}-active`}
          aria-label="Command palette search"
          placeholder="Jump to a page, project, or task…"
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setHighlight(0);
          }}
          onKeyDown={onKeyDown}
        />
        <p id={`${listId}-active`} className="visually-hidden" aria-live="polite">
          {activeItem ? `${activeItem.label}, ${current + 1} of ${items.length}` : ""}
        </p>
        {items.length === 0 ? (
          <p className="palette__empty" role="status">
            No matches for “{query.trim()}”
          </p>
        ) : (
          <ul ref={listRef} id={listId} aria-label="Command palette results" className="palette__list">
            {items.map((item, index) => {
              const firstOfSection = index === 0 || items[index - 1]!.section !== item.section;
              const disabled = item.action.kind === "stop-timer" && stopping;
              return (
                <li key={item.id}>
                  {firstOfSection && <div className="palette__section">{item.section}</div>}
                  <div className={`palette__item${index === current ? " palette__item--active" : ""}`} onMouseEnter={() => setHighlight(index)}>
                    <button
                      type="button"
                      id={optionId(item)}
                      tabIndex={-1}
                      aria-current={index === current || undefined}
                      disabled={disabled}
                      aria-label={item.section === "Projects" ? `Open ${item.label} dashboard` : undefined}
                      className="palette__option"
                      onClick={() => void run(item)}
                    >
                      <span className="palette__label">{item.label}</span>
                      {item.sublabel && <span className="palette__sublabel">{item.sublabel}</span>}
                      {item.section === "Projects" && <span className="palette__tag">Dashboard</span>}
                    </button>
                    {item.addTimeProjectId && (
                      <button
                        type="button"
                        className="button button--ghost palette__add"
                        aria-label={`Add time to ${item.label}`}
                        onClick={() => onAddTime(item.addTimeProjectId!)}
                      >
                        <Plus size={14} aria-hidden="true" /> Add time
                      </button>
                    )}
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </div>
  );
}
