#!/usr/bin/env bash
# Compares the updater's engines with common tools, side by side in one run,
# on 127.0.0.1 only:
#   1. a file fetched uncapped from a loopback server: engine, aria2c -x5 -s5 -k1M,
#      curl; once from a server that closes every connection after its reply,
#      once from one that keeps connections open (as most servers do);
#   2. the same from a server that caps every connection at 1 MiB/s;
#   3. the signature check of the uncapped file, made while the file arrives:
#      the engine's download signed against unsigned (same server, alternating),
#      the time from the last byte in place to the verdict, the check of the
#      whole file after the download for comparison, and whole update runs;
#   4. a large archive unpacked by the engine and by unzip.
# Every download is checked against the served bytes. Prints seconds and ratios.
#
#   bench/update_compare.sh [BUILD_DIR]      (default: build-bench, Release)
# Environment: SIZE (bytes, default 200000000), CAPPED_SIZE (default SIZE),
#   RATE (bytes/s per connection, default 1048576), SIGNED_RATE (bytes/s per
#   connection of the paced signed-against-unsigned runs, default 16777216),
#   RUNS (uncapped, signed and unpack repetitions, median taken, default 5),
#   ARCHIVE_SIZE (bytes of files to pack, default 200000000), DEADLINE (seconds
#   for the whole script, default 1500).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-$root/build-bench}
SIZE=${SIZE:-200000000}
CAPPED_SIZE=${CAPPED_SIZE:-$SIZE}
RATE=${RATE:-1048576}
SIGNED_RATE=${SIGNED_RATE:-16777216}
RUNS=${RUNS:-5}
ARCHIVE_SIZE=${ARCHIVE_SIZE:-200000000}
DEADLINE=${DEADLINE:-1500}
started=$SECONDS

for tool in aria2c curl unzip zip sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)"; exit 1; }
done
if [[ ! -x $build/bench/update_engine_bench || ! -x $build/tests/update/update_file_server ||
      ! -x $build/update/varnel-sign ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target update_engine_bench update_file_server varnel-sign
fi
engine=$build/bench/update_engine_bench
server=$build/tests/update/update_file_server
sign=$build/update/varnel-sign

work=$(mktemp -d "${TMPDIR:-/tmp}/update-bench-XXXXXX")
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

remaining() { echo $((DEADLINE - (SECONDS - started))); }
bounded() {  # runs a command within what is left of the deadline
  local left
  left=$(remaining)
  if ((left <= 0)); then echo "deadline reached" >&2; exit 1; fi
  timeout "$left" "$@"
}

# Starts a file server; sets $url and the reference checksum $ref_sum. With a
# secret key it also serves the file's signature at any path ending in ".sig".
# KEEP_ALIVE=1: the server keeps connections open between replies.
start_server() {  # size rate name [secret_key]
  local fifo=$work/$3.fifo
  mkfifo "$fifo"
  UPDATE_SERVER_KEEP_ALIVE=${KEEP_ALIVE:-0} \
    "$server" "$1" "$2" "$work/$3.ref" ${4:+"$4"} <"$fifo" >"$work/$3.url" &
  server_pids+=($!)
  exec {keep}>"$fifo"  # holds the server's stdin open until the script ends
  for _ in $(seq 600); do [[ -s $work/$3.url ]] && break; sleep 0.1; done
  url=$(head -n1 "$work/$3.url")
  [[ $url == http://127.0.0.1:* ]] || { echo "server did not start"; exit 1; }
  ref_sum=$(sha256sum "$work/$3.ref" | cut -d' ' -f1)
  [[ -n ${KEEP_REF:-} ]] || rm -f "$work/$3.ref"
}

now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

fetch() {  # tool url out -> prints seconds
  local tool=$1 address=$2 out=$3 t0 t1
  rm -f "$out"
  t0=$(now)
  case $tool in
    engine) UPDATE_BENCH_URL=$address UPDATE_BENCH_DEST=$out \
              bounded "$engine" --benchmark_filter=BM_EngineFetch >>"$work/engine.log" 2>&1 || { cat "$work/engine.log" >&2; exit 1; } ;;
    aria2c) bounded aria2c -q -x5 -s5 -k1M --allow-overwrite=true --auto-file-renaming=false \
              -d "$(dirname "$out")" -o "$(basename "$out")" "$address" ;;
    curl) bounded curl -s -f -o "$out" "$address" ;;
  esac
  t1=$(now)
  local sum
  sum=$(sha256sum "$out" | cut -d' ' -f1)
  [[ $sum == "$ref_sum" ]] || { echo "$tool: file differs from the served bytes" >&2; exit 1; }
  rm -f "$out"
  elapsed "$t0" "$t1"
}

# The engine alone, timed by itself: prints the seconds to the finished event
# and those from the last byte in place to it. With a key file the signature
# is checked while the file arrives (and must fit).
engine_fetch() {  # url out [key_file]
  rm -f "$2" "$work/times"
  UPDATE_BENCH_URL=$1 UPDATE_BENCH_DEST=$2 UPDATE_BENCH_KEY=${3:-} UPDATE_BENCH_TIMES=$work/times \
    bounded "$engine" --benchmark_filter=BM_EngineFetch >>"$work/engine.log" 2>&1 || { cat "$work/engine.log" >&2; exit 1; }
  if grep -q "ERROR OCCURRED" "$work/engine.log"; then cat "$work/engine.log" >&2; exit 1; fi
  [[ $(sha256sum "$2" | cut -d' ' -f1) == "$ref_sum" ]] || { echo "engine: file differs from the served bytes" >&2; exit 1; }
  rm -f "$2"
  cat "$work/times"
}

declare -A uncapped
for keep in 0 1; do
  if ((keep)); then kind="server keeps connections"; else kind="server closes each reply"; fi
  echo "== uncapped loopback, $SIZE bytes, $kind, $RUNS runs each (median)"
  KEEP_ALIVE=$keep start_server "$SIZE" 0 "plain$keep"
  for tool in engine aria2c curl; do uncapped[$tool]=""; done
  for ((run = 1; run <= RUNS; run++)); do
    for tool in engine aria2c curl; do
      uncapped[$tool]+=" $(fetch "$tool" "$url" "$work/fetched.bin")"
    done
  done
  for tool in engine aria2c curl; do
    uncapped[$tool]=$(median ${uncapped[$tool]})
    printf '%-8s %8ss\n' "$tool" "${uncapped[$tool]}"
  done
  echo "engine speed / curl speed:   $(ratio "${uncapped[curl]}" "${uncapped[engine]}")"
  echo "engine speed / aria2c speed: $(ratio "${uncapped[aria2c]}" "${uncapped[engine]}")"
done

ms() { awk -v a="$1" 'BEGIN { printf "%.1f", a * 1000 }'; }
keys=$work/keys
mkdir -p "$keys"
"$sign" keygen "$keys" >/dev/null

# The engine's download of the server at $url, unsigned and signed in turn
# (RUNS each); prints the medians and sets $plain_median to the unsigned one.
signed_against_unsigned() {
  local plain_dl=() plain_tail=() signed_dl=() signed_tail=() times seconds tail run
  for ((run = 1; run <= RUNS; run++)); do
    times=$(engine_fetch "$url" "$work/fetched.bin")
    read -r seconds tail <<<"$times"
    plain_dl+=("$seconds") plain_tail+=("$tail")
    times=$(engine_fetch "$url" "$work/fetched.bin" "$keys/update-key.pub")
    read -r seconds tail <<<"$times"
    signed_dl+=("$seconds") signed_tail+=("$tail")
  done
  local pd sd pt st
  pd=$(median "${plain_dl[@]}") sd=$(median "${signed_dl[@]}")
  pt=$(median "${plain_tail[@]}") st=$(median "${signed_tail[@]}")
  printf '%-40s %8ss\n' "engine download, unsigned" "$pd" "engine download, signed" "$sd"
  printf '%-40s %8sms\n' "last byte -> finished, unsigned" "$(ms "$pt")" \
    "last byte -> verdict, signed" "$(ms "$st")"
  echo "signed download / unsigned download:        $(awk -v s="$sd" -v u="$pd" 'BEGIN { printf "%.3f", s / u }')"
  echo "(last byte -> verdict) / unsigned download: $(awk -v t="$st" -v u="$pd" 'BEGIN { printf "%.4f", t / u }')"
  echo "runs, download s: unsigned ${plain_dl[*]}; signed ${signed_dl[*]}"
  echo "runs, last byte -> end s: unsigned ${plain_tail[*]}; signed ${signed_tail[*]}"
  plain_median=$pd
}

echo "== signature checked while the file arrives, $SIZE bytes uncapped, server keeps connections, $RUNS runs each (median)"
KEEP_ALIVE=1 KEEP_REF=1 start_server "$SIZE" 0 signed "$keys/update-key.secret"
"$sign" sign --release 1 "$keys/update-key.secret" "$work/signed.ref" >/dev/null
signed_against_unsigned
pd=$plain_median
check=() unsigned_run=() signed_run=()
for ((run = 1; run <= RUNS; run++)); do
  t0=$(now)
  UPDATE_BENCH_SIGNED=$work/signed.ref UPDATE_BENCH_KEY=$keys/update-key.pub \
    bounded "$engine" --benchmark_filter=BM_SignatureCheck >>"$work/engine.log" 2>&1 || { cat "$work/engine.log" >&2; exit 1; }
  t1=$(now)
  check+=("$(elapsed "$t0" "$t1")")
  for mode in unsigned signed; do
    mkdir -p "$work/run-temp"
    key=""
    [[ $mode == signed ]] && key=$keys/update-key.pub
    t0=$(now)
    UPDATE_BENCH_URL=$url UPDATE_BENCH_TEMP=$work/run-temp UPDATE_BENCH_KEY=$key \
      bounded "$engine" --benchmark_filter=BM_RunToComplete >>"$work/engine.log" 2>&1 || { cat "$work/engine.log" >&2; exit 1; }
    t1=$(now)
    if grep -q "ERROR OCCURRED" "$work/engine.log"; then cat "$work/engine.log" >&2; exit 1; fi
    if [[ $mode == signed ]]; then signed_run+=("$(elapsed "$t0" "$t1")"); else unsigned_run+=("$(elapsed "$t0" "$t1")"); fi
  done
done
rm -f "$work/signed.ref" "$work/signed.ref.sig"
c=$(median "${check[@]}")
us=$(median "${unsigned_run[@]}")
sg=$(median "${signed_run[@]}")
printf '%-40s %8ss\n' "check alone (whole file, afterwards)" "$c" \
  "update run, unsigned" "$us" "update run, signed" "$sg"
echo "check alone / unsigned download:            $(ratio "$c" "$pd")"
echo "(signed - unsigned run) / unsigned download: $(awk -v s="$sg" -v u="$us" -v d="$pd" 'BEGIN { printf "%.3f", (s - u) / d }')"

echo "== the same at $SIGNED_RATE bytes/s per connection, $SIZE bytes, $RUNS runs each (median)"
KEEP_ALIVE=1 start_server "$SIZE" "$SIGNED_RATE" signed-paced "$keys/update-key.secret"
signed_against_unsigned

declare -A capped
echo "== capped at $RATE bytes/s per connection, $CAPPED_SIZE bytes, one run each"
start_server "$CAPPED_SIZE" "$RATE" capped
for tool in engine aria2c curl; do
  capped[$tool]=$(fetch "$tool" "$url" "$work/fetched.bin")
  printf '%-8s %8ss\n' "$tool" "${capped[$tool]}"
done
echo "engine speed / curl speed:   $(ratio "${capped[curl]}" "${capped[engine]}")"
echo "engine speed / aria2c speed: $(ratio "${capped[aria2c]}" "${capped[engine]}")"

echo "== unpacking an archive of about $ARCHIVE_SIZE bytes, $RUNS runs each (median)"
tree=$work/tree/Client
mkdir -p "$tree"
# A program-like mix: a few large binaries, many small text files, some folders.
big=$((ARCHIVE_SIZE / 8))
for i in 1 2 3 4; do head -c "$big" /dev/urandom >"$tree/lib$i.so"; done
text_total=$((ARCHIVE_SIZE - 4 * big))
per_file=$((text_total / 2000))
awk -v n="$per_file" 'BEGIN { srand(7); while (len < n) { line = sprintf("资源 %d: the quick brown fox %x jumps over the lazy dog\n", NR++, int(rand() * 1e9)); printf "%s", line; len += length(line) } }' >"$work/text.block"
for d in $(seq 1 20); do
  mkdir -p "$tree/res/$d"
  for f in $(seq 1 100); do
    head -c "$per_file" "$work/text.block" >"$tree/res/$d/$f.txt"
  done
done
rm -f "$work/text.block"
(cd "$work/tree" && bounded zip -q -r -6 "$work/archive.zip" Client)
rm -rf "$work/tree"
echo "archive: $(stat -c %s "$work/archive.zip") bytes, $(unzip -Z1 "$work/archive.zip" | wc -l) entries"
engine_unpack=() unzip_unpack=()
for ((run = 1; run <= RUNS; run++)); do
  rm -rf "$work/out"
  t0=$(now)
  UPDATE_BENCH_ZIP=$work/archive.zip UPDATE_BENCH_OUT=$work/out \
    bounded "$engine" --benchmark_filter=BM_EngineUnpack >>"$work/engine.log" 2>&1 || { cat "$work/engine.log" >&2; exit 1; }
  t1=$(now)
  engine_unpack+=("$(elapsed "$t0" "$t1")")
  engine_sum=$(cd "$work/out" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum)
  rm -rf "$work/out"
  t0=$(now)
  bounded unzip -q -o "$work/archive.zip" -d "$work/out"
  t1=$(now)
  unzip_unpack+=("$(elapsed "$t0" "$t1")")
  unzip_sum=$(cd "$work/out" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum)
  [[ $engine_sum == "$unzip_sum" ]] || { echo "engine and unzip unpacked different files" >&2; exit 1; }
done
e=$(median "${engine_unpack[@]}")
u=$(median "${unzip_unpack[@]}")
printf '%-8s %8ss\n%-8s %8ss\n' engine "$e" unzip "$u"
echo "engine speed / unzip speed:  $(ratio "$u" "$e")"
echo "total time: $((SECONDS - started)) s"
