#!/usr/bin/env bash
# Start-up of the client side by side with a bare one-view web engine program
# (bench/startup_minimal.cpp), under Xvfb, the client against varnel-sim:
#   - time from start to the main window being mapped;
#   - PSS of the whole process tree (program and web engine helpers) once the
#     window has settled;
#   - and, to tell work from waiting on a busy machine, the processor time
#     the main thread had used when the window was mapped.
# Both are measured by bench/startup_probe in alternating rounds after one
# warm-up run each; prints every round, the medians, the spread, and the
# client / minimal ratios.
#
#   bench/startup_compare.sh [--runs N] [--settle SECONDS]
#
# VARNEL_BUILD_DIR picks the build folder (default: build), VARNEL_JOBS the
# number of compile jobs (default: 2). VARNEL_CLIENT names another client
# program to measure in place of the build's (an older build, say); its skins
# are taken from the folder beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=7
settle=3
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift ;;
    --settle) settle=$2; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "startup_compare: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "startup_compare: --runs takes a positive number" >&2; exit 2; }

build=${VARNEL_BUILD_DIR:-build}
[[ "$build" == /* ]] || build="$root/$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${VARNEL_JOBS:-2}" --target varnel varnel-sim startup_minimal startup_probe >/dev/null

client=${VARNEL_CLIENT:-$build/client/shell/varnel}
[[ -x "$client" ]] || { echo "startup_compare: no client program at $client" >&2; exit 2; }

work=$(mktemp -d /tmp/varnel-startup-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "startup_compare: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

"$build/simulator/varnel-sim" --write-endpoints "$work/sim" --ready-file "$work/sim.ready" --quiet \
  >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -s "$work/sim.ready" ]] && break; sleep 0.1; done
[[ -s "$work/sim.ready" ]] || { echo "startup_compare: varnel-sim did not start" >&2; exit 1; }

# The same engine settings for both programs (those of scripts/demo), and
# each program's own web engine data and cache, kept across its runs.
export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

probe() {  # program -> "map_ms=... pss_kb=... processes=N"
  local program=$1 round=$2
  local home="$work/home-$program"
  mkdir -p "$home"
  local -a command
  local title
  if [[ "$program" == client ]]; then
    # A fresh run folder and per-user folder: every start is a first start.
    local run="$work/run-$round"
    mkdir -p "$run"
    cp -r "$(dirname "$client")/皮肤资源" "$run/"
    cp "$work/sim/endpoints.ini" "$run/"
    command=("$client" --run-dir "$run" --config-dir "$run/.config")
    title="Varnel智能营销网站"
  else
    command=("$build/bench/startup_minimal")
    title="startup-minimal"
  fi
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    "$build/bench/startup_probe" --title "$title" --settle "$settle" -- "${command[@]}" \
    2>>"$work/$program.log" | tail -n1
}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "startup_compare: $runs rounds on $DISPLAY, settle ${settle}s, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
probe minimal 0 >/dev/null
probe client 0 >/dev/null

declare -A map cpu pss
: >"$work/rounds"
for round in $(seq 1 "$runs"); do
  # Alternate which program goes first, so a drift in the machine's load
  # falls on both alike.
  order=(minimal client)
  ((round % 2)) || order=(client minimal)
  for program in "${order[@]}"; do
    line=$(probe "$program" "$round")
    [[ -n "$line" ]] || { echo "startup_compare: $program did not map its window (see $program.log)" >&2; exit 1; }
    map[$program]=$(field map_ms <<<"$line")
    cpu[$program]=$(field cpu_ms <<<"$line")
    pss[$program]=$(field pss_kb <<<"$line")
    printf 'round %d  %-7s  %s\n' "$round" "$program" "$line"
  done
  echo "${map[minimal]} ${map[client]} ${pss[minimal]} ${pss[client]} ${cpu[minimal]} ${cpu[client]}" \
    >>"$work/rounds"
done

col() { awk -v c="$1" '{ print $c }' "$work/rounds"; }
map_min=$(col 1 | median); map_cli=$(col 2 | median)
pss_min=$(col 3 | median); pss_cli=$(col 4 | median)
cpu_min=$(col 5 | median); cpu_cli=$(col 6 | median)
map_round_ratios=$(awk '{ printf "%.3f\n", $2 / $1 }' "$work/rounds")
pss_round_ratios=$(awk '{ printf "%.3f\n", $4 / $3 }' "$work/rounds")

echo
printf 'time to mapped window, median (min-max) ms:  minimal %s (%s)  client %s (%s)\n' \
  "$map_min" "$(col 1 | spread)" "$map_cli" "$(col 2 | spread)"
printf 'main thread on a processor until then, ms:   minimal %s (%s)  client %s (%s)\n' \
  "$cpu_min" "$(col 5 | spread)" "$cpu_cli" "$(col 6 | spread)"
printf 'PSS of the process tree, median (min-max) kB: minimal %s (%s)  client %s (%s)\n' \
  "$pss_min" "$(col 3 | spread)" "$pss_cli" "$(col 4 | spread)"
printf 'client / minimal, time to mapped window: %s  (per round %s)\n' \
  "$(ratio "$map_cli" "$map_min")" "$(spread <<<"$map_round_ratios")"
printf 'client / minimal, main thread processor time until mapped: %s\n' "$(ratio "$cpu_cli" "$cpu_min")"
printf 'client / minimal, PSS of the process tree: %s  (per round %s)\n' \
  "$(ratio "$pss_cli" "$pss_min")" "$(spread <<<"$pss_round_ratios")"
