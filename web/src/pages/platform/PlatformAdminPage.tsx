import { useCallback, useEffect, useState } from "react";
import { Banner } from "../../components/Banner";
import { EmptyState } from "../../components/EmptyState";
import { PageHeader } from "../../components/PageChrome";
import { getMe } from "../../lib/api/auth";
import { OrganisationsSection } from "./OrganisationsSection";
import { PlatformAdminsSection } from "./PlatformAdminsSection";
import { RuntimeSettingsSection } from "./RuntimeSettingsSection";
import "./platform.css";

type Access = "checking" | "failed" | "denied" | "granted";
type Section = "parameters" | "orgs" | "admins";

const SECTION_NAMES: Record<Section, string> = {
  parameters: "Runtime parameters",
  orgs: "Organisations",
  admins: "Platform admins",
};

/** Page-level load failures, one per section, shown together in one banner. */
function useLoadErrors() {
  const [errors, setErrors] = useState<Partial<Record<Section, string>>>({});
  const reporter = useCallback(
    (section: Section) => (message: string | undefined) => setErrors((all) => (all[section] === message ? all : { ...all, [section]: message })),
    [],
  );
  const shown = (Object.keys(SECTION_NAMES) as Section[]).flatMap((section) =>
    errors[section] ? [`${SECTION_NAMES[section]}: ${errors[section]}`] : [],
  );
  return { errors: shown, reporter };
}

export default function PlatformAdminPage() {
  const [access, setAccess] = useState<Access>("checking");
  const { errors, reporter } = useLoadErrors();
  const [reporters] = useState(() => ({ parameters: reporter("parameters"), orgs: reporter("orgs"), admins: reporter("admins") }));

  useEffect(() => {
    let live = true;
    getMe().then(
      (me) => live && setAccess(me.isPlatformAdmin ? "granted" : "denied"),
      () => live && setAccess("failed"),
    );
    return () => {
      live = false;
    };
  }, []);

  if (access === "checking") {
    return (
      <div className="status-screen" role="status">
        Checking access…
      </div>
    );
  }
  if (access === "failed") {
    return <EmptyState title="Could not verify access" description="The platform-admin check failed. Reload the page to try again." />;
  }
  if (access === "denied") {
    return <EmptyState title="Access restricted" description="This area is limited to platform administrators." />;
  }

  return (
    <div className="platform">
      <PageHeader title="Platform admin" />
      <nav className="platform__sections" aria-label="Console sections">
        <a href="#runtime-settings">Runtime settings</a>
        <a href="#organisations">Organisations</a>
        <a href="#platform-admins">Platform admins</a>
      </nav>
      {errors.length > 0 && (
        <Banner variant="danger">
          {errors.map((message) => (
            <p key={message}>{message}</p>
          ))}
        </Banner>
      )}
      <RuntimeSettingsSection onLoadError={reporters.parameters} />
      <OrganisationsSection onLoadError={reporters.orgs} />
      <PlatformAdminsSection onLoadError={reporters.admins} />
    </div>
  );
}
