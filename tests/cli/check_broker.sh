#!/usr/bin/env bash
# velmoran-cli check: the broker users check over MQTTBroker.xml.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/proj"

broker() {
    printf '<MQTT_Users_Topics><MQTT_Users>
<MQTT_User Enable="TRUE" UserName="" Password="" Mnemonic=""><MQTT_Topics/></MQTT_User>
<MQTT_User Enable="%s" UserName="alice" Password="pw" Mnemonic=""><MQTT_Topics>
<MQTT_Topic Enable="TRUE" Topic="ok/$ID$" AccessType="Read" Mnemonic=""/>
<MQTT_Topic Enable="TRUE" Topic="%s" AccessType="%s" Mnemonic=""/>
</MQTT_Topics></MQTT_User></MQTT_Users></MQTT_Users_Topics>' "$1" "$2" "$3" > "$dir/proj/MQTTBroker.xml"
}

"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a project without MQTTBroker.xml passes" '[ $rc -eq 0 ]'

broker TRUE 'a/$X/b' Read
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "open template keyword refused with exit code 1" '[ $rc -eq 1 ]'
check "first error as the dialog shows it" \
    '[ "$(cat "$dir/out")" = "Set MQTT Broker: User : alice - Row Number : 2 - Error in Topic" ]'

broker TRUE 'a/b' ''
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "empty access type" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set MQTT Broker: User : alice - Row Number : 2 - Select an Access Type" ]'

broker FALSE 'a/$X/b' ''
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a disabled user is not checked" '[ $rc -eq 0 ]'

printf '<MQTT_Users_Topics><MQTT_Users/></MQTT_Users_Topics>' > "$dir/proj/MQTTBroker.xml"
out="$("$cli" --json check "$dir/proj")"; rc=$?
check "a file this program cannot have written is reported by name" \
    '[ $rc -eq 1 ] && grep -q "\"editor\":\"Set MQTT Broker\"" <<<"$out" && grep -q "MQTTBroker.xml cannot be read" <<<"$out"'

exit $fail
