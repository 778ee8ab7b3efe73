import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { ActionDialog } from "./ActionDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { Modal } from "./Modal";
import { SecretResultDialog } from "./SecretResultDialog";

function ConfirmHarness({ busy = false, onConfirm = () => {} }: { busy?: boolean; onConfirm?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Delete project
      </button>
      {open && (
        <ConfirmDialog title="Delete project?" body="This cannot be undone." busy={busy} onConfirm={onConfirm} onCancel={() => setOpen(false)} />
      )}
    </>
  );
}

describe("dialog focus rules", () => {
  it("focuses cancel, locks scrolling, wraps Tab both ways, and on Escape closes and returns focus", async () => {
    const user = userEvent.setup();
    document.body.style.overflow = "auto";
    render(<ConfirmHarness />);
    const opener = screen.getByRole("button", { name: "Delete project" });
    await user.click(opener);

    const dialog = screen.getByRole("alertdialog", { name: "Delete project?" });
    expect(dialog).toHaveAccessibleDescription("This cannot be undone.");
    const cancel = screen.getByRole("button", { name: "Cancel" });
    const confirm = screen.getByRole("button", { name: "Delete" });
    expect(cancel).toHaveFocus();
    expect(document.body.style.overflow).toBe("hidden");

    await user.tab();
    expect(confirm).toHaveFocus();
    await user.tab();
    expect(cancel).toHaveFocus();
    await user.tab({ shift: true });
    expect(confirm).toHaveFocus();

    await user.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(opener).toHaveFocus();
    expect(document.body.style.overflow).toBe("auto");
  });

  it("closes on a click on the backdrop but not on a click inside", async () => {
    const user = userEvent.setup();
    render(<ConfirmHarness />);
    await user.click(screen.getByRole("button", { name: "Delete project" }));
    await user.click(screen.getByText("This cannot be undone."));
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
    await user.click(screen.getByRole("alertdialog").parentElement!);
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });

  it("lets only the innermost dialog answer Escape, and a dialog may claim Escape for itself", async () => {
    const user = userEvent.setup();
    const closeOuter = vi.fn();
    let claim = true;
    function Nested() {
      const [inner, setInner] = useState(false);
      return (
        <Modal title="Outer" onClose={closeOuter}>
          <button type="button" onClick={() => setInner(true)}>
            More
          </button>
          {inner && (
            <Modal title="Inner" onClose={() => setInner(false)} onEscape={() => claim}>
              <button type="button">Inside</button>
            </Modal>
          )}
        </Modal>
      );
    }
    render(<Nested />);
    const more = screen.getByRole("button", { name: "More" });
    await user.click(more);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Inner" })).toBeInTheDocument();
    claim = false;
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Inner" })).not.toBeInTheDocument();
    expect(closeOuter).not.toHaveBeenCalled();
    expect(more).toHaveFocus();
  });

  it("while busy reads Working… and cannot be confirmed again or dismissed by Cancel, Escape or the backdrop", async () => {
    const user = userEvent.setup();
    render(<ConfirmHarness busy />);
    await user.click(screen.getByRole("button", { name: "Delete project" }));
    expect(screen.getByRole("button", { name: "Working…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("alertdialog").parentElement!);
    expect(screen.getByRole("alertdialog", { name: "Delete project?" })).toBeInTheDocument();
  });
});

describe("ActionDialog", () => {
  function Harness({ onConfirm }: { onConfirm: (v: string) => void }) {
    const [value, setValue] = useState("");
    return (
      <ActionDialog
        title="Rename sheet"
        confirmLabel="Rename"
        input={{ label: "Sheet name", value, onChange: setValue }}
        onConfirm={() => onConfirm(value)}
        onCancel={() => {}}
      />
    );
  }

  it("is a plain dialog whose input takes the focus and which cannot confirm a blank value", async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    render(<Harness onConfirm={onConfirm} />);
    expect(screen.getByRole("dialog", { name: "Rename sheet" })).toBeInTheDocument();
    const input = screen.getByRole("textbox", { name: "Sheet name" });
    expect(input).toHaveFocus();
    const rename = screen.getByRole("button", { name: "Rename" });
    expect(rename).toBeDisabled();
    await user.type(input, "   ");
    expect(rename).toBeDisabled();
    await user.type(input, "Q3 plan{Enter}");
    expect(onConfirm).toHaveBeenCalledWith("   Q3 plan");
  });
});

describe("SecretResultDialog", () => {
  it.each([
    ["copies and announces it", async () => undefined, "Copied", "Secret copied to clipboard"],
    ["tells how to copy by hand when the clipboard refuses", async () => Promise.reject(new Error("denied")), "Copy to clipboard", "Automatic copy failed"],
  ])("%s", async (_, writeText, buttonText, announcement) => {
    const user = userEvent.setup();
    Object.defineProperty(navigator, "clipboard", { value: { writeText: vi.fn(writeText) }, configurable: true });
    const onClose = vi.fn();
    render(<SecretResultDialog title="Signing secret" value="whsec_123" onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "Signing secret" })).toHaveAccessibleDescription(
      "Copy this value now. For security, Velmora will not show it again after you close this dialog.",
    );
    await user.click(screen.getByRole("button", { name: "Copy to clipboard" }));
    expect(await screen.findByRole("button", { name: buttonText })).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(announcement);
    if (announcement === "Automatic copy failed") {
      expect(screen.getByText("Automatic copy was unavailable. Select the value above and copy it manually.")).toBeInTheDocument();
    }
    await user.click(screen.getByRole("button", { name: "Done" }));
    expect(onClose).toHaveBeenCalled();
  });
});
