#!/usr/bin/env bash
# Resident memory of the headless host over 200 known_hosts calls on a library of 20 repositories
# with SSH remotes: it must stay flat. Reports and never fails a build.
#
#   bench/known_hosts_memory.sh [build folder]    (default: build)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
host="$build/morvik-test-host"
[[ -x "$host" ]] || { echo "no $host: build first (make test or cmake --build)"; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

token=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
"$host" --data-dir "$work/data" --token "$token" >"$work/host.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/host.log")
  [[ -n "$port" ]] && break
  sleep 0.05
done
[[ -n "$port" ]] || { cat "$work/host.log"; exit 1; }

call() {
  curl -s -X POST -H "X-Morvik-Token: $token" -H "Content-Type: application/json" \
    "http://127.0.0.1:$port/invoke/$1" --data-binary "$2"
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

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
start=$(rss_kb)
printf '%6s %10s\n' calls "VmRSS KB"
printf '%6d %10d\n' 0 "$start"
for round in 1 2 3 4; do
  for _ in $(seq 50); do call known_hosts '{}' >/dev/null; done
  printf '%6d %10d\n' $((round * 50)) "$(rss_kb)"
done
end=$(rss_kb)
echo "growth over 200 calls: $((end - start)) KB ($(( (end - start) * 1024 / 200 )) bytes a call)"
