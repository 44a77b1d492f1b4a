#!/usr/bin/env bash
# velmoran-cli update-files: the boot and updater parameter files of an update.
source "$(dirname "$0")/common.bash"
app="$dir/app"
mkdir -p "$dir/P" "$app/MASTER"
printf 'firmware' > "$app/MASTER/Sim48C23.sim"
printf '<Par_Gen><Select_Product_Code>ZR48C23-G43-VPN-B2</Select_Product_Code></Par_Gen>' > "$dir/P/ParGen.xml"
"$cli" compile "$dir/P" > /dev/null

out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "exits 0" '[ $rc -eq 0 ]'
check "lists the boot file" 'grep -q "P/bin/Ethernet_Update.xml$" <<<"$out"'
check "lists the updater file" 'grep -q "app/Ethernet_Update_Sitara.xml$" <<<"$out"'
boot="$dir/P/bin/Ethernet_Update.xml"
sitara="$app/Ethernet_Update_Sitara.xml"
check "device address in both" 'grep -q "<IP_Address_Dev>127.0.0.1</IP_Address_Dev>" "$boot" && grep -q "<IP_Address_Dev>127.0.0.1</IP_Address_Dev>" "$sitara"'
check "firmware as Base64" 'grep -q "<Ope_FileData>ZmlybXdhcmU=</Ope_FileData>" "$boot"'
check "bank 1 as Base64" '[ "$(grep -c "<Ope_FileData>" "$boot")" = 2 ] && grep -q "<Ope_FileData>$(base64 -w0 "$dir/P/bin/bank1.bin")</Ope_FileData>" "$boot"'
check "hardware name with variant" 'grep -q "<HardwareName>ZR48C23-G43-VPN</HardwareName>" "$sitara"'
check "vpn before network" '[ "$(grep -o "/api/configuration/[a-zA-Z]*" "$sitara" | tail -2 | tr "\n" " ")" = "/api/configuration/vpn /api/configuration/network " ]'

"$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app" --option 2 > /dev/null
check "option 2: configuration only" '[ "$(grep -c "<Operation>" "$boot")" = 1 ] && grep -q "<Ope_Start_Address>0x07000" "$boot"'

out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app" --json)"
check "json names the hardware" 'grep -q "\"hardware_name\":\"ZR48C23-G43-VPN\"" <<<"$out"'

out="$(cd "$dir" && "$cli" update-files P --device 127.0.0.1 --app-dir "$app")"; rc=$?
names="$(grep -o "<FileName>[^<]*" "$sitara" | sed "s/<FileName>//")"
check "relative project: absolute file names" '[ $rc -eq 0 ] && [ -n "$names" ] && ! grep -qv "^/" <<<"$names"'
check "relative project: the boot file is named where it lies" 'grep -qx "$dir/P/bin/Ethernet_Update.xml" <<<"$names"'

mkdir -p "$dir/H"
printf '<Par_Gen><Select_Protocol_Name>None</Select_Protocol_Name><SandBox_Public_SSH_Key>ssh-ed25519 AAAA test</SandBox_Public_SSH_Key></Par_Gen>' > "$dir/H/ParGen.xml"
rm -f "$app/Ethernet_Update_Sitara.xml"
out="$("$cli" update-files "$dir/H" --device 127.0.0.1 --app-dir "$app" --product-type 300)"; rc=$?
check "not compiled: refused, naming the missing files" \
    '[ $rc -eq 1 ] && grep -q "H/bin/SandBox.json" <<<"$out" && grep -q "H/bin/network.json" <<<"$out"'
check "not compiled: nothing written" '[ ! -e "$app/Ethernet_Update_Sitara.xml" ] && [ ! -e "$dir/H/bin" ]'
"$cli" compile "$dir/H" --product-type 300 > /dev/null
out="$("$cli" update-files "$dir/H" --device 127.0.0.1 --app-dir "$app" --product-type 300)"; rc=$?
check "programmable unit without PROFINET: updater file only" '[ $rc -eq 0 ] && [ "$(wc -l <<<"$out")" = 1 ] && [ ! -e "$dir/H/bin/Ethernet_Update.xml" ]'

for bad in "" "--device 127.0.0" "--device 127.0.0.300" "--device 127.0.0.1 --option 3" "--device 127.0.0.1 --option x"; do
    "$cli" update-files "$dir/P" --app-dir "$app" $bad > /dev/null 2>&1; rc=$?
    check "bad usage: '$bad'" '[ $rc -eq 2 ]'
done
"$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app" --product-type 1 > /dev/null; rc=$?
check "type without image exits 1" '[ $rc -eq 1 ]'

# Without its firmware the boot file would carry empty data.
mv "$app/MASTER/Sim48C23.sim" "$dir/firmware"
out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "missing firmware refused by name" '[ $rc -eq 1 ] && grep -q "MASTER/Sim48C23.sim" <<<"$out"'
mv "$dir/firmware" "$app/MASTER/Sim48C23.sim"

# A bin that is a link would put the boot file, and take the documents, outside the project.
mkdir -p "$dir/L" "$dir/outside"
cp "$dir/P/ParGen.xml" "$dir/L/" && cp "$dir/P/bin/"*.json "$dir/P/bin/"*.bin "$dir/outside/"
ln -s "$dir/outside" "$dir/L/bin"
out="$("$cli" update-files "$dir/L" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "bin as a link refused" '[ $rc -eq 1 ] && grep -q "symbolic link" <<<"$out" && [ ! -e "$dir/outside/Ethernet_Update.xml" ]'

# A settings file that cannot be read is not taken as an empty one.
mkdir -p "$dir/F" && mkfifo "$dir/F/ParGen.xml"
out="$(timeout 20 "$cli" update-files "$dir/F" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "unreadable ParGen.xml refused by name" '[ $rc -eq 1 ] && grep -q "F/ParGen.xml" <<<"$out"'
# The address is sent as the check read it, without its blanks.
out="$("$cli" update-files "$dir/P" --device "127.0.0.1 " --app-dir "$app")"; rc=$?
check "trimmed device address in both files" \
    '[ $rc -eq 0 ] && grep -q "<IP_Address_Dev>127.0.0.1</IP_Address_Dev>" "$boot" && grep -q "<IP_Address_Dev>127.0.0.1</IP_Address_Dev>" "$sitara"'

# Only the whole image of one compile is sent: a file changed since, or a compile cut short, is refused by name.
"$cli" compile "$dir/P" > /dev/null
cp "$sitara" "$dir/sitara.before"
printf '{}\r\n' > "$dir/P/bin/vpn.json"
out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "mixed image refused naming the file" \
    '[ $rc -eq 1 ] && grep -q "incomplete or mixed" <<<"$out" && grep -q "vpn.json: not the file the last whole compile wrote" <<<"$out" && cmp -s "$sitara" "$dir/sitara.before"'
rm "$dir/P/bin/image.manifest"
out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "image without its record refused" '[ $rc -eq 1 ] && grep -q "no record of a whole device image" <<<"$out"'
"$cli" compile "$dir/P" > /dev/null
out="$("$cli" update-files "$dir/P" --device 127.0.0.1 --app-dir "$app")"; rc=$?
check "compiled again: sent" '[ $rc -eq 0 ]'
exit $fail
