# Prints the table of bench/run from the files in $RESULTS: medians of the hyperfine runs, the
# ratios the targets are stated in, and the peak memory (median of each command's runs).
# report DELAY_MS LOG_BYTES LOAD_NOTE

report() {
  python3 - "$RESULTS" "$1" "$2" "$3" <<'PY'
import json, statistics, sys
results, delay_ms, log_bytes, load_note = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

def medians(name):
    with open(f"{results}/{name}.json") as f:
        return {r["command"]: r["median"] * 1000 for r in json.load(f)["results"]}

memory = {}
with open(f"{results}/memory.tsv") as f:
    for line in f:
        name, *kib = line.rstrip("\n").split("\t")
        memory[name] = statistics.median(int(k) for k in kib)

verdict = lambda ok: "holds" if ok else "MISSED"
rows = []
def section(title): rows.append((title, "", "", ""))
def row(name, value, ratio="", note=""): rows.append(("  " + name, value, ratio, note))

start = medians("startup")
docker = start["docker --version"]
section("1. Start-up (median ms)")
for name in ("qel-containers SendMetadata", "qel-containers help"):
    r = start[name] / docker
    row(name, f"{start[name]:.2f}", f"{r:.2f} of docker", f"target <= 0.40: {verdict(r <= 0.40)}")
floor = start["do-nothing C++ program"]
row("do-nothing C++ program (floor)", f"{floor:.2f}", f"{floor / docker:.2f} of docker")
row("docker --version", f"{docker:.2f}", "1.00")

req = medians("request")
curl = req["curl, same request"]
plug = req["qel-containers volume list"]
section("2. One request: GET /v3/volumes/json (median ms)")
row("qel-containers volume list", f"{plug:.2f}", f"{plug / curl:.2f} of curl", f"target <= 1.10: {verdict(plug / curl <= 1.10)}")
row("curl, same request", f"{curl:.2f}", "1.00")
cf = req["cf -v (script on PATH)"]
row("cf -v (script on PATH)", f"{cf:.2f}", f"{cf / curl:.2f} of curl", "run by the plug-in before each command")

info = medians("info")["qel-containers info"]
two = 2 * delay_ms
section(f"3. info, {delay_ms:.0f} ms delay on each of its five requests (median ms)")
row("qel-containers info", f"{info:.2f}", f"{info / two:.3f} of 2 delays", f"target <= 1.15: {verdict(info / two <= 1.15)}")

section("4. Peak memory (maximum resident set, median of runs, MiB)")
for name, kib in memory.items():
    mib = kib / 1024
    if name.startswith("qel-containers logs"):
        limit = 1.5 * log_bytes / 1048576
        note = f"target < {limit:.1f} (1.5 x {log_bytes / 1048576:.1f} MiB body): {verdict(mib < limit)}"
    elif name.startswith("qel-containers"):
        note = f"target < 16: {verdict(mib < 16)}"
    else:
        note = "for comparison"
    row(name, f"{mib:.1f}", "", note)

width = max(len(r[0]) for r in rows)
for name, value, ratio, note in rows:
    if not value:
        print(name)
        continue
    print(f"{name:<{width}}  {value:>9}  {ratio:<16}  {note}".rstrip())
print(f"\n{load_note}")
PY
}
