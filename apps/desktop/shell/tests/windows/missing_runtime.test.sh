#!/usr/bin/env bash
# corvane.exe under Wine, which has no WebView2 runtime: it must end with status 1 and say, on
# standard error and nowhere else, that it failed to run because the runtime is missing.
#   missing_runtime.test.sh WINE_RUN CORVANE_EXE
set -uo pipefail
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
"$1" "$2" >"$output" 2>"$errors"
status=$?
# Standard error is a text stream on Windows: its lines end in CR LF.
sed -i 's/\r$//' "$errors"
echo "status $status; standard error:"
cat "$errors"
expected='^Corvane failed to run: WebView2 runtime not found \(0x80070002\)$'
((status == 1)) || { echo "expected status 1"; exit 1; }
[[ ! -s $output ]] || { echo "expected nothing on standard output, found:"; cat "$output"; exit 1; }
[[ $(wc -l <"$errors") -eq 1 ]] && grep -Eq "$expected" "$errors" ||
  { echo "expected one line matching $expected"; exit 1; }
