#!/usr/bin/env bash
# velmoran-cli compile for the field-side families: each writes its own file set.
source "$(dirname "$0")/common.bash"
fx="$VELMORAN_FIXTURES"
mkdir -p "$dir/P"
printf '<Par_Gen><Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name><SandBox_Public_SSH_Key>ssh-ed25519 AAAA test</SandBox_Public_SSH_Key></Par_Gen>' > "$dir/P/ParGen.xml"
cp "$fx/image_field/ModbusTCPM_SetAccess.xml" "$fx/image_field/BACnet_Slave.xml" "$dir/P/"

# The files written (the editors' warnings printed before them left out).
files_of() { "$cli" --product-type "$1" compile "$dir/P" | grep '/bin/' | sed 's|.*/||' | tr '\n' ' '; }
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
cp "$fx/image_field/ModbusTCPM_SetAccess.xml" "$dir/P/"

# The compile runs check's validation first: what check refuses is refused with the
# editor's message (its row as the table shows it), the editor and the file; bin stays as it was.
printf '<EtherNetIP_to_Modbus><Modbus_Read><row Enable="N" Slave_ID="1" Type="Coil Status" Address="0" NPoint="1" PollTime="100" MaxError="0" Position="0" Bit="0" Swap="N" SwapWord="N" Index_Topic="" Mnemonic=""/><row Enable="Y" Slave_ID="300" Type="Holding Regster" Address="70000" NPoint="1" PollTime="100" MaxError="0" Position="0" Bit="" Swap="N" SwapWord="N" Index_Topic="" Mnemonic=""/></Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>' > "$dir/P/ModbusM_SetAccess.xml"
"$cli" --product-type 4 check "$dir/P" > "$dir/check.out"
before="$(cd "$dir/P/bin" && sha256sum *)"
out="$("$cli" --product-type 4 compile "$dir/P")"; rc=$?
check "a Modbus row check refuses is refused by compile" '[ $rc -eq 1 ]'
check "the check's message comes first, naming the row as the table shows it" \
    '[ "Modbus Set Access: $(head -n 1 <<<"$out")" = "$(cat "$dir/check.out")" ] &&
     [ "$(cat "$dir/check.out")" = "Modbus Set Access: Error row 2!! [Modbus Read] Slave ID must be between 1 and 247" ]'
check "the refusal names the editor and the file" \
    'grep -q "Modbus Set Access refuses $dir/P/ModbusM_SetAccess.xml" <<<"$out"'
check "bin unchanged after the refusal" '[ "$(cd "$dir/P/bin" && sha256sum *)" = "$before" ]'
out="$("$cli" --json --product-type 4 compile "$dir/P")"; rc=$?
check "JSON: the same refusal" '[ $rc -eq 1 ] && grep -q "ModbusM_SetAccess.xml" <<<"$out"'
rm "$dir/P/ModbusM_SetAccess.xml"

exit $fail
