# The world the benchmarks run in, after scripts/demo: a throw-away home whose Cloud Foundry
# login targets qc-sim on 127.0.0.1, small `cf`, `curl` and `docker` scripts first on PATH, and
# the simulator itself with a seeded space. Sourced by bench/run, which sets QC, SIM and WORK.
#
# The scripts on PATH keep the plug-in's child processes cheap and offline: `cf` prints a
# version (the plug-in runs `cf -v` before every command), `curl` fails at once (the version
# file fetch of info), `docker` accepts the login of init. The real curl and docker are used
# by their absolute paths.

BENCH_TOKEN=bench-token
BENCH_SPACE=bench-space-guid
REAL_CURL=$(command -v curl)
REAL_DOCKER=$(command -v docker) || { echo "bench: the Docker CLI is needed for the start-up comparison" >&2; exit 1; }

world_create() {
  mkdir -p "$WORK/home/.cf" "$WORK/bin"
  export HOME=$WORK/home
  export PATH=$WORK/bin:$PATH
  export TZ=UTC LANG=C.UTF-8
  unset CF_HOME HALCYRA_HOME HALCYRA_TRACE HALCYRA_COLOR CF_TRACE DOCKER_HOST DOCKER_CERT_PATH DOCKER_TLS_VERIFY
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  cat >"$HOME/.cf/config.json" <<JSON
{
  "ConfigVersion": 3,
  "Target": "https://127.0.0.1",
  "ApiVersion": "2.92.0",
  "AuthorizationEndpoint": "https://login.sim.local",
  "LoggregatorEndPoint": "wss://loggregator.sim.local:443",
  "DopplerEndPoint": "wss://doppler.sim.local:443",
  "UaaEndpoint": "https://uaa.sim.local",
  "AccessToken": "bearer $BENCH_TOKEN",
  "RefreshToken": "bench-refresh",
  "OrganizationFields": {"Guid": "bench-org-guid", "Name": "bench-org", "QuotaDefinition": {"name": "", "memory_limit": 0, "instance_memory_limit": 0, "total_routes": 0, "total_services": 0, "non_basic_services_allowed": false}},
  "SpaceFields": {"Guid": "$BENCH_SPACE", "Name": "dev"},
  "SSLDisabled": false,
  "AsyncTimeout": 0,
  "Trace": "",
  "ColorEnabled": "",
  "Locale": "",
  "PluginRepos": [],
  "MinCliVersion": "",
  "MinRecommendedCliVersion": ""
}
JSON
  chmod 600 "$HOME/.cf/config.json"
  printf '#!/bin/sh\necho "cf version 6.40.0+bench"\n' >"$WORK/bin/cf"
  printf '#!/bin/sh\nexit 6\n' >"$WORK/bin/curl"
  printf '#!/bin/sh\n[ -t 0 ] || cat >/dev/null 2>&1\nexit 0\n' >"$WORK/bin/docker"
  chmod +x "$WORK/bin/cf" "$WORK/bin/curl" "$WORK/bin/docker"
}

# Starts qc-sim (arguments passed on) and waits (bounded) for its "ready" line; sets SIM_PID
# and SSL_CERT_FILE.
sim_start() {
  "$SIM" --state-dir "$WORK/sim-state" --quiet "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 200); do
    grep -qx ready "$WORK/sim.out" && break
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -qx ready "$WORK/sim.out"; then
    echo "bench: qc-sim did not start:" >&2
    cat "$WORK/sim.err" >&2
    return 1
  fi
  export SSL_CERT_FILE
  SSL_CERT_FILE=$(sed -n 's/^CA: //p' "$WORK/sim.out")
}

sim_stop() {
  [ -n "${SIM_PID:-}" ] || return 0
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  SIM_PID=
}

# admin METHOD PATH [curl data arguments...]: a request to the simulator's admin port.
admin() {
  local method=$1 path=$2
  shift 2
  "$REAL_CURL" -sS --fail-with-body -X "$method" -H 'Content-Type: application/json' "$@" \
    "http://127.0.0.1:8444$path"
}

# The client certificate set that init stored for the simulator's host.
CERT_DIR() { echo "$HOME/.vyx/certs/127.0.0.1"; }

# api METHOD PATH [curl arguments...]: a request to the service API with the stored client
# certificate, the access token and the space, as the plug-in sends it.
api() {
  local method=$1 path=$2 dir
  dir=$(CERT_DIR)
  shift 2
  "$REAL_CURL" -sS --fail-with-body -X "$method" --cert "$dir/cert.pem" --key "$dir/key.pem" \
    --cacert "$dir/ca.pem" -H "X-Auth-Token: $BENCH_TOKEN" -H "X-Auth-Project-Id: $BENCH_SPACE" "$@" \
    "https://127.0.0.1:8443$path"
}

# Runs init through the plug-in (certificates and settings), then seeds the space: a few
# volumes, one group with one container, and that container's standard-output log of
# $1 bytes, a namespace and one system message. Prints the container's id.
world_seed() {
  local log_bytes=$1 container
  "$QC" init >"$WORK/init.out" 2>&1 || { echo "bench: init failed:" >&2; cat "$WORK/init.out" >&2; return 1; }
  admin POST "/admin/spaces/$BENCH_SPACE" --data '{"namespace": "bench", "volumes": ["data", "cache", "logs", "scratch"], "images": ["bench-image"]}' >/dev/null
  admin POST /admin/messages --data '{"message": "Maintenance window on Sunday, 02:00 to 04:00 UTC."}' >/dev/null
  api POST /v3/containers/groups -H 'Content-Type: application/json' \
    --data '{"Name": "bench", "Image": "bench-image", "Memory": 256, "NumberInstances": {"Desired": "1", "Max": "1"}}' \
    >/dev/null
  container=$(admin GET "/admin/spaces/$BENCH_SPACE" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["containers"][0]["Id"])')
  # The log is a run of numbered lines, exactly log_bytes long, sent as one JSON document.
  python3 - "$log_bytes" "$container" >"$WORK/log-seed.json" <<'PY'
import json, sys
size, ref = int(sys.argv[1]), sys.argv[2]
line = "2024-01-01T00:00:00Z bench container log line, padded to a round length ....... %08d\n"
n = size // len(line % 0) + 1
text = "".join(line % i for i in range(n))[:size]
json.dump({"logs": {ref: {"stdout": text}}}, sys.stdout)
PY
  admin POST "/admin/spaces/$BENCH_SPACE" --data-binary "@$WORK/log-seed.json" >/dev/null
  rm -f "$WORK/log-seed.json"
  echo "$container"
}

# The same delay on each of info's five service requests, until cleared.
sim_delay_info_requests() {
  local ms=$1 path faults=()
  for path in /v3/containers/usage /v3/containers/version /v3/registry/namespaces \
    /v3/containers/floating-ips /v3/containers/messages; do
    faults+=("{\"port\": \"api\", \"method\": \"GET\", \"path\": \"$path\", \"delay_ms\": $ms}")
  done
  admin POST /admin/faults --data "[$(IFS=,; echo "${faults[*]}")]" >/dev/null
}
