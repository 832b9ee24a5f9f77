// The words of the fleet screens that come from the fleet status.

// The connection state as the settings line shows it.
export function fleetStateText(status) {
  if (status.state === 'online') return 'Online';
  if (status.state === 'refused') return `Not admitted — ${status.note ?? ''}`;
  if (status.retryIn != null) return `Connecting — next try in ${status.retryIn} s`;
  return 'Connecting…';
}

// "online" or "offline", then " · " and the version when it is known.
export function machineLine(machine) {
  const state = machine.online ? 'online' : 'offline';
  return machine.version ? `${state} · ${machine.version}` : state;
}

// A Grend session counts while its end lies in the future by the window's clock.
export function holdsGrend(status, now = Date.now() / 1000) {
  return status?.grendUntil != null && status.grendUntil > now;
}

// The session's end as a local two-digit hour and minute.
export function grendUntilText(until) {
  const at = new Date(until * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}
