#!/usr/bin/env bash
# velmoran-cli compile for the field-side families: each writes its own file set.
source "$(dirname "$0")/common.bash"
fx="$VELMORAN_FIXTURES"
mkdir -p "$dir/P"
printf '<Par_Gen><Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name></Par_Gen>' > "$dir/P/ParGen.xml"
cp "$fx/image_field/ModbusTCPM_SetAccess.xml" "$fx/image_field/BACnet_Slave.xml" "$dir/P/"

files_of() { "$cli" --product-type "$1" compile "$dir/P" | sed 's|.*/||' | tr '\n' ' '; }
check "type 4: Modbus table in bank 2" \
    '[ "$(files_of 4)" = "network.json vpn.json mqttBroker.json mqttClientConverter.json bank1.bin bank2.bin " ]'
check "type 9: BACnet table in bank 2" \
    '[ "$(files_of 9)" = "network.json vpn.json mqttBroker.json mqttClientConverter.json bank1.bin bank2.bin " ]'
check "type 9: bank 2 has 67584 bytes" '[ "$(stat -c %s "$dir/P/bin/bank2.bin")" = 67584 ]'
check "type 103: server documents and Modbus TCP table" \
    '[ "$(files_of 103)" = "network.json vpn.json httpServerConverter.json webserver.json bank1.bin bank2.bin " ]'
check "type 103: bank 2 has 32768 bytes" '[ "$(stat -c %s "$dir/P/bin/bank2.bin")" = 32768 ]'
check "type 122: server documents" \
    '[ "$(files_of 122)" = "network.json vpn.json httpServerConverter.json webserver.json bank1.bin " ]'
check "type 222: client document" '[ "$(files_of 222)" = "network.json vpn.json httpClientConverter.json bank1.bin " ]'
check "type 300: sandbox document" '[ "$(files_of 300)" = "network.json vpn.json SandBox.json bank1.bin " ]'
check "type 400: FTP document and node table" \
    '[ "$(files_of 400)" = "network.json vpn.json ftpClientConverter.json bank1.bin bank2.bin " ]'

# A damaged editor file stops the compile and leaves bin as it was.
before="$(cd "$dir/P/bin" && sha256sum *)"
printf '<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>' > "$dir/P/ModbusTCPM_SetAccess.xml"
out="$("$cli" --product-type 103 compile "$dir/P")"; rc=$?
check "damaged file exits 1" '[ $rc -eq 1 ]'
check "error names the file" 'grep -q "ModbusTCPM_SetAccess.xml" <<<"$out"'
check "bin unchanged" '[ "$(cd "$dir/P/bin" && sha256sum *)" = "$before" ]'
exit $fail
