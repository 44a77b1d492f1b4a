#!/usr/bin/env bash
# velmoran-cli table --import --dry-run: the changes an import would make,
# listed and nothing written (exit 0: none, 1: some); spreadsheet damage
# marked; standard input capped as files are.
source "$(dirname "$0")/common.bash"

# A Modbus project whose file must stay byte for byte as it is.
install -D -m 644 "$(dirname "$0")/../fixtures/modbus/ModbusM_SetAccess.xml" "$dir/P/ModbusM_SetAccess.xml"
sum="$(sha256sum < "$dir/P/ModbusM_SetAccess.xml")"
unchanged() { [ "$(sha256sum < "$dir/P/ModbusM_SetAccess.xml")" = "$sum" ]; }
table() { "$cli" "$@" --product-type 1; }

table table "$dir/P" modbus-read --export "$dir/read.csv"
out="$(table table "$dir/P" modbus-read --import "$dir/read.csv" --dry-run)"; rc=$?
check "an unchanged file changes nothing: exit 0" \
    '[ $rc -eq 0 ] && [ "$out" = "Nothing would change in modbus-read (ModbusM_SetAccess.xml)" ] && unchanged'

# A spreadsheet's round trip: a long number in scientific notation, a formula
# turned into an error value, the second row replaced.
sed -e 's/^Y,1,Holding Register,0,10,/Y,1,Holding Register,0,12,/' \
    -e 's/"Boiler <1> & ""pump"""/1.23E+17/' -e '/^N,17,/d' "$dir/read.csv" > "$dir/edited.csv"
printf 'Y,3,Input Register,7,1,500,0,40,,N,N,,,,,,#NAME?\r\n' >> "$dir/edited.csv"
out="$(table table "$dir/P" modbus-read --import "$dir/edited.csv" --dry-run)"; rc=$?
check "changes listed, spreadsheet work marked, nothing written: exit 1" \
    '[ $rc -eq 1 ] && unchanged &&
     grep -q "^Importing would change modbus-read (ModbusM_SetAccess.xml):$" <<<"$out" &&
     grep -qF "  row 1, column \"NPoint\": \"10\" -> \"12\"" <<<"$out" &&
     grep -qF "  row 1, column \"Mnemonic\": \"Boiler <1> & \"pump\"\" -> \"1.23E+17\"  [check: a number in scientific notation" <<<"$out" &&
     grep -qF "  row 2, column \"Slave ID\": \"17\" -> \"3\"" <<<"$out" &&
     grep -qF "  row 2, column \"Mnemonic\": \"Valves\" -> \"#NAME?\"  [check: a spreadsheet" <<<"$out"'
out="$("$cli" --json table "$dir/P" modbus-read --import "$dir/edited.csv" --dry-run --product-type 1)"; rc=$?
check "the list as JSON" \
    '[ $rc -eq 1 ] && grep -qF "{\"change\":\"cell\",\"row\":1,\"column\":\"NPoint\",\"before\":\"10\",\"after\":\"12\",\"check\":\"\"" <<<"$out"'

out="$(printf 'Enable,Slave ID\r\n' | table table "$dir/P" modbus-read --import - --dry-run)"; rc=$?
check "a header-only file says it empties the table" \
    '[ $rc -eq 1 ] && grep -qF "the file holds no rows: the table'"'"'s 2 rows are removed" <<<"$out" && unchanged'
out="$(printf ',,,\r\n1,2\r\n' | table table "$dir/P" modbus-read --import -)"; rc=$?
check "a header naming no column is refused on line 1" \
    '[ $rc -eq 1 ] && grep -q "^Not imported: line 1: the header line names no column" <<<"$out" && unchanged'
out="$(printf 'Slave ID\r\n0\r\n' | table table "$dir/P" modbus-read --import - --dry-run)"; rc=$?
check "a refused import is refused as without --dry-run" '[ $rc -eq 1 ] && grep -q "^Not imported: line 2" <<<"$out" && unchanged'
table table "$dir/P" modbus-read --export - --dry-run >/dev/null 2>&1; rc=$?
check "--dry-run without --import is a usage error" '[ $rc -eq 2 ]'

out="$(head -c $((64 * 1024 * 1024 + 1)) /dev/zero | table table "$dir/P" modbus-read --import - 2>&1)"; rc=$?
check "standard input past 64 MiB is refused" '[ $rc -eq 1 ] && grep -q "standard input: it is larger than 64 MiB" <<<"$out" && unchanged'
out="$(head -c $((64 * 1024 * 1024 + 1)) /dev/zero | "$cli" decode-mbus - 2>&1)"; rc=$?
check "decode-mbus refuses standard input past 64 MiB" '[ $rc -eq 1 ] && grep -q "larger than 64 MiB" <<<"$out"'
exit $fail
