#!/usr/bin/env bash
# velmoran-cli check: the MQTT topics and bridges checks over MQTT_Set_Topic.xml and MQTT_Bridges.xml.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/proj"

topics() {
    printf '<MQTT_Set_Topic><MQTT_Publish>
<row Topic="a" Retained="N" QoS="0" DataType="Int" Dimension="2" Position="0" Template="$VALUE$" Mnemonic=""/>
<row Topic="b" Retained="N" QoS="0" DataType="%s" Dimension="%s" Position="%s" Template="$VALUE$" Mnemonic=""/>
</MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>' "$1" "$2" "$3" > "$dir/proj/MQTT_Set_Topic.xml"
}

bridges() {
    printf '<MQTT_Bridges_Topics><MQTT_Bridges>
<MQTT_Bridge Address="broker" Port="%s" Version="MQTTV311" CleanSession="FALSE" KeepAlive="0" Retain="FALSE"
 Unsecure="FALSE" RemoteIDClient="gw" User="" Password="%s" EnTLS="FALSE" CACert="" ClientCert="" PrivateKey=""
 Mnemonic=""><MQTT_Topics/></MQTT_Bridge>
</MQTT_Bridges></MQTT_Bridges_Topics>' "$1" "$2" > "$dir/proj/MQTT_Bridges.xml"
}

topics Int 4 1439
bridges 8883 ""
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "good topics and bridges pass" '[ $rc -eq 0 ]'

topics Int 4 1440
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a position past the data array is refused with the row" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "MQTT Set Topic: Error row 2!! [MQTT Publish] Position must be beetween 0 and 1439" ]'

topics Float 2 0
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a float of two bytes" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "MQTT Set Topic: Error row 2!! [MQTT Publish] Dimension must be equal to 4 or 8" ]'

topics Int 4 0
bridges 8883 secret
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a bridge password without user" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "MQTT Set Bridges: Error Bridge 1!! Password cannot be set if User is Empty" ]'

bridges 65536 ""
out="$("$cli" --json check "$dir/proj")"; rc=$?
check "the JSON answer names the bridges editor" \
    '[ $rc -eq 1 ] && grep -q "\"editor\":\"MQTT Set Bridges\"" <<<"$out" && grep -q "Port must be between 0 and 65535" <<<"$out"'

printf '<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>' > "$dir/proj/MQTT_Set_Topic.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a topics file this program cannot have written is reported by name" \
    '[ $rc -eq 1 ] && grep -q "MQTT_Set_Topic.xml cannot be read" "$dir/out"'

exit $fail
