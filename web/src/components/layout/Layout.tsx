import { LogOut, Menu, Moon, Search, Sun, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { BrandMark } from "../BrandMark";
import { CommandPalette } from "../palette/CommandPalette";
import { PetWidget } from "../pet/PetWidget";
import { focusableWithin } from "../useDialogFocus";
import { getMe, signOut } from "../../lib/api/auth";
import { prefetchClientSummary } from "../../lib/api/clientSummary";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { useSession } from "../../lib/session/useSession";
import { THEME_CHANGE_EVENT, applyTheme, readAppliedTheme, type Theme } from "../../lib/theme";
import { hasMyWorkReport } from "../../lib/time/timesheetsApi";
import { GlobalAddEntryDialog } from "./GlobalAddEntryDialog";
import { isLinkActive, navigationGroups, searchShortcutHint, type NavLink } from "./navigation";
import { MY_WORK_CONFIG_CHANGED_EVENT, OPEN_GLOBAL_ADD_TIME_EVENT } from "./openGlobalAddTime";
import { useNarrowWindow } from "./useNarrowWindow";
import "./layout.css";

const CLIENT_SUMMARY_WARMUP_MS = 750;

function anotherDialogOpen(): boolean {
  return document.querySelector('[role="dialog"]') !== null;
}

/** The frame of every browser page: navigation, search, sign-out, theme, palette and add-entry dialog. */
export function Layout({ children }: { children: ReactNode }) {
  const session = useSession();
  const features = useOrgFeatures();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const narrow = useNarrowWindow();
  const [menuOpen, setMenuOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [addProjectId, setAddProjectId] = useState<string | undefined>();
  const [myWork, setMyWork] = useState(false);
  const [platformAdmin, setPlatformAdmin] = useState(false);
  const [theme, setTheme] = useState<Theme>(() => readAppliedTheme());
  const sidebarRef = useRef<HTMLElement>(null);
  const menuButtonRef = useRef<HTMLButtonElement>(null);
  const userId = session?.user.id;
  const role = session?.org.role;
  const manager = role === "admin" || role === "manager";
  const clientsOn = features.enabled("clients");

  // My Work availability: on first show, when the user changes and when the report changes.
  useEffect(() => {
    let live = true;
    const check = () =>
      hasMyWorkReport().then(
        (configured) => live && setMyWork(configured),
        () => live && setMyWork(false),
      );
    void check();
    window.addEventListener(MY_WORK_CONFIG_CHANGED_EVENT, check);
    return () => {
      live = false;
      window.removeEventListener(MY_WORK_CONFIG_CHANGED_EVENT, check);
    };
  }, [userId]);

  useEffect(() => {
    let live = true;
    getMe().then(
      (me) => live && setPlatformAdmin(me.isPlatformAdmin),
      () => live && setPlatformAdmin(false),
    );
    return () => {
      live = false;
    };
  }, [userId]);

  useEffect(() => {
    if (!clientsOn || !manager) return;
    const timer = window.setTimeout(prefetchClientSummary, CLIENT_SUMMARY_WARMUP_MS);
    return () => window.clearTimeout(timer);
  }, [clientsOn, manager]);

  useEffect(() => {
    const onTheme = (event: Event) => setTheme((event as CustomEvent<Theme>).detail === "dark" ? "dark" : "light");
    window.addEventListener(THEME_CHANGE_EVENT, onTheme);
    return () => window.removeEventListener(THEME_CHANGE_EVENT, onTheme);
  }, []);

  useEffect(() => {
    const onAddTime = (event: Event) => {
      const projectId = (event as CustomEvent<{ projectId?: unknown } | null>).detail?.projectId;
      if (typeof projectId !== "string" || projectId === "") return;
      setPaletteOpen(false);
      setAddProjectId(projectId);
    };
    window.addEventListener(OPEN_GLOBAL_ADD_TIME_EVENT, onAddTime);
    return () => window.removeEventListener(OPEN_GLOBAL_ADD_TIME_EVENT, onAddTime);
  }, []);

  // Command/Control+K is heard before any other handler.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== "k") return;
      event.preventDefault();
      event.stopPropagation();
      setPaletteOpen((open) => {
        if (open) return false;
        return !anotherDialogOpen();
      });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  // Growing past the narrow width closes the menu.
  const [wasNarrow, setWasNarrow] = useState(narrow);
  if (wasNarrow !== narrow) {
    setWasNarrow(narrow);
    if (!narrow) setMenuOpen(false);
  }

  const closeMenu = useCallback((returnFocus: boolean) => {
    setMenuOpen(false);
    if (returnFocus) menuButtonRef.current?.focus();
  }, []);

  useEffect(() => {
    if (!menuOpen) return;
    const sidebar = sidebarRef.current;
    const previousOverflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    const frame = window.requestAnimationFrame(() => {
      if (sidebar) focusableWithin(sidebar)[0]?.focus();
    });
    const onKey = (event: KeyboardEvent) => {
      if (!sidebar) return;
      if (event.key === "Escape") {
        event.preventDefault();
        closeMenu(true);
        return;
      }
      if (event.key !== "Tab") return;
      const focusable = focusableWithin(sidebar);
      if (focusable.length === 0) return;
      const first = focusable[0]!;
      const last = focusable[focusable.length - 1]!;
      if (event.shiftKey && document.activeElement === first) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && document.activeElement === last) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      window.cancelAnimationFrame(frame);
      document.removeEventListener("keydown", onKey);
      document.body.style.overflow = previousOverflow;
    };
  }, [menuOpen, closeMenu]);

  const groups = navigationGroups({ role, enabled: features.enabled, myWorkConfigured: myWork, platformAdmin });
  const hint = searchShortcutHint(navigator.platform ?? "", navigator.userAgent ?? "");
  const hidden = narrow && !menuOpen;

  const linkProps = (link: NavLink) =>
    link.path === "/clients" && manager ? { onMouseEnter: prefetchClientSummary, onFocus: prefetchClientSummary } : {};

  const onSignOut = async () => {
    await signOut();
    navigate("/login");
  };

  return (
    <div className={`layout${narrow ? " layout--narrow" : ""}${menuOpen ? " layout--menu-open" : ""}`}>
      {narrow && (
        <header className="layout__topbar">
          <button
            ref={menuButtonRef}
            type="button"
            className="button button--ghost layout__menu-button"
            aria-label={menuOpen ? "Close navigation menu" : "Open navigation menu"}
            aria-expanded={menuOpen}
            aria-controls="layout-sidebar"
            onClick={() => (menuOpen ? closeMenu(true) : setMenuOpen(true))}
          >
            {menuOpen ? <X size={20} aria-hidden="true" /> : <Menu size={20} aria-hidden="true" />}
          </button>
          <span className="layout__wordmark">Velmora Time</span>
        </header>
      )}
      {narrow && menuOpen && <div className="layout__scrim" onClick={() => closeMenu(true)} aria-hidden="true" />}
      <aside
        id="layout-sidebar"
        ref={sidebarRef}
        className="layout__sidebar"
        aria-label="Sidebar"
        aria-hidden={hidden || undefined}
        inert={hidden}
      >
        <div className="layout__brand">
          <BrandMark />
          {session?.org.name && <p className="layout__org">{session.org.name}</p>}
        </div>
        <nav className="layout__nav" aria-label="Main">
          {groups.map((group) => (
            <div key={group.label} className="layout__group">
              <p className="layout__group-label" id={`nav-group-${group.label}`}>
                {group.label}
              </p>
              <ul aria-labelledby={`nav-group-${group.label}`} className="layout__links">
                {group.links.map((link) => {
                  const active = isLinkActive(link, pathname);
                  return (
                    <li key={link.path}>
                      <Link
                        to={link.path}
                        className={`layout__link${active ? " layout__link--active" : ""}`}
                        aria-current={active ? "page" : undefined}
                        onClick={() => setMenuOpen(false)}
                        {...linkProps(link)}
                      >
                        {link.label}
                      </Link>
                    </li>
                  );
                })}
              </ul>
            </div>
          ))}
        </nav>
        <div className="layout__footer">
          {features.enabled("companion_pet") && <PetWidget size="compact" />}
          {session?.user.name && <p className="layout__user">{session.user.name}</p>}
          <button type="button" className="button button--ghost layout__footer-button" onClick={() => setPaletteOpen(true)} aria-keyshortcuts="Control+K Meta+K">
            <Search size={16} aria-hidden="true" /> Search <kbd className="layout__kbd">{hint}</kbd>
          </button>
          <div className="layout__footer-row">
            <button type="button" className="button button--ghost layout__footer-button" onClick={() => void onSignOut()}>
              <LogOut size={16} aria-hidden="true" /> Sign out
            </button>
            <button
              type="button"
              className="button button--ghost layout__theme"
              aria-label={theme === "dark" ? "Switch to light theme" : "Switch to dark theme"}
              aria-pressed={theme === "dark"}
              onClick={() => applyTheme(theme === "dark" ? "light" : "dark")}
            >
              {theme === "dark" ? <Sun size={16} aria-hidden="true" /> : <Moon size={16} aria-hidden="true" />}
            </button>
          </div>
        </div>
      </aside>
      <main className="layout__content" id="main-content">
        {children}
      </main>
      {paletteOpen && (
        <CommandPalette
          onClose={() => setPaletteOpen(false)}
          onAddTime={(projectId) => {
            setPaletteOpen(false);
            setAddProjectId(projectId);
          }}
        />
      )}
      {addProjectId && <GlobalAddEntryDialog key={addProjectId} projectId={addProjectId} onClose={() => setAddProjectId(undefined)} />}
    </div>
  );
}
