/**
 * Browsers take focus away from a control that becomes disabled (it lands on
 * the body); jsdom leaves it there. A test of where focus goes after a busy
 * state calls this to get the browsers' behaviour for its file.
 */
export function blurControlsWhenDisabled(): void {
  let observer: MutationObserver | undefined;
  beforeEach(() => {
    observer = new MutationObserver((changes) => {
      for (const change of changes) {
        const target = change.target as HTMLButtonElement;
        if (target !== document.activeElement || !target.matches(":disabled")) continue;
        // jsdom's blur ignores an element it no longer counts as focusable.
        target.disabled = false;
        target.blur();
        target.disabled = true;
      }
    });
    observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: ["disabled"] });
  });
  afterEach(() => observer?.disconnect());
}
