#!/usr/bin/env bash
# velmoran-cli text / lang check / lang export.
source "$(dirname "$0")/common.bash"

check "built-in text keeps its trailing blank" '[ "$("$cli" text 9 --app-dir "$dir")" = "None Configuration Opened " ]'
mkdir -p "$dir/LANGUAGE"
printf 'STR18 = Fehler!\r\nSTR18= sofort\r\n' > "$dir/LANGUAGE/Deutsch.lng"
check "language file applies, later line wins" '[ "$("$cli" text 18 --app-dir "$dir" --language Deutsch)" = "sofort" ]'
check "unknown language falls back to English" \
    '[ "$("$cli" text 18 --app-dir "$dir" --language Klingon)" = "Error! Project not Valid" ]'
"$cli" text 4300 >/dev/null 2>&1; rc=$?
check "index out of range is bad usage" '[ $rc -eq 2 ]'

printf 'header\nSTR1 = ok\nSTR2 no sign\nSTR9999 = far\nSTR3 = /#/ only comment\n' > "$dir/t.lng"
out="$("$cli" lang check "$dir/t.lng")"
check "check lists the header" 'grep -q "^1: does not begin with STR" <<<"$out"'
check "check lists no =" 'grep -q "^3: no \"=\"" <<<"$out"'
check "check lists out of range" 'grep -q "^4: index outside" <<<"$out"'
check "check lists comment only" 'grep -q "^5: nothing before the comment" <<<"$out"'
check "check does not list good lines" '! grep -q "^2:" <<<"$out"'

"$cli" lang export "$dir/LANGUAGE/Copy.lng" >/dev/null
check "export starts with a BOM" '[ "$(head -c 3 "$dir/LANGUAGE/Copy.lng" | od -An -tx1 | tr -d " ")" = "efbbbf" ]'
check "exported file keeps blanks" '[ "$("$cli" text 9 --app-dir "$dir" --language Copy)" = "None Configuration Opened " ]'
exit $fail
