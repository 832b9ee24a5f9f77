#!/usr/bin/env bash
# The headless host's own memory (anonymous pages, RssAnon: the pack indexes libgit2 maps and the
# cached nodes files read in place are the page cache's) while it opens copies of one repository
# one after another and reads each one's first history page, then the same after a restart on the
# same data folder (what the first round cached on disk read back), with each call's peak sampled
# every 10 ms. Reports and never fails a build.
#
#   bench/repositories_memory.sh REPOSITORY [copies] [build folder]    (default: 5 copies, build)
#
# Each copy is the repository hard-linked into a folder of its own beside the build folder (nothing
# of the original is changed), so the host sees that many repositories of the same size.
set -euo pipefail

repo=$(cd "$1" && pwd)
copies=${2:-5}
source "$(dirname "$0")/headless_host.sh" "${3:-build}"

copies_folder="$build/repositories-memory.$$"
rm -rf "$copies_folder"
mkdir -p "$copies_folder"
trap 'cleanup; rm -rf "$copies_folder"' EXIT
for i in $(seq "$copies"); do cp -al "$repo" "$copies_folder/$i"; done

anon_kb() {
  local key value rest
  while read -r key value rest; do [[ $key == RssAnon: ]] && { echo "$value"; return; }; done <"/proc/$pid/status"
}

# The largest RssAnon seen while the call runs.
measured() {  # COMMAND JSON: prints seconds and the peak in MB
  local peak_file="$work/peak" sampler start end
  echo 0 >"$peak_file"
  (peak=0; while :; do now=$(anon_kb); ((now > peak)) && peak=$now && echo "$peak" >"$peak_file"; sleep 0.01; done) &
  sampler=$!
  start=$(date +%s.%N)
  call "$1" "$2" >/dev/null
  end=$(date +%s.%N)
  kill "$sampler"; wait "$sampler" 2>/dev/null || true
  local now; now=$(anon_kb)
  local peak; peak=$(cat "$peak_file"); ((now > peak)) && peak=$now
  printf '%8.2f s %8d MB' "$(echo "$end - $start" | bc)" "$((peak / 1024))"
}

round() {  # NAME
  printf '%s: host at start %d MB anonymous\n' "$1" "$(($(anon_kb) / 1024))"
  printf '%4s %28s %28s %12s\n' copy "open_repository (time, peak)" "first commit_log page" "after, MB"
  for i in $(seq "$copies"); do
    local path="$copies_folder/$i"
    local opened paged
    opened=$(measured open_repository "{\"path\":\"$path\"}")
    paged=$(measured commit_log "{\"path\":\"$path\",\"skip\":0,\"limit\":500}")
    printf '%4d %28s %28s %12d\n' "$i" "$opened" "$paged" "$(($(anon_kb) / 1024))"
  done
  printf '%s: host after %d copies %d MB anonymous (VmHWM %d MB)\n' "$1" "$copies" "$(($(anon_kb) / 1024))" \
    "$(($(status_kb VmHWM) / 1024))"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
round "first openings"
restart_host
round "after a restart"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
