#!/usr/bin/env bash
# Resident memory of the headless host over 200 known_hosts calls on a library of 20 repositories
# with SSH remotes: it must stay flat. Reports and never fails a build.
#
#   bench/known_hosts_memory.sh [build folder]    (default: build)
set -euo pipefail

source "$(dirname "$0")/headless_host.sh" "${1:-build}"

profile=$(call create_profile '{"name":"Bench","color":"#a6e3a1"}' |
  sed -n 's/.*"profiles":\[{"id":"\([^"]*\)".*/\1/p')
for i in $(seq 1 20); do
  repo="$work/repos/r$i"
  git init -q -b main "$repo"
  git -C "$repo" -c user.name=b -c user.email=b@example.com commit -q --allow-empty -m first
  git -C "$repo" remote add origin "git@host$((i % 5)).example:team/r$i.git"
  git -C "$repo" remote add mirror "ssh://git@mirror.example:2222/r$i.git"
  call add_repository "{\"profileId\":\"$profile\",\"projectId\":null,\"path\":\"$repo\"}" >/dev/null
done

call known_hosts '{}' >/dev/null  # the first call settles caches
start=$(status_kb VmRSS)
printf '%6s %10s\n' calls "VmRSS KB"
printf '%6d %10d\n' 0 "$start"
for round in 1 2 3 4; do
  for _ in $(seq 50); do call known_hosts '{}' >/dev/null; done
  printf '%6d %10d\n' $((round * 50)) "$(status_kb VmRSS)"
done
end=$(status_kb VmRSS)
echo "growth over 200 calls: $((end - start)) KB ($(( (end - start) * 1024 / 200 )) bytes a call)"
