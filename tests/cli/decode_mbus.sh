#!/usr/bin/env bash
# velmoran-cli decode-mbus / decode-wmbus: text and JSON output, exit codes,
# and every telegram of the shared corpus decoded without a crash.
source "$(dirname "$0")/common.bash"
fx="$VELMORAN_FIXTURES/mbus"
key=000102030405060708090A0B0C0D0E0F

# Wired: a frame pasted with mixed case and mixed separators.
out="$("$cli" decode-mbus "$fx/volume_frame.hex")"; rc=$?
check "decode-mbus exits 0" '[ $rc -eq 0 ]'
check "slave line" 'grep -qF "Primary Address = 5 - Secondary Address = 12345678 - Manufacturer = KAM(11309) - Version = 1 - Type = Water" <<<"$out"'
check "record line" 'grep -qF "Value = 10 - Type = Volume m3 (U0S0T0)" <<<"$out"'
check "negative BCD" 'grep -qF "Value = -12.3 - Type = Flow Temperature" <<<"$out"'
check "tariff from the DIFE" 'grep -qF "Value = 0.1 - Type = Volume m3 (U0S0T1)" <<<"$out"'
check "more records follow" 'grep -q "More records follow" <<<"$out"'

out="$("$cli" decode-mbus - --json <"$fx/volume_frame.hex")"; rc=$?
check "JSON from standard input exits 0" '[ $rc -eq 0 ]'
check "JSON slave" 'grep -qF "{\"primary_address\":5,\"secondary_address\":\"12345678\",\"manufacturer\":\"KAM\",\"manufacturer_code\":11309,\"version\":1,\"medium\":7,\"medium_text\":\"Water\",\"status\":0,\"more_records_follow\":true,\"records\":[" <<<"$out"'
check "JSON record" 'grep -qF "\"dif\":\"\$8C\",\"dife\":\"\$10 \",\"vif\":\"\$13\",\"vife\":\"\",\"data\":\"00010000\",\"data_field\":\"8 Digit BCD\",\"function\":\"Istantaneous value\",\"storage\":0,\"tariff\":1,\"subunit\":0,\"type_data\":2,\"vife_type\":0,\"description\":\"Volume m3\",\"value\":0.1,\"value_text\":\"0.1\",\"error\":\"\",\"placeholder\":false" <<<"$out"'

out="$("$cli" decode-mbus "$fx/bad_checksum.hex")"; rc=$?
check "bad checksum exits 1" '[ $rc -eq 1 ]'
check "reason printed" 'grep -q "not a valid long frame: the checksum 0x42 does not match the computed 0x43" <<<"$out"'
out="$(echo "68 zz" | "$cli" decode-mbus - --json)"; rc=$?
check "not hex exits 1" '[ $rc -eq 1 ]'
check "not hex as JSON error" 'grep -q "\"error\":\"not hex text" <<<"$out"'
"$cli" decode-mbus a b >/dev/null 2>&1; rc=$?
check "two files is bad usage" '[ $rc -eq 2 ]'
"$cli" decode-mbus "$fx/volume_frame.hex" --key "$key" >/dev/null 2>&1; rc=$?
check "a key for a wired frame is bad usage" '[ $rc -eq 2 ]'

# Wireless: mode 5 with and without the key, a wrong key, module bytes.
out="$("$cli" decode-wmbus "$fx/wmbus_mode5.hex" --json)"; rc=$?
check "encrypted without key exits 0" '[ $rc -eq 0 ]'
check "no key" 'grep -qF "\"encrypted\":true,\"decryption\":\"no key\",\"mac\":\"none\"" <<<"$out"'
check "no records without key" 'grep -qF "\"records\":[]" <<<"$out"'
out="$("$cli" decode-wmbus "$fx/wmbus_mode5.hex" --key "$key" --json)"
check "decrypted" 'grep -qF "\"encrypted\":false,\"decryption\":\"decrypted\"" <<<"$out"'
check "wireless addresses" 'grep -qF "\"c_field\":68,\"ci\":122,\"lla\":{\"manufacturer\":\"KAM\",\"address\":\"12345678\",\"version\":1,\"device_type\":7},\"ala\":{" <<<"$out"'
check "decrypted value" 'grep -qF "\"description\":\"Volume m3\",\"value\":1,\"value_text\":\"1\"" <<<"$out"'
check "filler placeholder" 'grep -qF "\"placeholder\":true" <<<"$out"'
check "no RSSI without module" 'grep -qF "\"rssi\":null" <<<"$out"'
out="$("$cli" decode-wmbus "$fx/wmbus_mode5.hex" --key 0F0E0D0C0B0A09080706050403020100)"
check "wrong key" 'grep -qF "Decryption = no 2F2F after decryption (wrong key or not this mode)" <<<"$out"'
out="$("$cli" decode-wmbus "$fx/wmbus_plain_module0.hex" --module 0 --json)"
check "RSSI of module type 0" 'grep -qF "\"rssi\":-70" <<<"$out"'
check "module bytes are no payload" 'grep -qF "\"value\":2,\"value_text\":\"2\"" <<<"$out"'
out="$("$cli" decode-wmbus "$fx/wmbus_plain_module0.hex" --module 0)"
check "text output" 'grep -qF "Value = 0.01 - Type = Volume m3 (U0S0T0)" <<<"$out"'
out="$(echo "0A442D2C7856341201" | "$cli" decode-wmbus -)"; rc=$?
check "too short exits 1" '[ $rc -eq 1 ]'
check "too short says so" 'grep -q "telegram too short" <<<"$out"'
"$cli" decode-wmbus "$fx/wmbus_mode5.hex" --key 0011 >/dev/null 2>&1; rc=$?
check "short key is bad usage" '[ $rc -eq 2 ]'
"$cli" decode-wmbus "$fx/wmbus_mode5.hex" --module 2 >/dev/null 2>&1; rc=$?
check "module 2 is bad usage" '[ $rc -eq 2 ]'

# Every file of the shared corpus: decoded or refused, never a crash.
corpus="${VELMORAN_CORPUS:-$(dirname "$0")/../../../shared/corpus}"
if [ -d "$corpus/mbus" ]; then
    for f in "$corpus"/mbus/wired/*.hex; do
        "$cli" decode-mbus "$f" --json >/dev/null; rc=$?
        check "decode-mbus $(basename "$f")" '[ $rc -le 1 ]'
    done
    for f in "$corpus"/mbus/wireless/*.txt; do
        k="$(grep -a -m1 '^key:' "$f" | awk '{print $2}')"
        args=()
        [ ${#k} -eq 32 ] && args=(--key "$k")
        while IFS= read -r line; do
            value="$(grep -o -E '[0-9A-Fa-f]{20,}' <<<"${line#*:}" | head -1)"
            [ -n "$value" ] || continue
            for module in "" 0 1; do
                margs=()
                [ -n "$module" ] && margs=(--module "$module")
                echo "$value" | "$cli" decode-wmbus - "${args[@]}" "${margs[@]}" --json >/dev/null; rc=$?
                check "decode-wmbus $(basename "$f") ${line%%:*} ${margs[*]}" '[ $rc -le 1 ]'
            done
        done < <(grep -a -E '^[a-z_]*(telegram|negative_vector)[^:]*:' "$f")
    done
else
    echo "shared corpus not found ($corpus): corpus run skipped"
fi
exit $fail
