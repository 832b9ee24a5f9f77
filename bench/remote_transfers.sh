#!/usr/bin/env bash
# Clone and fetch over real transports on loopback, git beside the headless host's jobs as the
# window starts them: a bare repository served by git daemon and by git http-backend, cloned whole
# (checkout included) by `git clone` and by `start_clone_job`, then a fetch that brings the last
# 20 commits of its default branch by `git fetch` and by `start_fetch_job` (on a repository the
# window has opened, as it has before a fetch). One run each, side by side; prints seconds and the
# ratio.
#
#   bench/remote_transfers.sh BUILD BARE-REPOSITORY
#
# BUILD is a build folder with morvik-test-host (use a release build: build/bench-release).
set -euo pipefail

bare=$(cd "$2" && pwd)
source "$(dirname "$0")/headless_host.sh" "$1"

served="$work/served"
mkdir -p "$served"
ln -s "$bare" "$served/project.git"
# The same references with the default branch 20 commits short, its objects borrowed, to clone
# from before the fetch.
branch=$(git --git-dir="$bare" symbolic-ref --short HEAD)
git init -q --bare -b "$branch" "$served/behind.git"
echo "$bare/objects" >"$served/behind.git/objects/info/alternates"
git --git-dir="$bare" for-each-ref --format='create %(refname) %(objectname)' |
  git --git-dir="$served/behind.git" update-ref --stdin
git --git-dir="$served/behind.git" update-ref "refs/heads/$branch" "$(git --git-dir="$bare" rev-parse "$branch~20")"

daemon_port=$((20000 + RANDOM % 20000))
git daemon --listen=127.0.0.1 --port=$daemon_port --export-all --reuseaddr --base-path="$served" "$served" &
daemon=$!
http_state="$work/http"
mkdir -p "$http_state"
python3 "$(dirname "$0")/../tests/support/git_http_server.py" --root "$served" --folder "$http_state" &
http=$!
trap 'kill $daemon $http 2>/dev/null; cleanup' EXIT
for _ in $(seq 100); do [[ -f "$http_state/ready.json" ]] && break; sleep 0.1; done
http_port=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$http_state/ready.json")
sleep 0.5

# The job's events, as the window follows them.
curl -s -N -H "X-Morvik-Token: $token" "http://127.0.0.1:$port/events" >"$work/events" &
stream=$!
sleep 0.3

now() { date +%s.%N; }
# Waits for the final event of job $1; prints its kind and when its objects had all been received
# (the progress "Receiving objects: 100%"), or "-" when it said nothing of the kind.
final_of() {
  local received="-"
  for _ in $(seq 36000); do
    if [[ "$received" == "-" ]] && grep -q "\"job_id\":\"$1\",\"event\":{\"kind\":\"progress\",\"message\":\"Receiving objects: 100%" "$work/events"; then
      received=$(now)
    fi
    kind=$(grep -o "\"job_id\":\"$1\",\"event\":{\"kind\":\"[a-z]*\"" "$work/events" |
      sed 's/.*"kind":"//; s/"$//' | grep -v -e progress -e question | tail -1 || true)
    [[ -n "$kind" ]] && { echo "$kind $received"; return; }
    sleep 0.02
  done
  echo "none -"
}
job() {  # COMMAND JSON: starts the job and waits for its end
  local id
  id=$(call "$1" "$2" | tr -d '"')
  [[ "$id" =~ ^[0-9a-f-]{36}$ ]] || { echo "not-started -"; return; }
  final_of "$id"
}
row() { printf '%-34s %8.2f s %8.2f s %6.2fx  %s\n' "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)" "$4"; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %10s %10s %7s\n' case git Morvik ratio
for transport in daemon http; do
  case $transport in
    daemon) base="git://127.0.0.1:$daemon_port" ;;
    http) base="http://127.0.0.1:$http_port" ;;
  esac
  start=$(now); git clone -q "$base/project.git" "$work/git-$transport"; git_s=$(echo "$(now) - $start" | bc)
  start=$(now)
  read -r kind received < <(job start_clone_job "{\"url\":\"$base/project.git\",\"dest\":\"$work/morvik-$transport\",\"submodules\":false,\"sshKeyPath\":null,\"useAgent\":false}")
  ours_s=$(echo "$(now) - $start" | bc)
  [[ "$received" != "-" ]] && kind="$kind; all received after $(printf '%.2f' "$(echo "$received - $start" | bc)") s"
  row "clone over $transport" "$git_s" "$ours_s" "$kind"

  git clone -q "$base/behind.git" "$work/git-fetch-$transport"
  git -C "$work/git-fetch-$transport" remote set-url origin "$base/project.git"
  git clone -q "$base/behind.git" "$work/morvik-fetch-$transport"
  git -C "$work/morvik-fetch-$transport" remote set-url origin "$base/project.git"
  # The window has the repository open before it fetches: its snapshot's answers are known then.
  call open_repository "{\"path\":\"$work/morvik-fetch-$transport\"}" >/dev/null
  start=$(now); git -C "$work/git-fetch-$transport" fetch -q origin; git_s=$(echo "$(now) - $start" | bc)
  start=$(now)
  read -r kind received < <(job start_fetch_job "{\"repoPath\":\"$work/morvik-fetch-$transport\",\"sshKeyPath\":null,\"useAgent\":false}")
  ours_s=$(echo "$(now) - $start" | bc)
  row "fetch of 20 commits over $transport" "$git_s" "$ours_s" "$kind"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
kill $stream 2>/dev/null || true
