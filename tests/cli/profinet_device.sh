#!/usr/bin/env bash
# velmoran-cli profinet-device: the device the network editor builds from one
# access point; and check over a project's PROFINET network file.
source "$(dirname "$0")/common.bash"
fixtures="${VELMORAN_FIXTURES:-$(dirname "$0")/../fixtures}/profinet_network"
gsdml="$fixtures/GSDML-V2.4-Trevik-Placement-20240101.xml"

out="$("$cli" --json profinet-device "$gsdml" --dap "DAP 1")"; rc=$?
check "device builds" '[ $rc -eq 0 ]'
check "timing lists: usable times once, the first selected" \
    'grep -q "^{\"dap\":\"DAP 1\",.*\"name_of_station\":\"head-p1\",\"min_device_interval\":16,\"send_clocks\":\[8,16,32\],\"reduction_ratios\":\[1,2\],\"update_times\":\[\"0.5\",\"1\",\"2\"\],\"update_time\":\"0.5\"" <<<"$out"'
check "access point slot fixed with its interface" \
    'grep -q "\"slots\":\[{\"number\":0,\"fixed\":true,\"module\":\"Head P1 (ZR-P1)\",\"choices\":\[\"Head P1 (ZR-P1)\"\],\"subslots\":\[{\"number\":1,\"name\":\"Device\",\"fixed\":true,\"submodule\":\"Head P1\"" <<<"$out" && grep -q "{\"number\":32768,\"name\":\"Interface\",\"fixed\":true,\"submodule\":\"X1\",\"choices\":\[\"X1\"\]" <<<"$out"'
check "allowed modules and nothing chosen" \
    'grep -q "{\"number\":3,\"fixed\":false,\"module\":\"\",\"choices\":\[\"Mixed I\\\\/O (ZR-A)\",\"Blank (ZR-B)\"\],\"subslots\":\[\]}" <<<"$out"'
check "used submodule with parameters and value list" \
    'grep -q "{\"number\":2,\"name\":\"Channel\",\"fixed\":false,\"submodule\":\"Drive channel\",\"choices\":\[\"Drive channel\"\],\"input_length\":4,\"output_length\":2,\"groups\":\[{\"name\":\"Channel settings\",\"index\":128,\"length\":4,\"const_data\":\"0x00,0x01,0x02,0x03\",\"params\":\[{\"name\":\"Mode\",\"byte_offset\":0,\"bit_offset\":0,\"bit_length\":8,\"data_type\":\"Unsigned8\",\"default_value\":\"1\",\"value\":\"1\",\"changeable\":true,\"visible\":true,\"allowed_values\":\"0..2\",\"values\":\[{\"value\":0,\"text\":\"Off\"},{\"value\":1,\"text\":\"Slow\"},{\"value\":2,\"text\":\"Fast\"}\]}" <<<"$out"'

out="$("$cli" profinet-device "$gsdml" --dap "DAP 1")"
check "text output" 'grep -q "^Update times ms:  0.5 1 2$" <<<"$out" && grep -q "^  Subslot 4 - Extra: -$" <<<"$out"'
out="$("$cli" --json profinet-device "$gsdml" --dap "DAP 9")"; rc=$?
check "unknown access point" '[ $rc -eq 1 ] && grep -q "no access point with ID \\\\\"DAP 9\\\\\"" <<<"$out"'
"$cli" profinet-device "$gsdml" >/dev/null 2>&1; rc=$?
check "no --dap: usage" '[ $rc -eq 2 ]'

# Value-list entries past 2^31-1 read as the reader reads them; the reader's warnings are passed on.
wide="$fixtures/GSDML-V2.4-Trevik-WideValues-20240101.xml"
out="$("$cli" --json profinet-device "$wide" --dap "DAP 1")"
read="$("$cli" --json read-gsdml "$wide")"
entry='{"value":4294967295,"text":"All channels"}'
check "wide values as read-gsdml prints them" \
    'grep -qF "$entry" <<<"$out" && grep -qF "$entry" <<<"$read" && grep -qF "\"value\":\"4294967295\"" <<<"$out"'
check "reader warnings in --json" \
    'grep -qF "\"warnings\":[\"ValueItem \\\"V_Mask\\\": Assign Content=\\\"abc\\\" is not a number; 0 is used\"]}" <<<"$out"'
err="$("$cli" profinet-device "$wide" --dap "DAP 1" 2>&1 >/dev/null)"
check "reader warnings on stderr" 'grep -qF "Assign Content=\"abc\" is not a number" <<<"$err"'

# check walks the network file: devices, and devices whose GSDML is gone.
mkdir -p "$dir/proj/GSDML"
cp "$gsdml" "$dir/proj/GSDML/"
cp "$fixtures/PROFINET_Master_Network.golden.xml" "$dir/proj/PROFINET_Master_Network.xml"
out="$("$cli" --json --product-type 27 check "$dir/proj")"; rc=$?
check "network checks" '[ $rc -eq 0 ] && grep -q "\"PROFINET Access\"" <<<"$out"'
sed -i 's/IPAddress="10.1.2.4"/IPAddress="10.1.2"/' "$dir/proj/PROFINET_Master_Network.xml"
out="$("$cli" --product-type 27 check "$dir/proj")"; rc=$?
check "bad IP address named with its device" \
    '[ $rc -eq 1 ] && grep -q "^PROFINET Access: Device #1 (\"Head P0\"): IP Address must be Valid (Ex. 192.168.1.112)$" <<<"$out"'
# check names the device for an update time it does not offer, and device, slot, subslot and parameter
# for a value outside its list or not in the one number form.
cp "$fixtures/PROFINET_Master_Network.golden.xml" "$dir/proj/PROFINET_Master_Network.xml"
sed -i '4s/SendClock="16"/SendClock="64"/' "$dir/proj/PROFINET_Master_Network.xml"
out="$("$cli" --product-type 27 check "$dir/proj")"; rc=$?
check "update time not offered named with its device" \
    '[ $rc -eq 1 ] && grep -q "^PROFINET Access: Device #0 (\"Head P1\"): the send clock 64 and reduction ratio 2 (Update Time 4 ms) are not a pair the device offers (send clocks 8 16 32; reduction ratios 1 2)$" <<<"$out"'
cp "$fixtures/PROFINET_Master_Network.golden.xml" "$dir/proj/PROFINET_Master_Network.xml"
sed -i '24s/Param Value="2"/Param Value="0x02"/' "$dir/proj/PROFINET_Master_Network.xml"
out="$("$cli" --product-type 27 check "$dir/proj")"; rc=$?
check "value-list parameter named with device, slot, subslot and parameter" \
    '[ $rc -eq 1 ] && grep -qF "PROFINET Access: Device #0 (\"Head P1\"): slot 2, subslot 2, parameter \"Mode\" (Channel settings): \"0x02\" is not a decimal whole number" <<<"$out"'
cp "$fixtures/PROFINET_Master_Network.golden.xml" "$dir/proj/PROFINET_Master_Network.xml"
rm "$dir/proj/GSDML/"*.xml
out="$("$cli" --product-type 27 check "$dir/proj")"; rc=$?
check "device without its GSDML named" \
    '[ $rc -eq 1 ] && grep -q "Device #0 (\"Head P1\") was left out: its GSDML file GSDML-V2.4-Trevik-Placement-20240101.xml is missing" <<<"$out"'

corpus="${VELMORAN_CORPUS:-$(dirname "$0")/../../../shared/corpus}/gsdml"
if [ -d "$corpus" ]; then
    out="$("$cli" --json profinet-device "$corpus/p-net/GSDML-V2.4-RT-Labs-P-Net-Sample-App-20220324.xml" --dap IDD_1)"; rc=$?
    check "corpus device" '[ $rc -eq 0 ] && grep -q "\"update_times\":\[\"1\",\"2\",\"4\"" <<<"$out"'
    # Two access points share a name: --dap builds the one asked for (one port, not two).
    out="$("$cli" profinet-device "$corpus/plc4x/GSDML-V2.43-SIEMENS-SIMOCODEproVPN-20220817.xml" --dap DAP_3UF7_GP2)"
    check "access point by its ID" 'grep -q "^  Subslot 32769 - X1 P1" <<<"$out" && ! grep -q "^  Subslot 32770" <<<"$out"'
    # Two modules of one name and order number: listed apart, as the modules dialog offers them.
    cpx="$corpus/axopen-hwc/gsdml-v2.34-festo-cpx-20230831.xml"
    out="$("$cli" --json profinet-device "$cpx" --dap "DAPv2 CU R50")"
    check "look-alike modules apart in --json" \
        'grep -qF "\"MPA1GD VMPA1-FB-EMGD-8 [8DO] [CPX_084_000]\",\"MPA1GD VMPA1-FB-EMGD-8 [8DO] [CPX_084_000_F]\"" <<<"$out"'
    out="$("$cli" profinet-device "$cpx" --dap "DAPv2 CU R50")"
    repeated="$(awk '/^Slot /{slot=$0} /^    allowed: /{if (seen[slot "|" $0]++) print}' <<<"$out")"
    check "no repeated allowed: line within a slot" '[ -z "$repeated" ] && grep -q "^    allowed: " <<<"$out"'
    # PROFIsafe: the F-parameters and what this controller does with them.
    out="$("$cli" --json profinet-device "$corpus/axopen/GSDML-V2.33-KUKA-KRC4-ProfiNet_5.0-20181102.xml" --dap "DIM 1")"
    check "F-parameters in --json" \
        'grep -qF "\"f_parameters\":[{\"name\":\"F_Check_iPar\"" <<<"$out" && grep -qF "\"profisafe\":\"PROFIsafe submodule: this controller is not a PROFIsafe F-Host." <<<"$out"'
else
    echo "shared corpus not found: corpus checks skipped"
fi
# A hostile description: bounded, and every warning in --json.
hostile="${VELMORAN_FIXTURES:-$(dirname "$0")/../fixtures}/gsdml_hostile"
out="$("$cli" --json profinet-device "$hostile/GSDML-V2.4-Trevik-ManyAssigns-20240101.xml" --dap "DAP 1")"; rc=$?
check "hostile value list bounded and warned" \
    '[ $rc -eq 0 ] && grep -qF "ValueItem \\\"V\\\": only the first 1024 of its 3000 Assign entries are read" <<<"$out" && grep -qF "is not placed in slot" <<<"$out"'
exit $fail
