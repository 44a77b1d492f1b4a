#!/usr/bin/env bash
# velmoran-cli check and compile over project files that are no ordinary
# files, and over a Certificates folder that cannot be read: refused at once,
# naming the file or folder, never stalled or passed as success.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/P"

for kind in fifo zero; do
    rm -f "$dir/P/ParGen.xml"
    if [ $kind = fifo ]; then mkfifo "$dir/P/ParGen.xml"; else ln -s /dev/zero "$dir/P/ParGen.xml"; fi
    for cmd in check compile; do
        out="$(timeout 20 "$cli" $cmd "$dir/P" --product-type 23)"; rc=$?
        check "$cmd refuses a $kind as ParGen.xml" '[ $rc -eq 1 ]'
        check "$cmd names it ($kind)" 'grep -q "ParGen.xml" <<<"$out" && grep -q "not an ordinary file" <<<"$out"'
    done
done
check "nothing compiled" '[ ! -e "$dir/P/bin/bank1.bin" ]'

rm -f "$dir/P/ParGen.xml"
printf '<Par_Gen><MQTT_Broker_CA_Certificate>ca.pem</MQTT_Broker_CA_Certificate></Par_Gen>' > "$dir/P/ParGen.xml"
printf 'not a folder' > "$dir/P/Certificates"
for cmd in check compile; do
    out="$("$cli" $cmd "$dir/P" --product-type 23)"; rc=$?
    check "$cmd refuses a Certificates folder it cannot read" '[ $rc -eq 1 ]'
    check "$cmd names the folder, not a missing file" \
        'grep -q "P/Certificates" <<<"$out" && ! grep -q "no such file" <<<"$out"'
done

exit $fail
