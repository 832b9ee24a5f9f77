// The window-wide keys: F1 toggles the help pane, Ctrl+P (or the command key with P) the quick
// switcher, wherever the focus is.
export function shellKeyAction(event) {
  if (event.key === 'F1') return 'help';
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'p') return 'switcher';
  return null;
}
