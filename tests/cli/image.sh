#!/usr/bin/env bash
# velmoran-cli image: the compiled image read back, and what changes between two images.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/P"
printf '<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code><PROFINET_NB_IN>100</PROFINET_NB_IN></Par_Gen>' \
    > "$dir/P/ParGen.xml"

"$cli" image "$dir/P" >/dev/null; rc=$?
check "no image yet exits 1" '[ $rc -eq 1 ]'
"$cli" compile "$dir/P" >/dev/null
out="$("$cli" image "$dir/P")"; rc=$?
check "a compiled image reads back, exit 0" '[ $rc -eq 0 ]'
check "record field with its place" 'grep -q "^Settings: PROFINET_NB_IN = 100  \[bank1.bin @ 116 (32-bit)\]$" <<<"$out"'
check "JSON member with its place" 'grep -q "^network.json: ntp_server = .*\[network.json: ntp_server\]$" <<<"$out"'
out="$("$cli" image "$dir/P" --json)"
check "json names document, field, value and place" \
    'grep -q "{\"document\":\"Settings\",\"row\":0,\"field\":\"PROFINET_NB_IN\",\"value\":\"100\",\"place\":\"bank1.bin @ 116 (32-bit)\"}" <<<"$out"'

cp -r "$dir/P/bin" "$dir/sent"
out="$("$cli" image "$dir/P" --against "$dir/sent")"; rc=$?
check "equal images exit 0" '[ $rc -eq 0 ] && grep -q "No change on the device." <<<"$out"'
sed -i 's/>100</>200</' "$dir/P/ParGen.xml"
"$cli" compile "$dir/P" >/dev/null
out="$("$cli" image "$dir/P" --against "$dir/sent")"; rc=$?
check "a changed field exits 1" '[ $rc -eq 1 ]'
check "the change names field, before and after" '[ "$out" = "Settings: PROFINET_NB_IN 100 → 200" ]'

# A damaged record is reported, never read as values.
printf 'x' | dd of="$dir/P/bin/bank1.bin" bs=1 seek=116 conv=notrunc 2>/dev/null
out="$("$cli" image "$dir/P")"; rc=$?
check "a wrong checksum is a problem, exit 1" '[ $rc -eq 1 ] && grep -q "^Problem: bank1.bin: checksum" <<<"$out"'
head -c 100 "$dir/sent/bank1.bin" > "$dir/P/bin/bank1.bin"
out="$("$cli" image "$dir/P")"
check "a short record gives no settings" '! grep -q "^Settings:" <<<"$out" && grep -q "100 bytes" <<<"$out"'

"$cli" image >/dev/null 2>&1; rc=$?
check "no project is bad usage" '[ $rc -eq 2 ]'
"$cli" image "$dir/P" --against "$dir/none" >/dev/null 2>&1; rc=$?
check "a missing folder to compare with is bad usage" '[ $rc -eq 2 ]'
"$cli" image "$dir/P" --product-type 1 >/dev/null 2>&1; rc=$?
check "a model without image is bad usage" '[ $rc -eq 2 ]'
exit $fail
