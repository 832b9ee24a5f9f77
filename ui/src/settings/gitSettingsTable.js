// The Git settings the editor knows, in the editor's order.

const overHelp = 'Set here, it goes over the repository’s own .git/config.';
const rewriteExample = 'https://github.com/ -> git@github.com:';

export const gitSettingRows = [
  {
    id: 'ignore',
    label: 'Ignore patterns',
    key: 'core.excludesFile',
    kind: 'list',
    unset: 'none',
    help: 'Patterns ignored in every repository here, besides its own .gitignore. One per line, as in a .gitignore.',
    placeholder: '*.log\n.DS_Store',
  },
  {
    id: 'attributes',
    label: 'Attributes',
    key: 'core.attributesFile',
    kind: 'list',
    unset: 'none',
    rescans: true,
    help: 'Attributes for every repository here, besides its own .gitattributes. One per line, as in a .gitattributes.',
    placeholder: '*.png binary',
  },
  {
    id: 'autocrlf',
    label: 'Line endings',
    key: 'core.autocrlf',
    kind: 'choice',
    unset: 'never convert',
    rescans: true,
    help: 'Converting line endings between the files you edit and what is committed.',
    choices: [
      ['true', 'CRLF in files, LF in commits (true)'],
      ['input', 'LF in commits, files as they are (input)'],
      ['false', 'Never convert (false)'],
    ],
  },
  {
    id: 'safecrlf',
    label: 'Line-ending check',
    key: 'core.safecrlf',
    kind: 'choice',
    unset: 'don’t check',
    help: 'What to do when converting line endings would change a file irreversibly.',
    choices: [
      ['true', 'Refuse a conversion that can’t be undone (true)'],
      ['warn', 'Warn about it (warn)'],
      ['false', 'Don’t check (false)'],
    ],
  },
  {
    id: 'filemode',
    label: 'File mode changes',
    key: 'core.filemode',
    kind: 'choice',
    unset: 'as the repository detected',
    rescans: true,
    over: true,
    help: `Whether a file made executable, or no longer, shows as modified. ${overHelp}`,
    choices: [
      ['true', 'Count as changes (true)'],
      ['false', 'Ignore (false)'],
    ],
  },
  {
    id: 'ignorecase',
    label: 'Case-insensitive names',
    key: 'core.ignorecase',
    kind: 'choice',
    unset: 'as the repository detected',
    rescans: true,
    over: true,
    help: `${overHelp} Only change it for a repository on a file system it got wrong.`,
    choices: [
      ['true', 'Names differing only in case are one file (true)'],
      ['false', 'Case matters (false)'],
    ],
  },
  {
    id: 'symlinks',
    label: 'Symbolic links',
    key: 'core.symlinks',
    kind: 'choice',
    unset: 'as the repository detected',
    rescans: true,
    over: true,
    help: overHelp,
    choices: [
      ['true', 'Check out as links (true)'],
      ['false', 'As plain files holding the target (false)'],
    ],
  },
  {
    id: 'longpaths',
    label: 'Long paths (Windows)',
    key: 'core.longpaths',
    kind: 'choice',
    unset: 'don’t',
    help: 'Windows only: lets checkouts write paths longer than 260 characters.',
    choices: [
      ['true', 'Allow paths over 260 characters (true)'],
      ['false', 'Don’t (false)'],
    ],
  },
  {
    id: 'url_rewrites',
    label: 'URL rewrites',
    key: 'url.<to>.insteadOf',
    kind: 'list',
    unset: 'none',
    help: 'A remote URL starting with the first part is used as the second. One per line: from -> to.',
    placeholder: rewriteExample,
  },
  {
    id: 'push_url_rewrites',
    label: 'URL rewrites for push',
    key: 'url.<to>.pushInsteadOf',
    kind: 'list',
    unset: 'none',
    help: 'The same, for pushing only. One per line: from -> to.',
    placeholder: rewriteExample,
  },
  {
    id: 'lfs_storage',
    label: 'LFS storage',
    key: 'lfs.storage',
    kind: 'path',
    unset: 'the repository’s .git/lfs',
    help: 'Where LFS files are kept. A relative path is taken from the repository’s git folder. ~/ means Morvik’s own folder, not your home: give a full path.',
    placeholder: '/data/lfs',
  },
  {
    id: 'fetch_prune',
    label: 'Prune deleted branches',
    key: 'fetch.prune',
    kind: 'choice',
    unset: 'keep them',
    help: 'On fetch and pull, whether remote-tracking branches the server deleted go too.',
    choices: [
      ['true', 'Remove remote branches deleted on the server (true)'],
      ['false', 'Keep them (false)'],
    ],
  },
  {
    id: 'trusted_folders',
    label: 'Trusted folders',
    key: 'safe.directory',
    kind: 'list',
    unset: 'none',
    programOnly: true,
    help: 'Repositories owned by another user that Morvik may open anyway. One folder per line; * trusts all.',
    placeholder: '/srv/shared/repo',
  },
];

export const rowById = (id) => gitSettingRows.find((r) => r.id === id);

export function rowsFor(kind) {
  return kind === 'morvik' ? gitSettingRows : gitSettingRows.filter((r) => !r.programOnly);
}

export function choiceLabel(row, value) {
  return row.choices?.find(([v]) => v === value)?.[1] ?? value;
}

// Keys of a repository's own configuration that make it read other files.
export const readsOtherFiles = [
  { match: (k) => k === 'include.path', reason: 'also read: what it sets counts as the repository’s own and outranks Morvik’s settings' },
  {
    match: (k) => k.startsWith('includeif.') && k.endsWith('.path'),
    reason: 'also read when its condition holds: what it sets outranks Morvik’s settings',
  },
  { match: (k) => k === 'core.excludesfile', reason: 'ignore patterns read from this file instead of Morvik’s Ignore patterns' },
  { match: (k) => k === 'core.attributesfile', reason: 'attributes read from this file instead of Morvik’s Attributes' },
];
