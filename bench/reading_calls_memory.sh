#!/usr/bin/env bash
# Resident memory of the headless host over 20,000 mixed reading and branch calls (the calls the
# window makes on every change it sees, and the branch commands) on a generated repository with
# submodules, two remotes and branches tracking them, then on each repository given by path (a
# hard-linked copy, so that its branch calls change nothing of the original). Prints the resident
# size every 1,000 calls; goal: at most 2 MB of growth after the first 1,000. Reports and never
# fails a build.
#
#   bench/reading_calls_memory.sh [build folder] [REPOSITORY…]    (default build folder: build)
#   CALLS=5000 bench/reading_calls_memory.sh …                    (calls on each repository)
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
source "$bench/headless_host.sh" "${1:-build}"
shift || true
calls_per_repository=${CALLS:-20000}

quiet_git() { git -c protocol.file.allow=always -c user.name=bench -c user.email=bench@example.com "$@" >/dev/null 2>&1; }

# The generated repository: three submodules (one moved and changed, one with a submodule of its
# own), a remote "origin" it was cloned from and a remote "mirror", branches tracking each.
generated_repository() {
  local top="$work/generated"
  for name in plain inner; do
    git init -q -b main "$top/$name" >/dev/null
    echo one >"$top/$name/file.txt"
    git -C "$top/$name" add -A
    quiet_git -C "$top/$name" commit -q -m first
    quiet_git -C "$top/$name" commit -q --allow-empty -m second
  done
  git init -q -b main "$top/middle" >/dev/null
  quiet_git -C "$top/middle" submodule add -q "$top/inner" inner
  quiet_git -C "$top/middle" commit -q -m "with inner"
  git init -q -b main "$top/upstream" >/dev/null
  for i in $(seq 1 50); do echo "file $i" >"$top/upstream/file$i.txt"; done
  git -C "$top/upstream" add -A
  quiet_git -C "$top/upstream" commit -q -m first
  quiet_git -C "$top/upstream" submodule add -q "$top/plain" libs/plain
  quiet_git -C "$top/upstream" submodule add -q "$top/plain" libs/moved
  quiet_git -C "$top/upstream" submodule add -q "$top/middle" middle
  quiet_git -C "$top/upstream" commit -q -m submodules
  for i in $(seq 1 20); do git -C "$top/upstream" branch "feature-$i"; done
  quiet_git clone -q --recurse-submodules "$top/upstream" "$top/app"
  git -C "$top/app" remote add mirror "$top/upstream"
  quiet_git -C "$top/app" fetch -q mirror
  for i in $(seq 1 10); do git -C "$top/app" branch -q --track "feature-$i" "origin/feature-$i"; done
  for i in $(seq 11 20); do git -C "$top/app" branch -q --track "feature-$i" "mirror/feature-$i"; done
  quiet_git -C "$top/app/libs/moved" checkout -q HEAD~1
  echo changed >"$top/app/libs/moved/file.txt"
  echo changed >"$top/app/file1.txt"
  echo new >"$top/app/new.txt"
  echo "$top/app"
}

# A hard-linked copy of a real repository: git and the program replace files rather than write
# into them, so the original is never changed.
copy_of() {
  local copy
  copy="$work/real-$(basename "$1")-$RANDOM"
  cp -al "$1" "$copy"
  echo "$copy"
}

# A call whose refusal is written down: every call of a round is meant to answer.
checked() {
  local code
  code=$(curl -s -o "$work/reply" -w '%{http_code}' -X POST -H "X-Morvik-Token: $token" \
    -H "Content-Type: application/json" "http://127.0.0.1:$port/invoke/$1" --data-binary "$2")
  [[ "$code" == 200 ]] || echo "$1 $code $(head -c 200 "$work/reply")" >>"$work/refused"
}

# One round of the calls, printing how many it made.
round() {
  local repo=$1 target=$2 submodule=$3 upstream=$4 n=$5 made=0
  local at="{\"path\":\"$repo\"}"
  for command in repo_status working_changes list_submodules open_repository cleanup_plan; do
    checked "$command" "$at"
    made=$((made + 1))
  done
  checked reset_preview "{\"path\":\"$repo\",\"id\":\"$target\"}"
  checked working_file_diff "{\"path\":\"$repo\",\"filePath\":\"$submodule\",\"staged\":false}"
  checked create_branch "{\"path\":\"$repo\",\"name\":\"bench-$n\",\"at\":\"HEAD\"}"
  made=$((made + 3))
  if [[ -n "$upstream" ]]; then
    checked track_branch "{\"path\":\"$repo\",\"branch\":\"bench-$n\",\"upstream\":\"$upstream\"}"
    made=$((made + 1))
  fi
  checked rename_branch "{\"path\":\"$repo\",\"branch\":\"bench-$n\",\"name\":\"bench-$n-renamed\"}"
  checked untrack_branch "{\"path\":\"$repo\",\"branch\":\"bench-$n-renamed\"}"
  checked delete_branch "{\"path\":\"$repo\",\"branch\":\"bench-$n-renamed\"}"
  checked create_branch "{\"path\":\"$repo\",\"name\":\"bench-$n-a\",\"at\":\"HEAD\"}"
  checked create_branch "{\"path\":\"$repo\",\"name\":\"bench-$n-b\",\"at\":\"HEAD\"}"
  checked delete_branches "{\"path\":\"$repo\",\"names\":[\"bench-$n-a\",\"bench-$n-b\"]}"
  echo $((made + 6))
}

measure() {
  local repo=$1 label=$2
  local target submodule upstream
  target=$(git -C "$repo" rev-parse HEAD~1 2>/dev/null || git -C "$repo" rev-parse HEAD)
  submodule=$(git -C "$repo" ls-files -s | awk '$1 == "160000" && !found { print $4; found = 1 }')
  upstream=$(git -C "$repo" for-each-ref --format='%(refname:short)' refs/remotes | grep -v '/HEAD$' | head -1 || true)
  echo "== $label: $repo (submodule ${submodule:-none}, upstream ${upstream:-none})"
  printf '%7s %10s %9s\n' calls "VmRSS KB" seconds
  local made=0 next=1000 n=0 started warm=""
  started=$(date +%s)
  printf '%7d %10d %9d\n' 0 "$(status_kb VmRSS)" 0
  while ((made < calls_per_repository)); do
    n=$((n + 1))
    made=$((made + $(round "$repo" "$target" "${submodule:-none}" "$upstream" "$n")))
    if ((made >= next)); then
      local rss
      rss=$(status_kb VmRSS)
      printf '%7d %10d %9d\n' "$made" "$rss" $(($(date +%s) - started))
      [[ -z "$warm" ]] && warm=$rss
      next=$((next + 1000))
    fi
  done
  local end
  end=$(status_kb VmRSS)
  echo "growth after the first 1,000 calls: $((end - warm)) KB over $((made - 1000)) calls (goal: at most 2,048 KB)"
  echo "refused calls: $(wc -l <"$work/refused")"
  head -3 "$work/refused"
  : >"$work/refused"
}

: >"$work/refused"
measure "$(generated_repository)" generated
for real in "$@"; do
  measure "$(copy_of "$(cd "$real" && pwd)")" "$real"
done
