#!/usr/bin/env bash
# The default browser adapter under Wine: Wine hands the address to xdg-open, which here is a
# stand-in first on PATH that records its arguments. The address must arrive whole, once.
#   default_browser.test.sh WINE_RUN OPEN_LINK_EXE
set -uo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cat >"$folder/xdg-open" <<STAND_IN
#!/bin/sh
printf '%s\n' "\$#" "\$@" >>"$folder/opened"
STAND_IN
chmod +x "$folder/xdg-open"
address='https://example.test/learn%20more?from=ad&id=7#top'

PATH=$folder:$PATH "$1" "$2" "$address" || { echo "open_link failed"; exit 1; }
# Wine's browser launcher runs on after the call returns; the record appears when it is done.
for _ in $(seq 300); do
  [[ -s $folder/opened ]] && break
  sleep 0.1
done
expected=$(printf '1\n%s' "$address")
if [[ $(cat "$folder/opened" 2>/dev/null) != "$expected" ]]; then
  echo "expected xdg-open to receive exactly: $address"
  echo "it received:"
  cat "$folder/opened" 2>/dev/null || echo "(nothing)"
  exit 1
fi
