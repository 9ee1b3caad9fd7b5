# Sourced by the load benchmarks: starts the built service on a free loopback port with a fresh
# database in a temporary folder, and stops it (by its process id) and removes the folder when
# the sourcing script exits.
#   start_service BUILD_DIR   sets service_pid and url
service_pid=
service_work=$(mktemp -d)

stop_service() {
  if [[ -n $service_pid ]]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$service_work"
}
trap stop_service EXIT

start_service() {  # build-dir
  : >"$service_work/service.out"
  # The load clients start every one of their guests from this one address.
  "$1/apps/service/corvane-service" --listen 127.0.0.1:0 --database "$service_work/service.db" \
    --log-dir "$service_work/log" --guests-per-address 1000000 >"$service_work/service.out" 2>&1 &
  service_pid=$!
  url=
  for _ in {1..100}; do
    url=$(sed -n 's/.*listening on \(http:\/\/[^ ]*\).*/\1/p' "$service_work/service.out")
    [[ -n $url ]] && return 0
    kill -0 "$service_pid" 2>/dev/null || { cat "$service_work/service.out" >&2; exit 1; }
    sleep 0.1
  done
  echo "the service did not start listening" >&2
  exit 1
}

# The service's resident memory, such as "8.1 MiB".
resident_memory() {
  awk '$1 == "VmRSS:" { printf "%.1f MiB", $2 / 1024 }' "/proc/$service_pid/status"
}
