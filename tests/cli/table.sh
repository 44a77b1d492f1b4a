#!/usr/bin/env bash
# velmoran-cli table: listing, CSV round trip, headers by attribute name in
# another order, refused imports that leave the project file alone, usage errors.
source "$(dirname "$0")/common.bash"
fixtures="$(dirname "$0")/../fixtures"

mkdir -p "$dir/P"
cp "$fixtures/modbus/ModbusM_SetAccess.xml" "$dir/P/"
cp "$dir/P/ModbusM_SetAccess.xml" "$dir/orig.xml"
unchanged() { cmp -s "$dir/orig.xml" "$dir/P/ModbusM_SetAccess.xml"; }

out="$("$cli" table "$dir/P" --product-type 1)"; rc=$?
check "list names the tables with file and rows" \
    '[ $rc -eq 0 ] && grep -q "^modbus-read	ModbusM_SetAccess.xml	2 rows	Enable, Slave ID" <<<"$out"'
out="$("$cli" --json table "$dir/P" --product-type 1)"
check "list as JSON" 'grep -q "{\"name\":\"modbus-write\",\"file\":\"ModbusM_SetAccess.xml\",\"rows\":1," <<<"$out"'

"$cli" table "$dir/P" modbus-read --export "$dir/read.csv" --separator ";" --product-type 1; rc=$?
check "export with BOM, captions, ; and quoting" \
    '[ $rc -eq 0 ] && head -c 3 "$dir/read.csv" | od -An -tx1 | grep -q "ef bb bf" &&
     sed -n 1p "$dir/read.csv" | grep -q "Enable;Slave ID;Type;" &&
     grep -q "\"Boiler <1> & \"\"pump\"\"\"" "$dir/read.csv"'
out="$("$cli" table "$dir/P" modbus-read --import "$dir/read.csv" --product-type 1)"; rc=$?
check "round trip leaves the file unchanged" '[ $rc -eq 0 ] && [ "$out" = "Imported 2 rows into modbus-read (ModbusM_SetAccess.xml)" ] && unchanged'
check "standard output export" '"$cli" table "$dir/P" modbus-write --export - --product-type 1 | tail -1 | grep -q "^Y,5,Holding Register,40001,"'

# Attribute names, another order, missing columns at the row defaults (Enable "Y").
printf 'Mnemonic\tPosition\tSlave_ID\tType\tAddress\tNPoint\tPollTime\tMaxError\nP\xc3\xa4\tmpe\t3\tHolding Register\t0\t1\t500\t0\n' > "$dir/bad.csv"
out="$("$cli" table "$dir/P" modbus-read --import "$dir/bad.csv" --product-type 1)"; rc=$?
check "cell of the wrong kind names line and column" \
    '[ $rc -eq 1 ] && grep -q "^Not imported: line 2, column \"Position\": \"mpe\" is not one of" <<<"$out" && unchanged'
printf 'Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position\n1,Holding Register,0,1,500,0,0\n\n900,Holding Register,0,1,500,0,2\n' > "$dir/bad.csv"
out="$("$cli" --json table "$dir/P" modbus-read --import "$dir/bad.csv" --product-type 1)"; rc=$?
check "the editor's check names the line" \
    '[ $rc -eq 1 ] && grep -q "\"line\":4,.*Slave ID must be between 1 and 247" <<<"$out" && unchanged'
printf 'Slave_ID,Colour\n1,red\n' > "$dir/bad.csv"
out="$("$cli" table "$dir/P" modbus-read --import "$dir/bad.csv" --product-type 1)"; rc=$?
check "unknown column refused" '[ $rc -eq 1 ] && grep -q "line 1, column \"Colour\"" <<<"$out" && unchanged'
printf 'Mnemonic,Position,Slave_ID,Type,Address,NPoint,PollTime,MaxError\r\nPump \xc3\xa4,10,3,Holding Register,0,1,500,0\r\n' > "$dir/ok.csv"
out="$("$cli" table "$dir/P" modbus-read --import - --product-type 1 < "$dir/ok.csv")"; rc=$?
check "import by attribute names from standard input" \
    '[ $rc -eq 0 ] && grep -q "<row Enable=\"Y\" Slave_ID=\"3\" Type=\"Holding Register\" Address=\"0\" NPoint=\"1\" PollTime=\"500\" MaxError=\"0\" Position=\"10\" Bit=\"\" Swap=\"\" SwapWord=\"\" Index_Topic=\"\" Mnemonic=\"Pump ä\" />" "$dir/P/ModbusM_SetAccess.xml" &&
     grep -q "Slave_ID=\"5\"" "$dir/P/ModbusM_SetAccess.xml"'

# A nested table of records: the broker users' rights, with a User column.
mkdir -p "$dir/B"
cp "$fixtures/image23/project/MQTTBroker.xml" "$dir/B/"
cp "$dir/B/MQTTBroker.xml" "$dir/broker.xml"
out="$("$cli" table "$dir/B" --product-type 23)"
check "list names the broker tables" \
    'grep -q "^mqtt-users	MQTTBroker.xml	2 rows	Enable, User, Password" <<<"$out" &&
     grep -q "^mqtt-user-rights	MQTTBroker.xml	5 rows	User, Enable, Topic" <<<"$out"'
"$cli" table "$dir/B" mqtt-user-rights --export "$dir/rights.csv" --product-type 23
out="$("$cli" table "$dir/B" mqtt-user-rights --import "$dir/rights.csv" --product-type 23)"; rc=$?
check "rights round trip leaves the file unchanged" \
    '[ $rc -eq 0 ] && grep -q "scada,Y,plant/+/values,ReadWrite" "$dir/rights.csv" && cmp -s "$dir/broker.xml" "$dir/B/MQTTBroker.xml"'
"$cli" table "$dir/B" mqtt-users --export "$dir/users.csv" --product-type 23
check "an export holding passwords is readable by its owner only" '[ "$(stat -c %a "$dir/users.csv")" = 600 ]'
printf 'User,Topic,Access Type\nscada,a,Read\nnobody,b,Read\n' > "$dir/bad.csv"
out="$("$cli" table "$dir/B" mqtt-user-rights --import "$dir/bad.csv" --product-type 23)"; rc=$?
check "a row naming no user names line and column" \
    '[ $rc -eq 1 ] && grep -q "line 3, column \"User\": there is no user" <<<"$out" && cmp -s "$dir/broker.xml" "$dir/B/MQTTBroker.xml"'

# M-Bus variables name their node by its ID.
mkdir -p "$dir/M"
cp "$fixtures/mbus_network/editor.xml" "$dir/M/M_Bus.xml"
cp "$dir/M/M_Bus.xml" "$dir/mbus.xml"
vars() { "$cli" table "$dir/M" mbus-variables "$@" --product-type 400; }
vars --export "$dir/vars.csv" && vars --import "$dir/vars.csv" >/dev/null; rc=$?
check "variables round trip leaves the file unchanged" \
    '[ $rc -eq 0 ] && grep -q "^1234567,Y,Energy,Energy (Wh)," "$dir/vars.csv" && cmp -s "$dir/mbus.xml" "$dir/M/M_Bus.xml"'
printf 'ID Node,Description\n5,a\n7,b\n' | vars --import - > "$dir/out.txt"; rc=$?
check "a variable naming no node names line and column" \
    '[ $rc -eq 1 ] && grep -q "line 3, column \"ID Node\": there is no node \"7\"" "$dir/out.txt" && cmp -s "$dir/mbus.xml" "$dir/M/M_Bus.xml"'

"$cli" table "$dir/P" nothing --export - --product-type 1 2>/dev/null; rc=$?
check "unknown table is a usage error" '[ $rc -eq 2 ]'
"$cli" table "$dir/P" modbus-read --product-type 1 2>/dev/null; rc=$?
check "neither --export nor --import is a usage error" '[ $rc -eq 2 ]'
"$cli" table "$dir/P" modbus-read --export - --separator x --product-type 1 2>/dev/null; rc=$?
check "bad separator is a usage error" '[ $rc -eq 2 ]'

# An export never lands on a file of the project: the file set (any letter case, through a link) or bin.
mkdir -p "$dir/P/bin"; echo image > "$dir/P/bin/bank1.bin"; ln -s "$dir/P/ModbusM_SetAccess.xml" "$dir/viaLink.csv"
cp "$dir/P/ModbusM_SetAccess.xml" "$dir/orig.xml"
for target in "$dir/P/ModbusM_SetAccess.xml" "$dir/P/parGen.XML" "$dir/viaLink.csv" "$dir/P/bin/bank1.bin" "$dir/P/bin/new.csv"; do
    out="$("$cli" table "$dir/P" modbus-read --export "$target" --product-type 1)"; rc=$?
    check "export onto $target refused" \
        '[ $rc -eq 1 ] && grep -q "is a file of the project" <<<"$out" && unchanged && [ ! -e "$dir/P/bin/new.csv" ] && [ ! -e "$dir/P/parGen.XML" ]'
done
check "the bin file is kept" '[ "$(cat "$dir/P/bin/bank1.bin")" = image ]'
# Two imports into the two tables of one file at the same time: both survive.
"$cli" table "$dir/P" modbus-read --export "$dir/r.csv" --product-type 1
"$cli" table "$dir/P" modbus-write --export "$dir/w.csv" --product-type 1
lost=0
for i in 1 2 3 4 5 6; do
    printf '<ModbusM_SetAccess></ModbusM_SetAccess>' > "$dir/P/ModbusM_SetAccess.xml"
    "$cli" table "$dir/P" modbus-read --import "$dir/r.csv" --product-type 1 > /dev/null & a=$!
    "$cli" table "$dir/P" modbus-write --import "$dir/w.csv" --product-type 1 > /dev/null & b=$!
    wait $a; ra=$?; wait $b; rb=$?
    "$cli" table "$dir/P" modbus-read --export "$dir/r2.csv" --product-type 1
    "$cli" table "$dir/P" modbus-write --export "$dir/w2.csv" --product-type 1
    if [ $ra -ne 0 ] || [ $rb -ne 0 ] || ! cmp -s "$dir/r.csv" "$dir/r2.csv" || ! cmp -s "$dir/w.csv" "$dir/w2.csv"; then lost=1; fi
done
check "concurrent imports both kept" '[ $lost -eq 0 ]'
check "the lock file is the project's" '[ -f "$dir/P/Velmoran_Project.lock" ]'
exit $fail
