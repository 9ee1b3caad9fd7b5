# Sourced by the load benchmarks: starts instances of the built service on free loopback ports,
# each with a fresh database in a temporary folder unless its options name a shared store, and
# stops them (by their process ids) and removes the folder when the sourcing script exits.
#   start_service BUILD_DIR [OPTION]...   sets service_pid and url to those of the new instance;
#                                         OPTIONs are passed on, such as --store URL
#   resident_memory [PID]                 of the instance PID, or of the last one started
#   raise_open_file_limit CONNECTIONS     for one process holding that many connections
service_pid=
service_pids=()
service_work=$(mktemp -d)

stop_service() {
  local pid
  for pid in "${service_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${service_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$service_work"
}
trap stop_service EXIT

start_service() {  # build-dir [option...]
  local build=$1 instance=$service_work/${#service_pids[@]}
  shift
  [[ " $* " == *" --store "* ]] || set -- --database "$instance/service.db" "$@"
  mkdir "$instance"
  # The load clients start every one of their guests from this one address.
  "$build/apps/service/corvane-service" --listen 127.0.0.1:0 --log-dir "$instance/log" \
    --guests-per-address 1000000 "$@" >"$instance/service.out" 2>&1 &
  service_pid=$!
  service_pids+=("$service_pid")
  url=
  for _ in {1..100}; do
    url=$(sed -n 's/.*listening on \(http:\/\/[^ ]*\).*/\1/p' "$instance/service.out")
    [[ -n $url ]] && return 0
    kill -0 "$service_pid" 2>/dev/null || { cat "$instance/service.out" >&2; exit 1; }
    sleep 0.1
  done
  echo "the service did not start listening" >&2
  exit 1
}

# The resident memory of an instance, such as "8.1 MiB".
resident_memory() {  # [pid]
  awk '$1 == "VmRSS:" { printf "%.1f MiB", $2 / 1024 }' "/proc/${1:-$service_pid}/status"
}

# Each side of a connection holds a socket; the services and load clients started from this
# shell inherit its limit.
raise_open_file_limit() {  # connections
  ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
  if (($(ulimit -n) < $1 + 1000)); then
    echo "the open-file limit $(ulimit -n) is too low for $1 connections" >&2
    exit 1
  fi
}
