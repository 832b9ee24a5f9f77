// Dragging repositories and projects between the library's profiles and projects, shared by the
// sidebar and the tree so that an item dragged in one can be dropped on the other.
import { shallowRef } from 'vue';

const item = shallowRef(null);
const dropKey = shallowRef(null);

// `zone`: `key`, `profileId`, `projectId` (null for the profile itself).
export function mayTake(dragged, zone) {
  if (!dragged) return false;
  if (dragged.kind === 'project') return zone.projectId == null && zone.profileId !== dragged.project.profileId;
  const repo = dragged.repo;
  return zone.profileId !== repo.profileId || (zone.projectId ?? null) !== (repo.projectId ?? null);
}

function start(event, dragged) {
  event.stopPropagation();
  item.value = dragged;
  const text = dragged.kind === 'repo' ? dragged.repo.path : dragged.project.name;
  event.dataTransfer?.setData('text/plain', text);
  if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
}

function end() {
  item.value = null;
  dropKey.value = null;
}

function over(event, zone) {
  if (!mayTake(item.value, zone)) return;
  event.preventDefault();
  event.stopPropagation();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
  dropKey.value = zone.key;
}

function leave(event, zone) {
  if (dropKey.value !== zone.key) return;
  const to = event.relatedTarget;
  if (to && event.currentTarget?.contains?.(to)) return;
  dropKey.value = null;
}

function drop(event, zone) {
  const dragged = item.value;
  if (!mayTake(dragged, zone)) return null;
  event.preventDefault();
  event.stopPropagation();
  end();
  return dragged;
}

// The listeners of a drop zone; a drop there is emitted as `move-repo` (repository, profile id,
// project id or null) or `move-project` (project, profile id).
function zoneListeners(zone, emit) {
  return {
    dragover: (event) => over(event, zone),
    dragleave: (event) => leave(event, zone),
    drop: (event) => {
      const dropped = drop(event, zone);
      if (dropped?.kind === 'repo') emit('move-repo', dropped.repo, zone.profileId, zone.projectId);
      else if (dropped?.kind === 'project') emit('move-project', dropped.project, zone.profileId);
    },
  };
}

export function useLibraryDrag() {
  return { item, dropKey, start, end, over, leave, drop, zoneListeners };
}
