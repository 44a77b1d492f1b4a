#!/usr/bin/env bash
# velmoran-cli compile: the device image of a project.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/P"
printf '<Par_Gen><Select_Product_Code>ZR48C23</Select_Product_Code><PROFINET_NB_IN>100</PROFINET_NB_IN></Par_Gen>' \
    > "$dir/P/ParGen.xml"

out="$("$cli" compile "$dir/P")"; rc=$?
check "compile exits 0" '[ $rc -eq 0 ]'
check "lists bank1.bin" 'grep -q "bin/bank1.bin$" <<<"$out"'
check "bank1.bin has 2048 bytes" '[ "$(stat -c %s "$dir/P/bin/bank1.bin")" = 2048 ]'
check "network.json ends with CR LF" '[ "$(tail -c 2 "$dir/P/bin/network.json" | od -An -tx1 | tr -d " ")" = "0d0a" ]'

out="$("$cli" compile "$dir/P" --json)"
check "json lists files" 'grep -q "\"ok\":true" <<<"$out"'

printf '<Par_Gen><oops>' > "$dir/P/ParGen.xml"
out="$("$cli" compile "$dir/P")"; rc=$?
check "broken settings exit 1" '[ $rc -eq 1 ]'
check "error names the file" 'grep -q "ParGen.xml" <<<"$out"'

"$cli" compile "$dir/P" --product-type 1 >/dev/null; rc=$?
check "type without image exits 1" '[ $rc -eq 1 ]'
"$cli" compile "$dir/none" >/dev/null 2>&1; rc=$?
check "missing project is bad usage" '[ $rc -eq 2 ]'
exit $fail
