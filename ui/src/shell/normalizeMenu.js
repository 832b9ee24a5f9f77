// Tidying a menu list: no divider first, none twice in a row and none last, in every submenu too.
export const divider = 'divider';

export function normalizeMenu(items) {
  const tidied = [];
  for (const item of items ?? []) {
    if (item === divider) {
      if (tidied.length > 0 && tidied[tidied.length - 1] !== divider) tidied.push(divider);
      continue;
    }
    tidied.push(item.children ? { ...item, children: normalizeMenu(item.children) } : item);
  }
  while (tidied[tidied.length - 1] === divider) tidied.pop();
  return tidied;
}
