#!/usr/bin/env bash
# velmoran-cli compile: the device image of a project.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/P"
printf '<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code><PROFINET_NB_IN>100</PROFINET_NB_IN></Par_Gen>' \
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

# A certificate named in the settings but missing from the project is passed by
# name (the device may hold it), with a warning from check and compile.
mkdir -p "$dir/Q"
printf '<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code><MQTT_Broker_CA_Certificate>ca.pem</MQTT_Broker_CA_Certificate></Par_Gen>' \
    > "$dir/Q/ParGen.xml"
out="$("$cli" compile "$dir/Q")"; rc=$?
check "compile with a missing certificate still exits 0" '[ $rc -eq 0 ]'
check "compile warns about it after the files" 'tail -n 1 <<<"$out" | grep -q "\"ca.pem\" is passed to the device by name"'
out="$("$cli" check "$dir/Q")"; rc=$?
check "check warns about it too, exit unchanged" '[ $rc -eq 0 ] && grep -q "ca.pem" <<<"$out"'
mkdir -p "$dir/Q/Certificates" && printf 'x' > "$dir/Q/Certificates/ca.pem"
out="$("$cli" check "$dir/Q")"
check "no warning once the file is there" '! grep -q "by name" <<<"$out"'

# A name of station longer than the device keeps: compiled, with the settings editor's warning, as check gives it.
mkdir -p "$dir/N"
printf '<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code><PROFINET_NAME_STA>%s</PROFINET_NAME_STA></Par_Gen>' \
    "station-abcdefghijklmnopqrstuvwxyz" > "$dir/N/ParGen.xml"
out="$("$cli" compile "$dir/N")"; rc=$?
check "long station name compiles with a warning" '[ $rc -eq 0 ] && grep -q "^Set Communication: Warning! PROFINET_NAME_STA" <<<"$out"'
out="$("$cli" compile "$dir/N" --json)"
check "JSON warnings of the compile" 'grep -q "\"warnings\":\[{\"editor\":\"Set Communication\"" <<<"$out"'

"$cli" compile "$dir/P" --product-type 1 >/dev/null; rc=$?
check "type without image exits 1" '[ $rc -eq 1 ]'
"$cli" compile "$dir/none" >/dev/null 2>&1; rc=$?
check "missing project is bad usage" '[ $rc -eq 2 ]'
# A project of another model is refused naming both, unless --product-type names its model.
mkdir -p "$dir/M"
printf '<Par_Gen><Select_Product_Code>ZR48L31-B2</Select_Product_Code></Par_Gen>' > "$dir/M/ParGen.xml"
for cmd in compile check; do
    out="$("$cli" $cmd "$dir/M" --product-type 23)"; rc=$?
    check "$cmd of another model refused" '[ $rc -eq 1 ] && grep -q "belongs to model 400" <<<"$out" && grep -q "this program is model 23" <<<"$out" && [ ! -e "$dir/M/bin" ]'
done
out="$("$cli" compile "$dir/M" --product-type 400)"; rc=$?
check "compiled for the project's own model" '[ $rc -eq 0 ] && [ -e "$dir/M/bin/bank1.bin" ]'
printf '<Velmoran_Project><Product_Type>222</Product_Type></Velmoran_Project>' > "$dir/M/Velmoran_Project.xml"
out="$("$cli" compile "$dir/M" --product-type 400)"; rc=$?
check "the record wins over the code" '[ $rc -eq 1 ] && grep -q "belongs to model 222" <<<"$out"'

# A bin that cannot be made says why, not that bin/network.json does not exist.
mkdir -p "$dir/R" && echo x > "$dir/R/bin"
out="$("$cli" compile "$dir/R")"; rc=$?
check "bin that cannot be created named with its reason" '[ $rc -eq 1 ] && grep -q "R/bin could not be created" <<<"$out"'

# A Certificates folder that is a link is not followed, and the compile is refused.
mkdir -p "$dir/C" "$dir/certs"
echo CA > "$dir/certs/ca.pem"
ln -s "$dir/certs" "$dir/C/Certificates"
printf '<Par_Gen><MQTT_Broker_CA_Certificate>ca.pem</MQTT_Broker_CA_Certificate></Par_Gen>' > "$dir/C/ParGen.xml"
out="$("$cli" compile "$dir/C")"; rc=$?
check "linked Certificates folder refused" '[ $rc -eq 1 ] && grep -q "symbolic link" <<<"$out" && [ ! -e "$dir/C/bin/mqttBroker.json" ]'
exit $fail
