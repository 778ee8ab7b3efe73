// Runs before any stylesheet so that the first frame already has the right
// theme. Loaded as a plain script from the page's own origin (the desktop
// host's security policy forbids inline scripts).
(function () {
  try {
    var stored = null;
    try {
      stored = window.localStorage.getItem("ov_theme");
    } catch {
      stored = null;
    }
    var theme = stored === "dark" || stored === "light" ? stored : null;
    if (!theme) {
      var dark = false;
      try {
        dark = window.matchMedia("(prefers-color-scheme: dark)").matches;
      } catch {
        dark = false;
      }
      theme = dark ? "dark" : "light";
    }
    document.documentElement.setAttribute("data-theme", theme);
  } catch {
    // The stylesheet's light default applies.
  }
})();
