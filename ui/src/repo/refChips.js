// The reference chips of a log row: one per branch name (local and remote-tracking refs together)
// and one per tag, with their marks and tooltips.
import { dateTimeText } from '@/display/dateTimeText.js';

// The remote whose name followed by "/" begins the ref, the longest such name winning; without
// one, the part before the first "/" and index -1.
export function splitRemoteRef(ref, remotes) {
  let best = null;
  remotes.forEach((remote, index) => {
    if (ref.startsWith(`${remote.name}/`) && (!best || remote.name.length > best.remote.length)) {
      best = { remote: remote.name, index, branch: ref.slice(remote.name.length + 1) };
    }
  });
  if (best) return best;
  const slash = ref.indexOf('/');
  return { remote: slash < 0 ? ref : ref.slice(0, slash), index: -1, branch: slash < 0 ? '' : ref.slice(slash + 1) };
}

export function checkedText(remote) {
  return remote?.checkedAt != null ? `checked ${dateTimeText(remote.checkedAt)}` : 'never checked';
}

export function tagStateText(remote, tag, cell) {
  const checked = checkedText(remote);
  switch (cell?.state) {
    case 'same':
      return `${remote.name}: has ${tag} (${checked})`;
    case 'missing':
      return `${remote.name}: no tag ${tag} (${checked}) — never pushed, or deleted there. Right-click to push it.`;
    case 'different':
      return `${remote.name}: has a tag ${tag} on another commit, ${(cell.serverCommit ?? '').slice(0, 7)} (${checked}). Pushing would be refused.`;
    default:
      return `${remote.name}: tags not checked yet — a fetch or Check remotes lists them`;
  }
}

// What the chips of every row are built from: the remotes, the tag rows by name, the remote refs
// the last check found deleted on the server, and the current branch. Made once per snapshot, so
// a row's chips cost the same with 2,000 branches as with two.
export function makeChipContext({ remotes, tagRows, branchRows, currentBranch }) {
  const deletedRefs = new Set();
  for (const row of branchRows) for (const cell of row.cells) if (cell.deletedOnServer && cell.refName) deletedRefs.add(cell.refName);
  return { remotes, tagRows: new Map(tagRows.map((t) => [t.name, t])), deletedRefs, currentBranch };
}

function branchTitle(chip, remotes) {
  const parts = [];
  if (chip.head) parts.push('on this machine, checked out');
  else if (chip.local) parts.push('on this machine');
  for (const mark of chip.remotes) {
    parts.push(mark.deleted ? `${mark.ref}: deleted on the server (${checkedText(remotes[mark.index])})` : mark.ref);
  }
  return `${chip.name} here: ${parts.join('; ')}. Double-click to ${chip.local ? 'switch to it' : 'check it out'}.`;
}

function tagChip(name, { remotes, tagRows }) {
  const row = tagRows.get(name);
  const cells = row?.cells ?? [];
  const tagRemotes = [];
  let title = `Tag ${name}. `;
  cells.forEach((cell, index) => {
    const remote = remotes[index];
    if (!remote) return;
    if (cell.state === 'same' || cell.state === 'different') tagRemotes.push({ remote: remote.name, index, state: cell.state });
    const text = tagStateText(remote, name, cell);
    title += `${text.endsWith('.') ? text : `${text}.`} `;
  });
  title += 'Double-click to check it out (detached).';
  return {
    key: `t:${name}`,
    kind: 'tag',
    name,
    local: false,
    head: false,
    remotes: [],
    tagRemotes,
    refs: [name],
    primary: name,
    target: { kind: 'commit', id: `refs/tags/${name}` },
    title,
  };
}

// `context`: made by `makeChipContext`.
export function buildChips(refs, context) {
  const { remotes, deletedRefs, currentBranch } = context;
  const branches = new Map();
  const tags = [];
  const branchChip = (name) => {
    if (!branches.has(name)) {
      branches.set(name, { key: `b:${name}`, kind: 'branch', name, local: false, head: false, remotes: [], tagRemotes: [] });
    }
    return branches.get(name);
  };
  for (const ref of refs) {
    if (ref.kind === 'local') {
      const chip = branchChip(ref.name);
      chip.local = true;
      chip.head = ref.name === currentBranch;
    } else if (ref.kind === 'remote') {
      const split = splitRemoteRef(ref.name, remotes);
      branchChip(split.branch).remotes.push({
        remote: split.remote,
        index: split.index,
        ref: ref.name,
        deleted: deletedRefs.has(ref.name),
      });
    } else {
      tags.push(tagChip(ref.name, context));
    }
  }
  const chips = [...branches.values()].map((chip) => {
    chip.remotes.sort((a, b) => a.index - b.index);
    chip.refs = [...(chip.local ? [chip.name] : []), ...chip.remotes.map((mark) => mark.ref)];
    chip.primary = chip.refs[0];
    chip.target = chip.local ? { kind: 'branch', name: chip.name } : { kind: 'remote', name: chip.primary };
    chip.title = branchTitle(chip, remotes);
    return chip;
  });
  const rank = (chip) => (chip.head ? 0 : chip.local ? 1 : 2);
  const ordered = chips.map((chip, order) => ({ chip, order })).sort((a, b) => rank(a.chip) - rank(b.chip) || a.order - b.order);
  return [...ordered.map((entry) => entry.chip), ...tags];
}

const names = (refs) => refs.map((ref) => ref.name).join(', ');

// The lines that say where a commit lies, for a row's tooltip.
export function contextText(context) {
  const lines = [];
  if (context.onLineOf.length > 0) lines.push(`On the first-parent line of: ${names(context.onLineOf)}`);
  for (const merge of context.merged) lines.push(`Merged into ${names(merge.into)} by ${merge.shortId} "${merge.summary}"`);
  lines.push(context.containedIn.length > 0 ? `In: ${names(context.containedIn)}` : 'On no branch');
  return lines.join('\n');
}

// Where a commit without chips lies, as a dashed chip while the pointer is on its row.
export function ghostChip(context, chipContext) {
  if (context.onLineOf.length > 0) {
    const chips = buildChips(context.onLineOf, chipContext);
    return { kind: 'line', chip: chips[0] ?? null, more: chips.length - 1 };
  }
  if (context.merged.length > 0) {
    const chips = buildChips(context.merged[0].into, chipContext);
    return { kind: 'merged', chip: chips[0] ?? null, more: context.merged.length - 1 };
  }
  return { kind: 'none', chip: null, more: 0 };
}
