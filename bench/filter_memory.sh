#!/usr/bin/env bash
# A 200 MB file through a long-running filter (the rot13 process of the tests): staging it, and
# writing it back after it was deleted, by the headless host and by git, each in a process of its
# own: seconds and peak resident memory. Reports and never fails a build.
#
#   bench/filter_memory.sh [build folder] [megabytes]    (default: build, 200)
set -euo pipefail

build=${1:-build}
megabytes=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
filter="/usr/bin/python3 $here/../tests/support/rot13_filter.py"

# One case, on a host of its own so that its peak is that case's: "stage" or "write-back".
if [[ -n "${FILTER_MEMORY_CASE:-}" ]]; then
  repo=$3
  source "$here/headless_host.sh" "$build"
  start=$(date +%s.%N)
  if [[ "$FILTER_MEMORY_CASE" == stage ]]; then
    answer=$(call stage_paths "{\"path\":\"$repo\",\"paths\":[\"big.r13\"]}")
  else
    answer=$(call discard_changes "{\"path\":\"$repo\",\"paths\":[\"big.r13\"]}")
  fi
  end=$(date +%s.%N)
  [[ "$answer" == *error* ]] && { echo "$answer" >&2; exit 1; }
  printf '%-10s %-8s %8.2f %10d\n' "$FILTER_MEMORY_CASE" morvik "$(echo "$end - $start" | bc)" "$(status_kb VmHWM)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gitq() { git -C "$1" -c user.name=b -c user.email=b@example.com "${@:2}"; }
make_repo() {  # folder
  git init -q -b main "$1"
  gitq "$1" config filter.rot.process "$filter"
  echo '*.r13 filter=rot' >"$1/.gitattributes"
  gitq "$1" add .gitattributes
  gitq "$1" commit -q -m attributes
  cp "$work/big" "$1/big.r13"
}
# Lines of random letters, so the filter changes every one.
# (the generator ends by a broken pipe, which is no failure here)
(set +o pipefail; base64 -w 100 </dev/urandom | tr -dc 'a-zA-Z\n' | head -c $((megabytes * 1024 * 1024)) >"$work/big")

measure_git() {  # case repo git-arguments...
  local out
  out=$( { /usr/bin/time -f '%e %M' git -C "$2" "${@:3}" >/dev/null; } 2>&1 | tail -1)
  printf '%-10s %-8s %8.2f %10d\n' "$1" git ${out% *} ${out#* }
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $megabytes MB"
printf '%-10s %-8s %8s %10s\n' case who seconds "peak KB"
for who in git morvik; do
  make_repo "$work/$who"
done
measure_git stage "$work/git" add big.r13
FILTER_MEMORY_CASE=stage "$0" "$build" "$megabytes" "$work/morvik"
for who in git morvik; do
  gitq "$work/$who" commit -q -m big
  rm "$work/$who/big.r13"
done
measure_git write-back "$work/git" checkout HEAD -- big.r13
FILTER_MEMORY_CASE=write-back "$0" "$build" "$megabytes" "$work/morvik"
cmp -s "$work/git/big.r13" "$work/morvik/big.r13" && echo "written back alike" || echo "written back DIFFERENTLY"
