#!/usr/bin/env bash
# A realistic type-23 project compiles to exactly the expected five files, byte for byte,
# and every JSON document parses with an independent parser.
source "$(dirname "$0")/common.bash"
fixture="${VELMORAN_FIXTURES:?}/image23"
cp -r "$fixture/project" "$dir/P"

"$cli" compile "$dir/P" --product-type 23 >/dev/null; rc=$?
check "compile exits 0" '[ $rc -eq 0 ]'
check "exactly five files and the record of the whole image" '[ "$(ls "$dir/P/bin" | sort | tr "\n" " ")" = "bank1.bin image.manifest mqttBroker.json mqttClientConverter.json network.json vpn.json " ]'
for f in network.json vpn.json mqttBroker.json mqttClientConverter.json bank1.bin; do
    check "$f byte for byte" 'cmp -s "$fixture/expected/$f" "$dir/P/bin/$f"'
done
for f in "$dir"/P/bin/*.json; do
    check "$(basename "$f") parses" 'python3 -m json.tool "$f" >/dev/null'
done
exit $fail
