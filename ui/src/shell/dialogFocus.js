// Where the focus goes when a dialog or a question opens: the first field, else the default
// button (the primary one, else a confirmation's action), so that typing or Enter works at once.
const FIELDS =
  'input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]):not(:disabled), textarea:not(:disabled), select:not(:disabled)';
const DEFAULT_BUTTONS = ['button.primary:not(:disabled)', 'button.danger-fill:not(:disabled)'];

// Leaves the focus alone when it is inside already (the content placed it itself).
export function focusDefault(el) {
  if (!el || el.contains(document.activeElement)) return;
  const target = [FIELDS, ...DEFAULT_BUTTONS].map((selector) => el.querySelector(selector)).find(Boolean);
  target?.focus();
}
