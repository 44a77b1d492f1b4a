#!/usr/bin/env bash
# velmoran-cli export-gsdml: file name, contents from ParGen.xml, refusals.
source "$(dirname "$0")/common.bash"
today="$(date +%Y%m%d)"

mkdir -p "$dir/proj"
printf '<Par_Gen><PROFINET_NAME_STA>gw&amp;1</PROFINET_NAME_STA><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>200</PROFINET_NB_OUT></Par_Gen>' \
    > "$dir/proj/ParGen.xml"

out="$("$cli" export-gsdml "$dir/proj" "$dir/out" --user-part Plant --product-type 23)"; rc=$?
file="$dir/out/GSDML-V2.31-Trevik-ZR48C23_Plant-$today.xml"
check "export succeeds" '[ $rc -eq 0 ]'
check "prints the written path" '[ "$out" = "$file" ]'
check "file starts with BOM" '[ "$(head -c 3 "$file" | od -An -tx1 | tr -d " ")" = "efbbbf" ]'
check "then the declaration" '[ "$(head -c 41 "$file" | tail -c 38)" = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" ]'
check "lengths swapped" 'grep -q "Length=\"200\" TextId=\"IDT_Input_1\"" "$file" && grep -q "Length=\"100\" TextId=\"IDT_Output_1\"" "$file"'
check "station name escaped" 'grep -q "DNS_CompatibleName=\"gw&amp;1\"" "$file"'
if command -v xmllint >/dev/null; then
    check "well-formed" 'xmllint --noout "$file"'
fi

out="$("$cli" export-gsdml "$dir/proj" "$dir/out" --user-part _x --product-type 122)"
check "leading underscore kept single" '[ "$out" = "$dir/out/GSDML-V2.31-Trevik-ZR48G51_x-$today.xml" ]'
out="$("$cli" --json export-gsdml "$dir/proj" "$dir/out" --product-type 222)"
check "empty user part, JSON output" \
    'grep -q "/GSDML-V2.31-Trevik-ZR48G50-$today.xml\"," <<<"$out" && grep -q "\"input_bytes\":100" <<<"$out"'

"$cli" export-gsdml "$dir/proj" "$dir/out" --user-part "../up" >/dev/null 2>"$dir/err"; rc=$?
check "separator in user part refused" '[ $rc -eq 2 ] && grep -q "User Part" "$dir/err"'
check "nothing written outside DIR" '[ -z "$(ls "$dir" | grep -v "^proj$\|^out$\|^err$")" ]'
"$cli" export-gsdml "$dir/proj" "$dir/out" --product-type 4 >/dev/null 2>&1; rc=$?
check "non-PROFINET model refused" '[ $rc -eq 2 ]'

printf '<Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name></Par_Gen>' > "$dir/proj/ParGen.xml"
"$cli" export-gsdml "$dir/proj" "$dir/out" --product-type 300 >/dev/null; rc=$?
check "programmable unit without PROFINET Slave refused" '[ $rc -eq 1 ]'
printf '<Par_Gen><Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name></Par_Gen>' > "$dir/proj/ParGen.xml"
out="$("$cli" export-gsdml "$dir/proj" "$dir/out" --product-type 300)"
check "programmable unit as PROFINET Slave, defaults" \
    'grep -q "DNS_CompatibleName=\"SERIAL\"" "$out" && grep -q "Length=\"1438\" TextId=\"IDT_Input_1\"" "$out"'

printf '<Par_Gen><PROFINET_NAME_STA>' > "$dir/proj/ParGen.xml"
"$cli" export-gsdml "$dir/proj" "$dir/out" >"$dir/err"; rc=$?
check "malformed settings reported" '[ $rc -eq 1 ] && grep -q "Could not read .*ParGen.xml: line" "$dir/err"'
exit $fail
