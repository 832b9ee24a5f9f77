// The ignore patterns offered for a new file or folder. Names are escaped, so that a pattern made
// from "[draft].txt" or "a*b.txt" ignores exactly that file and no other.

// Git's wildcard characters and the backslash take a backslash; trailing blanks, which git would
// drop, are kept by escaping each of them.
export function escapePattern(text) {
  const escaped = text.replace(/[\\*?[]/g, (c) => `\\${c}`);
  const trailing = escaped.match(/ +$/)?.[0].length ?? 0;
  return trailing === 0 ? escaped : escaped.slice(0, -trailing) + '\\ '.repeat(trailing);
}

// Each choice: the label shown and the pattern written.
export function fileIgnoreChoices(path) {
  const slash = path.lastIndexOf('/');
  const name = path.slice(slash + 1);
  const choices = [{ label: `This file (/${path})`, pattern: `/${escapePattern(path)}` }];
  const dot = name.lastIndexOf('.');
  if (dot > 0) {
    const ext = name.slice(dot);
    choices.push({ label: `Every *${ext} file`, pattern: `*${escapePattern(ext)}` });
  }
  if (slash > 0) {
    const folder = path.slice(0, slash);
    choices.push({ label: `Its folder (/${folder}/)`, pattern: `/${escapePattern(folder)}/` });
  }
  return choices;
}

export function folderIgnoreChoices(folder) {
  return [{ label: `This folder (/${folder}/)`, pattern: `/${escapePattern(folder)}/` }];
}
