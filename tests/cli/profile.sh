#!/usr/bin/env bash
# velmoran-cli profile / --version: output and exit codes.
source "$(dirname "$0")/common.bash"

out="$("$cli" profile --json)"; rc=$?
check "profile exits 0" '[ $rc -eq 0 ]'
check "software code" 'grep -q "\"software_code\":\"QM48C23\"" <<<"$out"'
check "steps of 23" 'grep -qF "[\"PROFINET XML\"],[\"Update\"]]" <<<"$out"'
check "tools row" 'grep -q "\"tools_row\":true" <<<"$out"'

out="$("$cli" profile --json --product-type 230)"
check "230 family" 'grep -q "\"family\":\"client\"" <<<"$out"'
check "230 description with two blanks" 'grep -qF "MQTT  \/ HTTP\/REST Client - Converter" <<<"$out"'

"$cli" profile --product-type 999 >/dev/null 2>&1; rc=$?
check "unknown product type is bad usage" '[ $rc -eq 2 ]'
"$cli" no-such-command >/dev/null 2>&1; rc=$?
check "unknown command is bad usage" '[ $rc -eq 2 ]'

out="$("$cli" --version)"
check "version names the code" 'grep -q "QM48C23" <<<"$out"'
exit $fail
