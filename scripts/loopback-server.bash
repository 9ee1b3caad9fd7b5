# Sourced by scripts/start-postgresql, start-redis and start-nginx, each of which runs one server
# on 127.0.0.1 for the tests in the foreground: picks or checks its port, makes its secret, waits
# until the server answers, announces it and then runs until SIGTERM or SIGINT, when it stops the
# server and removes what it listed in `cleanup`.
#
# The sourcing script starts its server in the background and sets `server` to its process id;
# the default stop_server sends it SIGTERM and waits, and a script whose server stops otherwise
# defines its own after sourcing this file.
#   fail MESSAGE                 prints MESSAGE and exits 1
#   need_command COMMAND PACKAGE fails unless COMMAND is installed
#   choose_port [PORT]           sets port to PORT, once checked and free, or to a free one
#   new_secret                   prints a random secret of 48 hex digits
#   write_private FILE           writes standard input to FILE, readable by its owner alone
#   wait_until_answering LOG PROBE...
#                                waits up to 30 s for PROBE to succeed while the server runs
#   serve LABEL LOG              prints "LABEL listening on 127.0.0.1:$port", then waits for the
#                                server; its ending by itself is a failure
server=
cleanup=()

fail() {
  echo "$0: $*" >&2
  exit 1
}

need_command() {  # command package
  command -v "$1" >/dev/null || fail "$1 is missing; scripts/install-deps installs it (package $2)"
}

# The servers reuse addresses, so a connection that closed on the port does not hold it.
port_in_use() {  # port
  [[ -n $(ss -Htan exclude time-wait "( sport = :$1 )") ]]
}

choose_port() {  # [port]
  if [[ -n ${1:-} ]]; then
    [[ $1 =~ ^[1-9][0-9]{0,4}$ ]] && (($1 <= 65535)) || {
      echo "$0: --port expects a number from 1 to 65535, got '$1'" >&2
      exit 2
    }
    port_in_use "$1" && fail "port $1 is in use"
    port=$1
    return
  fi
  # Below the kernel's ephemeral range (from 32768), where outgoing connections take theirs.
  for _ in {1..50}; do
    port=$((20000 + RANDOM % 12000))
    port_in_use "$port" || return 0
  done
  fail "found no free port"
}

new_secret() {
  od -An -tx1 -N24 /dev/urandom | tr -d ' \n'
}

write_private() {  # file
  (
    umask 077
    rm -f -- "$1"
    cat >"$1"
  )
}

stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}

# shellcheck disable=SC2317  # run by the EXIT trap
on_exit() {
  [[ -z $server ]] || stop_server
  rm -rf -- "${cleanup[@]}"
}
trap on_exit EXIT
trap 'exit 0' TERM INT

ended() {  # log
  server=
  fail "the server ended; see $1"
}

wait_until_answering() {  # log probe...
  local log=$1
  shift
  for _ in {1..120}; do
    kill -0 "$server" 2>/dev/null || ended "$log"
    "$@" >/dev/null 2>&1 && return
    sleep 0.25
  done
  fail "the server did not answer on 127.0.0.1:$port within 30 s; see $log"
}

serve() {  # label log
  echo "$1 listening on 127.0.0.1:$port"
  # A trapped signal interrupts the wait; reaching the next line means the server ended by itself.
  wait "$server" || true
  ended "$2"
}
