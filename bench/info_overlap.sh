#!/usr/bin/env bash
# info runs four of its five service requests at once and the messages request after them.
# With the same delay injected on each of the five, info should take about two delays more
# than without any, not five. This measures info with and without the delays (hyperfine,
# medians) and prints how many delays the difference amounts to. Never part of the tests.
#
#   bench/info_overlap.sh              the programs in $BUILD_DIR (default build-bench; built
#                                      there, Release, when missing)
#   BENCH_DELAY_MS=200                 the injected delay (default 500: well clear of the noise
#                                      of start-up and handshakes on a busy machine)
#   BENCH_RUNS=10                      measured runs per case (default 15)
#
# Like bench/run, the measuring part runs in a network namespace of its own when the system
# allows it, so the simulator's fixed ports clash with nothing else on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build-bench}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
export BUILD_DIR
QC=$BUILD_DIR/qel-containers
SIM=$BUILD_DIR/qc-sim

if [ ! -x "$QC" ] || [ ! -x "$SIM" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQC_BUILD_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
  cmake --build "$BUILD_DIR" --target qel-containers qc-sim -- -j2
fi

if [ -z "${QC_BENCH_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  exec unshare -n env QC_BENCH_NETNS=1 "$ROOT/bench/info_overlap.sh" "$@"
fi
if [ -n "${QC_BENCH_NETNS:-}" ]; then
  ip link set lo up
else
  echo "bench: no network namespace available; qc-sim uses the shared loopback ports" >&2
fi

source bench/world.sh

DELAY_MS=${BENCH_DELAY_MS:-500}
RUNS=${BENCH_RUNS:-15}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qc-info-overlap.XXXXXX")
SIM_PID=
cleanup() {
  sim_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

world_create
sim_start
"$QC" init >"$WORK/init.out" 2>&1 || { echo "bench: init failed:" >&2; cat "$WORK/init.out" >&2; exit 1; }
# info needs a namespace to succeed; one system message so that all five replies have content.
admin POST "/admin/spaces/$BENCH_SPACE" --data '{"namespace": "bench_ns"}' >/dev/null
admin POST /admin/messages --data '{"message": "bench message"}' >/dev/null
"$QC" info >"$WORK/info.out" || { echo "bench: info failed:" >&2; cat "$WORK/info.out" >&2; exit 1; }

# median_ms NAME: one hyperfine measurement of info, its median in milliseconds.
median_ms() {
  hyperfine -N --style none --warmup 2 --runs "$RUNS" --export-json "$WORK/$1.json" "$QC info" >/dev/null
  python3 -c 'import json, sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' \
    "$WORK/$1.json"
}

echo "bench: info without delays, then with ${DELAY_MS} ms on each of its five requests" >&2
plain=$(median_ms plain)
sim_delay_info_requests "$DELAY_MS"
delayed=$(median_ms delayed)
admin DELETE /admin/faults >/dev/null

python3 - "$plain" "$delayed" "$DELAY_MS" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import sys
plain, delayed, delay, load = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
added = (delayed - plain) / delay
print(f"info, no injected delay        {plain:9.1f} ms (median)")
print(f"info, {delay:.0f} ms on each request  {delayed:9.1f} ms (median)")
print(f"added time                     {delayed - plain:9.1f} ms = {added:.2f} delays "
      f"(overlapping: 2, one after another: 5)")
print(f"load average at the end: {load}")
PY
