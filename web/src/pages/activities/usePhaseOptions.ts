import { useEffect, useState } from "react";
import { listPhaseCatalog, listProjectPhaseRows } from "../../lib/activities/api";
import type { PhaseOption } from "../../lib/activities/model";
import { distinctPhaseOptions } from "../../lib/phases/distinctPhaseOptions";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";

/**
 * The phases activities may be limited to: the active catalog, or with the
 * catalog switched off the phases projects already have. A failed read
 * offers none; the rest of the page still works.
 */
export function usePhaseOptions(): PhaseOption[] {
  const { loading, enabled } = useOrgFeatures();
  const catalogOn = enabled("project_phases");
  const [options, setOptions] = useState<PhaseOption[]>([]);
  useEffect(() => {
    if (loading) return;
    let live = true;
    (catalogOn ? listPhaseCatalog() : listProjectPhaseRows()).then(
      (phases) => live && setOptions(distinctPhaseOptions(phases)),
      () => live && setOptions([]),
    );
    return () => {
      live = false;
    };
  }, [loading, catalogOn]);
  return options;
}
