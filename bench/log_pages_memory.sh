#!/usr/bin/env bash
# Resident memory of the headless host over 20 first pages of commit_log on one repository: after
# them it should stay within 1.3 times the peak of the first. Reports and never fails a build.
#
#   bench/log_pages_memory.sh REPOSITORY [build folder]    (default build folder: build)
set -euo pipefail

repo=$(cd "$1" && pwd)
build=$(cd "${2:-build}" && pwd)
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
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }

printf '%6s %12s %12s %8s\n' call "VmRSS KB" "VmHWM KB" seconds
printf '%6d %12d %12d\n' 0 "$(status_kb VmRSS)" "$(status_kb VmHWM)"
for i in $(seq 1 20); do
  start=$(date +%s.%N)
  call commit_log "{\"path\":\"$repo\",\"skip\":0,\"limit\":500}" >/dev/null
  end=$(date +%s.%N)
  [[ $i -eq 1 ]] && first_peak=$(status_kb VmHWM)
  printf '%6d %12d %12d %8.2f\n' "$i" "$(status_kb VmRSS)" "$(status_kb VmHWM)" "$(echo "$end - $start" | bc)"
done
rss=$(status_kb VmRSS)
echo "after 20 first pages: $rss KB resident, $(echo "scale=2; $rss / $first_peak" | bc)x the peak of the first ($first_peak KB)"
