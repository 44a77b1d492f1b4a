#!/usr/bin/env bash
# velmoran-cli check: the communication settings checks over ParGen.xml.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/proj"

"$cli" check "$dir/proj" --product-type 23 >"$dir/out"; rc=$?
check "a project without ParGen.xml passes" '[ $rc -eq 0 ]'

printf '<Par_Gen><PROFINET_NB_OUT>7</PROFINET_NB_OUT><PROFINET_NB_IN>1439</PROFINET_NB_IN></Par_Gen>' > "$dir/proj/ParGen.xml"
"$cli" check "$dir/proj" --product-type 23 >"$dir/out"; rc=$?
check "refused with exit code 1" '[ $rc -eq 1 ]'
check "first error as the editor shows it" \
    '[ "$(cat "$dir/out")" = "Set Communication: Error PROFINET!! Number Bytes Input must be between 0 and 1438" ]'

"$cli" check "$dir/proj" --product-type 4 >"$dir/out"; rc=$?
check "foreign elements are ignored" '[ $rc -eq 0 ]'

printf '<Par_Gen><Ethernet_Interfaces_Eth0_En_DHCP>1</Ethernet_Interfaces_Eth0_En_DHCP><Ethernet_Interfaces_Eth0_HostName> </Ethernet_Interfaces_Eth0_HostName></Par_Gen>' > "$dir/proj/ParGen.xml"
out="$("$cli" --json check "$dir/proj" --product-type 23)"; rc=$?
check "JSON names the editor and the text" \
    '[ $rc -eq 1 ] && grep -q "\"editor\":\"Set Communication\"" <<<"$out" && grep -q "HostName cannot be empty" <<<"$out"'

printf '<Par_Gen><NTP_Server_URL>x</Par_Gen>' > "$dir/proj/ParGen.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a malformed file is reported, not taken as defaults" '[ $rc -eq 1 ] && grep -q "ParGen.xml cannot be read (line 1" "$dir/out"'

exit $fail
