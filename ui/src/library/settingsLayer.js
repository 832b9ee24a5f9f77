// A Git settings layer as the forms compare and send it: only its parts that hold entries.

const hasEntries = (part) =>
  part != null && (Array.isArray(part) ? part.length > 0 : typeof part !== 'object' || Object.keys(part).length > 0);

export function reducedLayer(layer) {
  return Object.fromEntries(Object.entries(layer ?? {}).filter(([, part]) => hasEntries(part)));
}

export function layerChanged(working, former) {
  return JSON.stringify(reducedLayer(working)) !== JSON.stringify(reducedLayer(former));
}

// The words for what a profile gives: its key and its merge preference.
export function mergeText(alwaysMergeCommit) {
  return alwaysMergeCommit ? 'always a merge commit' : 'fast-forward when possible';
}
