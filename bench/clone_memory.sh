#!/usr/bin/env bash
# Resident memory of the headless host over 200 clone jobs of a local repository with a submodule,
# each cloned with its submodule: it must stay flat. Reports and never fails a build.
#
#   bench/clone_memory.sh [build folder]    (default: build)
set -euo pipefail

source "$(dirname "$0")/headless_host.sh" "${1:-build}"

commit() { git -C "$1" -c user.name=b -c user.email=b@example.com commit -q "${@:2}"; }
library="$work/library"
upstream="$work/upstream"
git init -q -b main "$library"
commit "$library" --allow-empty -m library
git init -q -b main "$upstream"
echo first >"$upstream/first.txt"
git -C "$upstream" -c protocol.file.allow=always submodule add -q "$library" lib
git -C "$upstream" add -A
commit "$upstream" -m first

# A clone job runs on its own thread; the next starts once the last one checked out its submodule.
clone() {  # number
  local dest="$work/clones/$1"
  call start_clone_job "{\"url\":\"$upstream\",\"dest\":\"$dest\",\"submodules\":true,\"sshKeyPath\":null,\"useAgent\":false}" >/dev/null
  until [[ -f "$dest/lib/.git" && -f "$dest/first.txt" ]]; do sleep 0.005; done
  sleep 0.05  # the job's last steps after the checkout; the clones stay until the end
}

clone 0
start=$(status_kb VmRSS)
printf '%6s %10s\n' clones "VmRSS KB"
printf '%6d %10d\n' 0 "$start"
for round in 1 2 3 4; do
  for i in $(seq 50); do clone "$round-$i"; done
  printf '%6d %10d\n' $((round * 50)) "$(status_kb VmRSS)"
done
end=$(status_kb VmRSS)
echo "growth over 200 clones: $((end - start)) KB ($(( (end - start) * 1024 / 200 )) bytes a clone)"
