// A drag that follows the pointer from a press on a handle, which captures it, until release.
// `move(dx, dy)` gets the travel from the press; `done()` runs on release.
export function trackDrag(event, move, done) {
  event.preventDefault();
  const handle = event.currentTarget;
  handle.setPointerCapture?.(event.pointerId);
  const { clientX: x, clientY: y } = event;
  const onMove = (e) => move(e.clientX - x, e.clientY - y, e);
  const onUp = () => {
    handle.removeEventListener('pointermove', onMove);
    handle.removeEventListener('pointerup', onUp);
    done();
  };
  handle.addEventListener('pointermove', onMove);
  handle.addEventListener('pointerup', onUp);
}
