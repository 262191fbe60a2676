# Timing and memory helpers of bench/run. Results go to $RESULTS: one hyperfine JSON file per
# comparison, and memory.tsv with one line per command: name, then the maximum resident set
# in KiB of each run.

# timing FILE WARMUP RUNS NAME COMMAND [NAME COMMAND...]: one hyperfine comparison, run
# without an intermediate shell, output discarded, every exit status checked.
timing() {
  local file=$1 warmup=$2 runs=$3 args=()
  shift 3
  while [ $# -gt 0 ]; do
    args+=(--command-name "$1" "$2")
    shift 2
  done
  hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$RESULTS/$file.json" \
    "${args[@]}" >"$RESULTS/$file.txt"
}

# peak_memory NAME RUNS COMMAND...: the maximum resident set of each of RUNS runs.
peak_memory() {
  local name=$1 runs=$2 line i kib
  shift 2
  line=$name
  for i in $(seq "$runs"); do
    kib=$(/usr/bin/time -f '%M' -o "$RESULTS/time.out" "$@" >/dev/null 2>"$RESULTS/mem.err" &&
      tail -n1 "$RESULTS/time.out") || {
      echo "bench: $* failed:" >&2
      cat "$RESULTS/mem.err" >&2
      return 1
    }
    line+=$'\t'$kib
  done
  printf '%s\n' "$line" >>"$RESULTS/memory.tsv"
}

# A `time` that reports the maximum resident set, from Debian when missing.
ensure_gnu_time() {
  [ -x /usr/bin/time ] && return 0
  echo "bench: installing time" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
}
