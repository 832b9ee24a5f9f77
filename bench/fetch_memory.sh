#!/usr/bin/env bash
# Resident memory of the headless host over 450 fetch jobs and 450 cleanup_plan calls on a clone
# whose 20 branches track its local remote: both must stay flat. Reports and never fails a build.
#
#   bench/fetch_memory.sh [build folder]    (default: build)
set -euo pipefail

source "$(dirname "$0")/headless_host.sh" "${1:-build}"

upstream="$work/upstream"
clone="$work/clone"
git init -q -b main "$upstream"
git -C "$upstream" -c user.name=b -c user.email=b@example.com commit -q --allow-empty -m first
for i in $(seq 1 20); do git -C "$upstream" branch "topic$i"; done
git clone -q "$upstream" "$clone"
for i in $(seq 1 20); do git -C "$clone" branch -q --track "topic$i" "origin/topic$i"; done
profile=$(call create_profile '{"name":"Bench","color":"#a6e3a1"}' |
  sed -n 's/.*"profiles":\[{"id":"\([^"]*\)".*/\1/p')
call add_repository "{\"profileId\":\"$profile\",\"projectId\":null,\"path\":\"$clone\"}" >/dev/null

# A fetch job runs on its own thread; the next one starts once the repository is free again.
fetch() {
  until ! call start_fetch_job "{\"repoPath\":\"$clone\",\"sshKeyPath\":null,\"useAgent\":false}" |
      grep -q 'already running'; do
    sleep 0.005
  done
}

measure() {  # name, command
  local name=$1 command=$2
  $command >/dev/null  # the first call settles caches
  fetch >/dev/null     # and leaves the repository free
  local start
  start=$(status_kb VmRSS)
  printf '%-12s %6s %10s\n' "$name" calls "VmRSS KB"
  printf '%-12s %6d %10d\n' "$name" 0 "$start"
  for round in 1 2 3; do
    for _ in $(seq 150); do $command >/dev/null; done
    printf '%-12s %6d %10d\n' "$name" $((round * 150)) "$(status_kb VmRSS)"
  done
  local end
  end=$(status_kb VmRSS)
  echo "$name: growth over 450 calls: $((end - start)) KB ($(( (end - start) * 1024 / 450 )) bytes a call)"
}

plan() { call cleanup_plan "{\"path\":\"$clone\"}"; }
measure fetch fetch
measure cleanup_plan plan
