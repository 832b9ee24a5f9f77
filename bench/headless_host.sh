# Sourced by the memory benchmarks: starts the headless host of the build folder `$1` on a fresh
# data folder and gives `call COMMAND JSON`, `status_kb KEY` (a line of /proc/PID/status), `$pid`
# and `$work` (a temporary folder removed at exit with the host stopped); `restart_host` stops it
# and starts a new one on the same data folder (a new start of the program); `start_host [LOG]`
# starts one, its output in LOG (default `$work/host.log`).

build=$(cd "$1" && pwd)
host="$build/morvik-test-host"
[[ -x "$host" ]] || { echo "no $host: build first (make test or cmake --build)"; exit 1; }

work=$(mktemp -d)
pid=""
stop_host() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
}
cleanup() {
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT

token=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
start_host() {
  local log=${1:-$work/host.log}
  "$host" --data-dir "$work/data" --token "$token" >"$log" 2>&1 &
  pid=$!
  port=""
  for _ in $(seq 200); do
    port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$log")
    [[ -n "$port" ]] && break
    sleep 0.05
  done
  [[ -n "$port" ]] || { cat "$log"; exit 1; }
}
restart_host() {
  stop_host
  start_host
}
start_host

call() {
  curl -s -X POST -H "X-Morvik-Token: $token" -H "Content-Type: application/json" \
    "http://127.0.0.1:$port/invoke/$1" --data-binary "$2"
}
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }
