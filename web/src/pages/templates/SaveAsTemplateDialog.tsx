import { useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { Modal } from "../../components/Modal";
import { TemplateVisibilitySelect } from "../../components/TemplateVisibilitySelect";
import { failureText } from "../../lib/projects/failureText";
import type { TemplateVisibility } from "../../lib/templates/template";
import { saveProjectAsTemplate } from "../../lib/templates/templatesApi";
import { TextField } from "../projects/dashboard/FormField";
import "../../components/admin/admin.css";

interface Props {
  project: { id: string; name: string };
  canShare: boolean;
  onClose: () => void;
  onSaved: () => void;
}

export function SaveAsTemplateDialog({ project, canShare, onClose, onSaved }: Props) {
  const [name, setName] = useState(`${project.name} template`);
  const [description, setDescription] = useState("");
  const [visibility, setVisibility] = useState<TemplateVisibility>("personal");
  const [error, setError] = useState<string | undefined>();
  const [saving, setSaving] = useState(false);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (name.trim() === "") {
      setError("Template name is required");
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await saveProjectAsTemplate(project.id, { name: name.trim(), description: description.trim() || null, visibility });
      onSaved();
    } catch (failure) {
      setError(failureText(failure, "Failed to save template"));
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Save project as template"
      description="Billing, budgets, phases and activity allocations will be included. Client, dates, people and project history will not be copied."
      onClose={onClose} busy={saving}
    >
      <form className="admin-form" onSubmit={(event) => void save(event)} noValidate>
        <TextField label="Template name" value={name} maxLength={255} onChange={setName} data-autofocus />
        <TextField label="Description" value={description} placeholder="When should this template be used?" onChange={setDescription} />
        <TemplateVisibilitySelect value={visibility} onChange={setVisibility} canShare={canShare} />
        {error && <Banner variant="danger">{error}</Banner>}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose} disabled={saving}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Saving…" : "Save template"}
          </button>
        </div>
      </form>
    </Modal>
  );
}
