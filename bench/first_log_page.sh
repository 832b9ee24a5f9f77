#!/usr/bin/env bash
# The window's first history page through the command, beside git: the headless host of a build
# started for the case on a fresh data folder opens the repository (`open_repository`, as the
# window does first), then `commit_log` asks the first 500 rows; the same after a restart on the
# same data folder (what the first round cached on disk read back). Beside them, in the same run,
# `git log --topo-order --date-order -n 500 --all` on the same repository. Times in ms, each the
# median of RUNS rounds. Reports and never fails a build.
#
#   bench/first_log_page.sh REPOSITORY [runs] [build folder]    (default: 3 runs, build)
set -euo pipefail

repo=$(cd "$1" && pwd)
runs=${2:-3}
source "$(dirname "$0")/headless_host.sh" "${3:-build}"
stop_host

ms_of() {  # COMMAND...: runs it, prints its time in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
page() { call commit_log "{\"path\":\"$repo\",\"skip\":0,\"limit\":500}"; }
git_log() { git -C "$repo" log --topo-order --date-order -n 500 --all; }

first="" restarted="" theirs=""
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$runs"); do
  theirs+=" $(ms_of git_log)"
  rm -rf "$work/data"
  start_host
  call open_repository "{\"path\":\"$repo\"}" >/dev/null
  first+=" $(ms_of page)"
  restart_host
  call open_repository "{\"path\":\"$repo\"}" >/dev/null
  restarted+=" $(ms_of page)"
  stop_host
done
git_ms=$(echo $theirs | median)
first_ms=$(echo $first | median)
restarted_ms=$(echo $restarted | median)
echo "git log 500: $git_ms ms ($theirs )"
echo "first page after the first opening: $first_ms ms ($first ), $(echo "scale=2; $first_ms / $git_ms" | bc)x"
echo "first page after a restart: $restarted_ms ms ($restarted ), $(echo "scale=2; $restarted_ms / $git_ms" | bc)x"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
