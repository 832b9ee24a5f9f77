#!/usr/bin/env bash
# The reading commands on a real repository, through the headless host, beside git: every answer
# git can give is compared with git's, and every timing is printed beside the time of the git
# commands that give the same answer. Reports and never fails a build; it changes nothing in the
# repository (git runs only reading commands, with optional locks off).
#
#   bench/reading_commands.sh REPOSITORY [build folder] [deep skip]
#
# Build folder: default `build` (a release build gives the figures to quote). Deep skip: the row
# the deep log page starts at, default 50000 (past the end: the page is empty on both sides).
set -uo pipefail

repo=$(cd "$1" && pwd)
source "$(dirname "$0")/headless_host.sh" "${2:-build}"
deep=${3:-50000}
page=500
export GIT_OPTIONAL_LOCKS=0  # git status would refresh the index otherwise

g() { git -C "$repo" "$@"; }
now_ns() { date +%s%N; }
ms() { echo "scale=1; ($2 - $1) / 1000000" | bc; }

# morvik NAME COMMAND JSON: the host's reply in $work/NAME.json; its time in ms on stdout.
morvik() {
  local start end
  start=$(now_ns)
  call "$2" "$3" >"$work/$1.json"
  end=$(now_ns)
  ms "$start" "$end"
}

# oracle NAME FUNCTION: what the git function prints, in $work/NAME.git; its time in ms on stdout.
oracle() {
  local start end
  start=$(now_ns)
  "$2" >"$work/$1.git" 2>/dev/null
  end=$(now_ns)
  ms "$start" "$end"
}

# The git side of each command, printing the same facts as the compare step reads from the reply.
git_snapshot() {
  echo "current_branch $(g symbolic-ref --short -q HEAD || echo null)"
  echo "head $(g rev-parse -q --verify HEAD || echo null)"
  g for-each-ref --format='branch %(refname:short) %(upstream:short) %(upstream:track,nobracket)' refs/heads
  g for-each-ref --format='remote %(refname)' refs/remotes | sed 's|^remote refs/remotes/|remote |' | grep -v '/HEAD$'
  g for-each-ref --format='tag %(refname:short)' refs/tags
  g worktree list --porcelain | sed -n 's/^worktree /worktree /p'
}

git_log_first() {
  g log --format=%H --date-order --branches --remotes --tags -n "$page"
  echo "total $(g rev-list --count --branches --remotes --tags)"
}

git_log_deep() { g log --format=%H --date-order --branches --remotes --tags --skip="$deep" -n "$page"; }

git_status() {
  echo "changed_files $(g -c status.renames=false status --porcelain --untracked-files=all | wc -l)"
  echo "current_branch $(g symbolic-ref --short -q HEAD || echo null)"
  local upstream
  upstream=$(g rev-parse --abbrev-ref -q '@{upstream}' 2>/dev/null) || upstream=null
  echo "upstream $upstream"
  if [[ $upstream != null ]]; then
    read -r ahead behind < <(g rev-list --left-right --count 'HEAD...@{upstream}')
  else
    ahead=0 behind=0
  fi
  echo "ahead $ahead"
  echo "behind $behind"
  echo "submodules_out $(git_submodules | grep -vc '^ .* clean$')"
  echo "last_activity $(g for-each-ref --format='%(committerdate:unix) %(*committerdate:unix)' refs/heads refs/remotes refs/tags | tr ' ' '\n' | grep . | sort -n | tail -1)"
  local unpushed=0 name track
  while read -r name track; do
    if g rev-parse -q --verify "$name@{upstream}" >/dev/null 2>&1; then
      [[ $(g rev-list --count "$name@{upstream}..$name") -gt 0 ]] && unpushed=$((unpushed + 1))
    elif [[ -z $(g for-each-ref --contains "refs/heads/$name" --count=1 refs/remotes) ]]; then
      unpushed=$((unpushed + 1))
    fi
  done < <(g for-each-ref --format='%(refname:short) x' refs/heads)
  echo "unpushed_branches $unpushed"
}

git_changes() {
  g -c core.quotepath=false diff --cached --numstat --find-renames | sed 's/^/staged /'
  g -c core.quotepath=false diff --numstat --no-renames | sed 's/^/unstaged /'
  g -c core.quotepath=false ls-files --others --exclude-standard | sed 's/^/untracked /'
  g -c core.quotepath=false diff --name-only --diff-filter=U | sed 's/^/conflicted /'
}

git_stashes() { g stash list --format=%H; }

# git submodule status, each line with whether the submodule's own work tree has changes (the
# table's "changed", which git's flag does not show).
git_submodules() {
  local line path
  g submodule status --recursive | while IFS= read -r line; do
    path=${line:42}
    path=${path%% (*}
    if [[ ${line:0:1} != - && -n $(git -C "$repo/$path" status --porcelain 2>/dev/null) ]]; then
      echo "$line dirty"
    else
      echo "$line clean"
    fi
  done
}

# compare NAME: what the reply and git's lines say, fact by fact; prints "same" or the differences.
compare() {
  python3 - "$1" "$work/$1.json" "$work/$1.git" "$page" <<'PY'
import json, sys

name, reply_file, git_file, page = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
try:
    reply = json.load(open(reply_file))
except ValueError:
    print("no answer: " + open(reply_file).read()[:200].replace("\n", " "))
    sys.exit()
lines = [l.rstrip("\n") for l in open(git_file)]
if isinstance(reply, str):  # the host answers an error as a JSON text
    print("error: " + reply[:200])
    sys.exit()

def kv(lines):
    return {l.split(" ", 1)[0]: l.split(" ", 1)[1] if " " in l else "" for l in lines}

def nul(v):
    return "null" if v is None else str(v)

def track(text):
    ahead = behind = 0
    for part in text.split(","):
        words = part.split()
        if len(words) == 2 and words[0] == "ahead": ahead = int(words[1])
        if len(words) == 2 and words[0] == "behind": behind = int(words[1])
    return ahead, behind

diffs = []
def check(what, ours, theirs):
    if ours != theirs:
        shown = lambda v: (str(v[:5]) + (" ... %d in all" % len(v)) if isinstance(v, list) and len(v) > 5 else str(v))
        diffs.append("%s: morvik %s, git %s" % (what, shown(ours), shown(theirs)))

if name == "open_repository":
    facts = kv([l for l in lines if l.split(" ", 1)[0] in ("current_branch", "head")])
    check("current_branch", nul(reply["current_branch"]), facts["current_branch"])
    check("head", nul(reply["head"]), facts["head"])
    branches = []
    for l in lines:
        if l.startswith("branch "):
            parts = l.split(" ", 3) + ["", ""]
            upstream = parts[2] or None
            ahead, behind = track(parts[3]) if upstream else (0, 0)
            gone = "gone" in parts[3]
            branches.append((parts[1], None if gone else upstream, 0 if gone else ahead, 0 if gone else behind))
    ours = [(b["name"], b["upstream"], b["ahead"], b["behind"]) for b in reply["branches"]]
    check("branches (name, upstream, ahead, behind)", sorted(ours), sorted(branches))
    check("remote_branches", sorted(reply["remote_branches"]), sorted(l[7:] for l in lines if l.startswith("remote ")))
    check("tags", sorted(reply["tags"]), sorted(l[4:] for l in lines if l.startswith("tag ")))
    check("worktrees", len(reply["worktrees"]), sum(1 for l in lines if l.startswith("worktree ")))
elif name in ("log_first", "log_deep"):
    ids = [l for l in lines if l and not l.startswith("total ")]
    check("row ids in order", [r["id"] for r in reply["rows"]], ids)
    if name == "log_first":
        check("total", nul(reply.get("total")), kv(lines).get("total"))
elif name == "repo_status":
    facts = kv(lines)
    for key in ("changed_files", "current_branch", "upstream", "ahead", "behind", "submodules_out",
                "last_activity", "unpushed_branches"):
        check(key, nul(reply[key]), facts.get(key))
elif name == "working_changes":
    def rows(kind):
        out = []
        for l in lines:
            if l.startswith(kind + " "):
                added, deleted, path = l[len(kind) + 1:].split("\t", 2)
                if " => " in path:  # a rename: "old => new" or "pre{old => new}post"
                    if "{" in path:
                        pre, rest = path.split("{", 1)
                        inner, post = rest.split("}", 1)
                        path = (pre + inner.split(" => ")[1] + post).replace("//", "/")
                    else:
                        path = path.split(" => ")[1]
                binary = added == "-"
                out.append((path, 0 if binary else int(added), 0 if binary else int(deleted)))
        return sorted(out)
    untracked = sorted(l[10:] for l in lines if l.startswith("untracked "))
    check("staged (path, additions, deletions)",
          sorted((r["path"], r["additions"], r["deletions"]) for r in reply["staged"]), rows("staged"))
    ours_unstaged = sorted(r["path"] for r in reply["unstaged"])
    check("unstaged paths", ours_unstaged, sorted([r[0] for r in rows("unstaged")] + untracked))
    check("conflicted", sorted(reply["conflicted"]), sorted(l[11:] for l in lines if l.startswith("conflicted ")))
elif name == "list_stashes":
    check("stash ids", [s["id"] for s in reply], [l for l in lines if l])
elif name == "list_submodules":
    state = {"-": "not_set_up", "+": "moved", " ": "in_sync", "U": "conflicted"}
    def git_state(l):
        return "changed" if l[0] != "-" and l.endswith(" dirty") else state.get(l[0], l[0])
    theirs = sorted((l[42:].split(" ")[0], git_state(l), l[1:41]) for l in lines if len(l) > 42)
    ours = sorted((r["path"], r["state"], r["recorded"] if r["state"] == "not_set_up" else r["checked_out"])
                  for r in reply)
    check("submodules (path, state, commit)", ours, theirs)
print("same" if not diffs else "DIFFERENT: " + "; ".join(diffs))
PY
}

row() { printf '%-26s %10s %10s  %s\n' "$1" "$2" "$3" "$4"; }

echo "repository: $repo ($(g rev-list --count --all) commits, $(g ls-files | wc -l) files, $(g for-each-ref | wc -l) references)"
echo "host: $host"
row command "morvik ms" "git ms" "answers"
# A host that died (an abort) is started again on the same data folder, so that the commands
# after it are still measured; the row that killed it says so.
restarts=0
revive_host() {
  kill -0 "$pid" 2>/dev/null && return 1
  restarts=$((restarts + 1))
  start_host "$work/host-$restarts.log"
  return 0
}

# run NAME COMMAND JSON GIT_FUNCTION [TIMED]: the git time is GIT_FUNCTION's, or TIMED's when the
# facts take more git commands than the one that does the command's work.
run() {
  local ours theirs
  ours=$(morvik "$1" "$2" "$3")
  theirs=$(oracle "$1" "$4")
  [[ $# -ge 5 ]] && theirs=$(oracle "$1.timed" "$5")
  local answers
  answers=$(compare "$1")
  revive_host && answers="$answers (the host died: $(grep -v '^listening\|starting$' "$work"/host*.log | tail -1))"
  row "$1" "$ours" "$theirs" "$answers"
}
git_status_alone() { g status --porcelain; }
at_repo="{\"path\":\"$repo\"}"
run open_repository open_repository "$at_repo" git_snapshot
row "open_repository (again)" "$(morvik open_repository open_repository "$at_repo")" "" "$(compare open_repository)"
run log_first commit_log "{\"path\":\"$repo\",\"skip\":0,\"limit\":$page}" git_log_first
run log_deep commit_log "{\"path\":\"$repo\",\"skip\":$deep,\"limit\":$page}" git_log_deep
run repo_status repo_status "$at_repo" git_status git_status_alone
run working_changes working_changes "$at_repo" git_changes
run list_stashes list_stashes "$at_repo" git_stashes
run list_submodules list_submodules "$at_repo" git_submodules
