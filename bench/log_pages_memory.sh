#!/usr/bin/env bash
# Resident memory of the headless host over 20 first pages of commit_log on one repository: after
# them it should stay within 1.3 times the peak of the first. Reports and never fails a build.
#
#   bench/log_pages_memory.sh REPOSITORY [build folder]    (default build folder: build)
set -euo pipefail

repo=$(cd "$1" && pwd)
source "$(dirname "$0")/headless_host.sh" "${2:-build}"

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
