// The region states and bounds kept in the result editor's own state, so that its undo history
// restores ticks, picks and typing alike.
import { invertedEffects } from '@codemirror/commands';
import { StateEffect, StateField } from '@codemirror/state';
import { mapBounds } from './mergeModel.js';

// A change of the states, with the bounds of the new text.
export const setRegions = StateEffect.define();

export const regionField = StateField.define({
  create: () => ({ states: [], bounds: [0] }),
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setRegions)) return effect.value;
    if (!tr.docChanged) return value;
    return { states: value.states, bounds: mapBounds(value.bounds, (pos, assoc) => tr.changes.mapPos(pos, assoc), tr.newDoc.length) };
  },
});

const undoRegions = invertedEffects.of((tr) => (tr.effects.some((e) => e.is(setRegions)) ? [setRegions.of(tr.startState.field(regionField))] : []));

export const regionState = (initial) => [regionField.init(() => initial), undoRegions];
