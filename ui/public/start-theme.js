// The stored theme on the root before the first frame. The stylesheet's default is dark, and the
// application's module, which keeps the theme applied, can run many frames later on a busy
// machine: a light start would flash dark until then. A plain script, so that it runs at once.
(function () {
  try {
    var stored = JSON.parse(localStorage.getItem('morvik:appearance'));
    var theme = stored && stored.theme;
    if (theme === 'system') theme = matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    if (theme === 'light' || theme === 'dark') document.documentElement.setAttribute('data-theme', theme);
  } catch (e) {
    // Nothing stored, or storage unreadable: the default theme.
  }
})();
