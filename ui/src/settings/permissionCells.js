// The permission dialog's cells: a group's or action's mode at one column, drawn dashed when that
// column sets nothing for it, and a session's modes against the repository's result.
import { actionResult, groupById, groupOf, modeRank, oneMode } from './agentRules.js';

export function groupCell(columns, index, group) {
  let mode = 'off';
  for (let i = 0; i <= index; i += 1) if (columns[i].rules[group.id] !== undefined) mode = columns[i].rules[group.id];
  return { mode, dashed: columns[index].rules[group.id] === undefined };
}

export function actionCell(columns, index, action) {
  const { mode } = actionResult(
    columns.slice(0, index + 1).map((c) => c.rules),
    action,
  );
  return { mode, dashed: columns[index].rules[action] === undefined };
}

// A session's own rule for an action (its action rule, else its group rule), or undefined.
export function sessionRule(rules, action) {
  return rules[action] ?? rules[groupOf(action).id];
}

export function sessionMode(rules, action, result) {
  const own = sessionRule(rules, action);
  if (own === undefined) return result[action].mode;
  return own === 'ask' && !groupOf(action).asks ? 'off' : own;
}

export const isExtra = (rules, action, result) => {
  const own = sessionRule(rules, action);
  return own !== undefined && modeRank[own] > modeRank[result[action].mode];
};

export function sessionExtras(rules, result) {
  return Object.keys(result).filter((a) => isExtra(rules, a, result));
}

export function sessionCell(rules, key, result, isGroup = groupById(key) !== undefined) {
  const actions = isGroup ? groupById(key).actions : [key];
  return {
    mode: oneMode(actions.map((a) => sessionMode(rules, a, result))),
    dashed: rules[key] === undefined,
    extra: actions.some((a) => isExtra(rules, a, result)),
  };
}

export function extrasNote(count, session) {
  if (count === 0) return null;
  const head = count === 1 ? '1 extra' : `${count} extras`;
  if (!session.connected) return `${head}: asked when it connects`;
  if (session.confirmed === true) return `${head}: granted to this connection`;
  if (session.confirmed === false) return `${head}: refused for this connection`;
  return `${head}: asked when you close this`;
}
