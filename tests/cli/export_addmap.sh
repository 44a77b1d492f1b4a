#!/usr/bin/env bash
# velmoran-cli export-addmap and check over M_Bus.xml.
source "$(dirname "$0")/common.bash"
fixtures="${VELMORAN_FIXTURES:-$(dirname "$0")/../fixtures}/mbus_network"
mkdir -p "$dir/proj"

"$cli" export-addmap "$dir/proj" "$dir/map.csv" >"$dir/out"; rc=$?
check "a project without M_Bus.xml has no map" '[ $rc -eq 1 ] && grep -q "no M-Bus network" "$dir/out"'

cp "$fixtures/editor.xml" "$dir/proj/M_Bus.xml"
"$cli" export-addmap "$dir/proj" "$dir/map" >"$dir/out"; rc=$?
check "map written, .csv appended and the file named" \
    '[ $rc -eq 0 ] && [ "$(cat "$dir/out")" = "$dir/map.csv" ] && [ -f "$dir/map.csv" ]'
check "the header and the first node's lines" \
    '[ "$(head -3 "$dir/map.csv" | tr -d "\r")" = "ID Node; Node Description; Variable Description; Position; Length;
5; Water <main> & \"cold\"; Node State; 0; 1;
5; Water <main> & \"cold\"; Identification Number; 1; 4;" ]'
check "a disabled node is left out" '! grep -q Heat "$dir/map.csv"'

out="$("$cli" --json export-addmap "$dir/proj" "$dir/map2.CSV")"; rc=$?
check "json names the file and the bytes used" \
    '[ $rc -eq 0 ] && grep -q "\"bytes_used\":201" <<<"$out" && [ -f "$dir/map2.CSV" ]'

"$cli" export-addmap "$dir/proj" >/dev/null 2>&1; rc=$?
check "a missing argument is a usage error" '[ $rc -eq 2 ]'

"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a valid network passes the check" '[ $rc -eq 0 ]'

sed 's/ID_Primary="1" ID_Secondary="1234567"/ID_Primary="1" ID_Secondary="123456789"/' \
    "$fixtures/editor.xml" >"$dir/proj/M_Bus.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a secondary ID out of range is the first error, with its node" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "M-Bus Access: Node 2 (ID 123456789 - Heat): Error!! Secondary ID Node M-Bus must be between 0 and 99999999 " ]'

sed 's/ID_Primary="1" ID_Secondary="1234567" Descrizione="Heat"/ID_Primary="5" ID_Secondary="1" Descrizione="Heat"/; s/Node_ID_Type="1"/Node_ID_Type="0"/' \
    "$fixtures/editor.xml" >"$dir/proj/M_Bus.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "two nodes with one primary ID: both named" \
    '[ $rc -eq 1 ] && grep -qF "M-Bus Access: Node 1 (ID 5 - Water" "$dir/out" && grep -qF "): Error!! ID Node is already used by Node 2 (ID 5 - Heat)" "$dir/out"'

cat "$fixtures/editor.xml" |
    awk '{ if ($0 ~ /<\/Nodo>/ && !done) { for (i = 0; i < 7; i++) print "<Variabile Enable=\"1\" Dim=\"7\" Length=\"191\" Position=\"1\" />"; done = 1 } print }' \
    >"$dir/proj/M_Bus.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "over the byte budget" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "M-Bus Access: Warning!! Bytes Used for the configuration are major of the Bytes set in the Set Communication Section (1438)" ]'
"$cli" export-addmap "$dir/proj" "$dir/over.csv" >"$dir/out"; rc=$?
check "no map over the byte budget" \
    '[ $rc -eq 1 ] && [ ! -e "$dir/over.csv" ] && [ "$(cat "$dir/out")" = "Warning!! Bytes Used for the configuration are major of the Bytes set in the Set Communication Section (1438)" ]'

printf '<M-Bus_Network><Nodo>' >"$dir/proj/M_Bus.xml"
"$cli" check "$dir/proj" >"$dir/out"; rc=$?
check "a damaged M_Bus.xml is reported by name" '[ $rc -eq 1 ] && grep -q "M_Bus.xml cannot be read" "$dir/out"'
"$cli" export-addmap "$dir/proj" "$dir/map3.csv" >"$dir/out"; rc=$?
check "and no map is written from it" '[ $rc -eq 1 ] && [ ! -e "$dir/map3.csv" ]'

exit $fail
