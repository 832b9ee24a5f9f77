// Words of a changed-file row: its status letter and its label in the list layout.
const letters = { added: 'A', modified: 'M', deleted: 'D', renamed: 'R' };

export const statusLetter = (status) => letters[status] ?? '';

export const renameLabel = (file) => (file.oldPath ? `${file.oldPath} → ${file.path}` : file.path);

// The "+n −m" counts; the minus is U+2212.
export const lineCounts = (file) => ({ added: `+${file.additions}`, deleted: `\u2212${file.deletions}` });

export const diffMark = (kind) => ({ add: '+', del: '-', context: ' ' })[kind] ?? '';

// Whether a closed folder row holds the selected path.
export const holdsSelected = (row, selected) => row.kind === 'folder' && !row.open && selected != null && row.leaves.includes(selected);
