#!/usr/bin/env bash
# velmoran-cli export-ede: the EDE file with a fixed time stamp, JSON output,
# refusals, and check over the access tables.
source "$(dirname "$0")/common.bash"

mkdir -p "$dir/Plant"
printf '<Par_Gen><Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code><BACnet_DEV_IDE>1234</BACnet_DEV_IDE></Par_Gen>' \
    > "$dir/Plant/ParGen.xml"
printf '%s' "<R><BACnet_in_Read><row Data_Type='Analog Input' Eng_Unit='62' Position='0' Bit='' Length='4' Mnemonic='Boiler temperature 1'/>" \
    "<row Data_Type='binary value' Eng_Unit='95' Position='4' Bit='0' Length='1' Mnemonic='Pump;on'/></BACnet_in_Read>" \
    "<BACnet_in_Write><row Data_Type='Analog Input' Eng_Unit='98' Position='8' Bit='' Length='4' Mnemonic='Set'/></BACnet_in_Write></R>" \
    > "$dir/Plant/BACnet_Slave.xml"

out="$("$cli" export-ede "$dir/Plant" "$dir/plant.csv" --now "2026-03-07 09:05:04" --product-type 9)"; rc=$?
check "export succeeds and prints the file" '[ $rc -eq 0 ] && [ "$out" = "$dir/plant.csv" ]'
check "time stamp from --now" 'grep -q "^TIMESTAMP_OF_LAST_CHANGE;09:05:04 07/03/2026;;;;;;" "$dir/plant.csv"'
check "hardware code of type 9" 'head -1 "$dir/plant.csv" | grep -q "^PROJECT_NAME; www.trevik.example-ZR48C09-Plant;;;;;;"'
check "every line ends in CR LF" '[ "$(grep -c $'"'"'\r$'"'"' "$dir/plant.csv")" = 10 ] && [ "$(wc -l < "$dir/plant.csv")" = 10 ]'
check "objects with the instances the device announces" 'tail -3 "$dir/plant.csv" | tr -d "\r" | diff - <(printf "%s\n" \
    "1234_Boiler temperatu_1;1234;Boiler temperatu;0;1;Boiler temperatu;62;" \
    "1234_Pump on_2;1234;Pump on;5;2;Pump on;95;" "1234_Set_3;1234;Set;0;3;Set;98;")'
first="$(cat "$dir/plant.csv")"
"$cli" export-ede "$dir/Plant" "$dir/plant.csv" --now "2026-03-07 09:05:04" --product-type 106 >/dev/null
check "same input, same file (but type 106's code)" '[ "$(sed 1d "$dir/plant.csv")" = "$(sed 1d <<<"$first")" ]'

out="$("$cli" --json export-ede "$dir/Plant" "$dir/j.csv" --now "2026-03-07 09:05:04" --product-type 9)"
check "JSON output" 'grep -q "j.csv\",\"objects\":3}$" <<<"$out" && [ -s "$dir/j.csv" ]'

"$cli" export-ede "$dir/Plant" "$dir/x.csv" --now "2026-02-30 00:00:00" --product-type 9 2>"$dir/err"; rc=$?
check "impossible --now refused" '[ $rc -eq 2 ] && grep -q "YYYY-MM-DD" "$dir/err" && [ ! -e "$dir/x.csv" ]'
"$cli" export-ede "$dir/Plant" "$dir/x.csv" --product-type 23 2>/dev/null; rc=$?
check "model without BACnet objects refused" '[ $rc -eq 2 ]'
"$cli" export-ede "$dir/Plant" 2>/dev/null; rc=$?
check "missing argument refused" '[ $rc -eq 2 ]'
printf '<R><BACnet_in_Read>' > "$dir/Plant/BACnet_Slave.xml"
out="$("$cli" export-ede "$dir/Plant" "$dir/plant.csv" --product-type 9)"; rc=$?
check "damaged object file reported, old export kept" \
    '[ $rc -eq 1 ] && grep -q "BACnet_Slave.xml" <<<"$out" && [ "$(sed 1d "$dir/plant.csv")" = "$(sed 1d <<<"$first")" ]'

# check validates the three access files with the editors' messages (without the
# BACnet device's settings, whose product code the other models do not have).
rm "$dir/Plant/BACnet_Slave.xml"
mv "$dir/Plant/ParGen.xml" "$dir/ParGen.bacnet"
printf '%s' "<R><Modbus_Read><row Slave_ID='1' Type='Holding Register' Address='0' NPoint='2' PollTime='10' MaxError='0'" \
    " Position='1498' Bit='' Mnemonic=''/></Modbus_Read><Modbus_Write/></R>" > "$dir/Plant/ModbusM_SetAccess.xml"
out="$("$cli" check "$dir/Plant" --product-type 4)"; rc=$?
check "Modbus master table checked" \
    '[ $rc -eq 1 ] && [ "$out" = "Modbus Set Access: Error row 1!! [Modbus Read] Too many bytes to save starting from the Position indicate" ]'
rm "$dir/Plant/ModbusM_SetAccess.xml"
printf '%s' "<R><Modbus_Read><row IP_Address='127.0.0' Port='502' Slave_ID='1' Type='Holding Register' Address='0' NPoint='2'" \
    " PollTime='10' MaxError='0' Position='0' Bit='' Mnemonic=''/></Modbus_Read><Modbus_Write/></R>" > "$dir/Plant/ModbusTCPM_SetAccess.xml"
out="$("$cli" check "$dir/Plant" --product-type 103)"; rc=$?
check "Modbus TCP master table checked" '[ $rc -eq 1 ] && grep -q "Error row 1!! \[Modbus Read\] Slave IP Address must be" <<<"$out"'
rm "$dir/Plant/ModbusTCPM_SetAccess.xml"
mv "$dir/ParGen.bacnet" "$dir/Plant/ParGen.xml"
printf '%s' "<R><BACnet_in_Read><row Data_Type='Access Door' Eng_Unit='0' Position='0' Bit='' Length='2' Mnemonic=''/>" \
    "</BACnet_in_Read><BACnet_in_Write/></R>" > "$dir/Plant/BACnet_Slave.xml"
out="$("$cli" check "$dir/Plant" --product-type 9)"; rc=$?
check "BACnet object table checked" \
    '[ $rc -eq 1 ] && [ "$out" = "Set BACnet Access: Error row 1!! [BACnet in Read] Length with variable \"Access Door\" must be equal to 1" ]'
printf '%s' "<R><BACnet_in_Read><row Data_Type='Analog Input' Eng_Unit='0' Position='0' Bit='' Length='4' Mnemonic='Pump Ā'/>" \
    "</BACnet_in_Read><BACnet_in_Write/></R>" > "$dir/Plant/BACnet_Slave.xml"
out="$("$cli" check "$dir/Plant" --product-type 9)"; rc=$?
check "a name the device cannot store is warned about, not refused" \
    '[ $rc -eq 0 ] && grep -q "^Set BACnet Access: Warning! The Mnemonic in row 1 of BACnet in Read holds \"Ā\"" <<<"$out" && [ "$(tail -1 <<<"$out")" = "No errors found." ]'
out="$("$cli" --json check "$dir/Plant" --product-type 9)"; rc=$?
check "the warning in JSON" '[ $rc -eq 0 ] && grep -q "\"warnings\":\[{\"editor\":\"Set BACnet Access\"" <<<"$out"'
printf '%s' "<R><BACnet_in_Read><row Data_Type='Analog Input' Eng_Unit='0' Position='0' Bit='' Length='4' Mnemonic='Sixteen chars ok'/>" \
    "</BACnet_in_Read><BACnet_in_Write><row Data_Type='Analog Out' Eng_Unit='0' Position='0' Bit='' Length='4' Mnemonic='Boiler temperature'/>" \
    "</BACnet_in_Write></R>" > "$dir/Plant/BACnet_Slave.xml"
out="$("$cli" check "$dir/Plant" --product-type 9)"; rc=$?
check "a name longer than the device keeps is warned about" \
    '[ $rc -eq 0 ] && [ "$(head -1 <<<"$out")" = "Set BACnet Access: Warning! The Mnemonic in row 1 of BACnet in Write has 18 characters: the device keeps the first 16" ]'

# A settings file that cannot be read gives no guessed device instance.
mv "$dir/Plant/ParGen.xml" "$dir/ParGen.keep" && mkfifo "$dir/Plant/ParGen.xml"
out="$(timeout 20 "$cli" export-ede "$dir/Plant" "$dir/f.csv" --product-type 9)"; rc=$?
check "unreadable ParGen.xml refused by name" '[ $rc -eq 1 ] && grep -q "Plant/ParGen.xml" <<<"$out" && [ ! -e "$dir/f.csv" ]'
exit $fail
