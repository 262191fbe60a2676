# Waits until the machine is quiet enough to measure: the 1-minute load average below
# $BENCH_MAX_LOAD (default 2.5), polled every $BENCH_POLL seconds (default 30) for at most
# $BENCH_WAIT_MINUTES minutes (default 40). Sets BENCH_LOAD_NOTE to what was found.
# Sourced by bench/run.

load_average() { cut -d' ' -f1 /proc/loadavg; }

load_below() { awk -v l="$(load_average)" -v m="$1" 'BEGIN { exit !(l < m) }'; }

wait_for_quiet_machine() {
  local max=${BENCH_MAX_LOAD:-2.5} poll=${BENCH_POLL:-30} minutes=${BENCH_WAIT_MINUTES:-40}
  local deadline=$(( $(date +%s) + minutes * 60 ))
  while ! load_below "$max"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      BENCH_LOAD_NOTE="load average stayed at or above $max for $minutes minutes; measured at $(load_average)"
      echo "bench: $BENCH_LOAD_NOTE" >&2
      return 0
    fi
    echo "bench: load average $(load_average), waiting for it to drop below $max" >&2
    sleep "$poll"
  done
  BENCH_LOAD_NOTE="load average $(load_average) when measuring started (wanted below $max)"
}
