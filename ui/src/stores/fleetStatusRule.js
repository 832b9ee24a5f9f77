// Replies and events may arrive out of order: a status replaces the stored one only when it is not
// older, by its revision.
export function acceptsFleetStatus(stored, incoming) {
  return stored == null || incoming.revision >= stored.revision;
}
