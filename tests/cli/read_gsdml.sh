#!/usr/bin/env bash
# velmoran-cli read-gsdml and catalog: the model's essentials, the catalog
# tree, and the reasons for files that are not taken.
source "$(dirname "$0")/common.bash"
fixtures="${VELMORAN_FIXTURES:-$(dirname "$0")/../fixtures}/gsdml_reader"
sample="$fixtures/GSDML-V2.4-Trevik-Sample-20240101.xml"

out="$("$cli" --json read-gsdml "$sample")"; rc=$?
check "sample decodes" '[ $rc -eq 0 ]'
check "identity" 'grep -q "\"vendor_id\":1138,\"device_id\":2561,\"vendor_name\":\"Trevik\",\"main_family\":\"I\\\\/O\",\"product_family\":\"Sample heads\"" <<<"$out"'
check "access point with resolved name and category" \
    'grep -q "{\"id\":\"DAP 1\",\"name\":\"Head H4\",\"name_id\":\"T_Dap\",\"category\":\"Heads\",\"subcategory\":\"Compact\",\"module_ident_number\":16,\"fixed_in_slots\":\"0\",\"physical_slots\":\"0..4\",\"min_device_interval\":32,\"send_clock\":\"32\",\"reduction_ratio\":\"1 2 4 8 16 32 64 128 256 512\"" <<<"$out"'
check "interface timing wins over the defaults" 'grep -q "\"send_clock\":\"8 16 32\",\"reduction_ratio\":\"1 2 4\"" <<<"$out"'
check "module placement" 'grep -q "{\"target\":\"M_AI\",\"allowed_in_slots\":\"4\",\"used_in_slots\":\"\",\"fixed_in_slots\":\"4\"}" <<<"$out"'
check "module with order number" 'grep -q "{\"id\":\"M_DI\",\"ident_number\":256,\"name\":\"8 digital inputs\",\"order_number\":\"ZR-DI8\"" <<<"$out"'
check "submodule I/O lengths" 'grep -q "{\"id\":\"S_AI\",\"ident_number\":513,\"input_length\":17,\"output_length\":2" <<<"$out"'
check "record with initial bytes" \
    'grep -q "{\"index\":128,\"length\":4,\"name\":\"Range\",\"const_data\":\"0x00,0x01,0x02,0x03\"" <<<"$out"'
check "reference with its value list" \
    'grep -q "\"name\":\"Measuring range\",\"byte_offset\":0,\"bit_offset\":0,\"bit_length\":8,\"data_type\":\"Unsigned8\",\"default_value\":\"1\",\"allowed_values\":\"1 2 4 8..16 32\",\"changeable\":true,\"visible\":true,\"values\":\[{\"value\":1,\"text\":\"0..1 V\"},{\"value\":2,\"text\":\"0..10 V\"}\]" <<<"$out"'

out="$("$cli" read-gsdml "$sample")"
check "text output" 'grep -q "^Access point DAP 1: \"Head H4\"  category \"Heads\" / \"Compact\"" <<<"$out" && grep -q "^  Submodule S_AI  ident 0x00000201  in 17 bytes, out 2 bytes" <<<"$out"'

out="$("$cli" read-gsdml "$fixtures/GSDML-V2.4-Broken-NotWellFormed-20240101.xml")"; rc=$?
check "broken file: exit 1 with the line" '[ $rc -eq 1 ] && grep -q "not well-formed XML at line 9" <<<"$out"'
out="$("$cli" --json read-gsdml "$dir/GSDML-missing.xml")"; rc=$?
check "missing file: JSON error" '[ $rc -eq 1 ] && grep -q "{\"error\":\".*GSDML-missing.xml: file not found\"}" <<<"$out"'
"$cli" read-gsdml >/dev/null 2>&1; rc=$?
check "no file: usage" '[ $rc -eq 2 ]'

mkdir -p "$dir/cat/sub"
cp "$fixtures"/*.xml "$dir/cat/"
cp "$sample" "$dir/cat/gsdml-v2.4-trevik-copy-20240101.xml"
cp "$sample" "$dir/cat/GSDML-V2.4-Trevik-ReadOnly-20240101.xml"
chmod a-w "$dir/cat/GSDML-V2.4-Trevik-ReadOnly-20240101.xml"
cp "$sample" "$dir/cat/sub/GSDML-V2.4-Trevik-Nested-20240101.xml"
out="$("$cli" --json catalog "$dir/cat")"; rc=$?
check "catalog loads" '[ $rc -eq 0 ]'
check "catalog tree in order" \
    'grep -q "^{\"families\":\[{\"main_family\":\"I\\\\/O\",\"vendors\":\[{\"vendor\":\"Trevik\",\"product_families\":\[{\"product_family\":\"Sample heads\",\"devices\":\[{\"name\":\"Head H4\",\"file\":\"GSDML-V2.4-Trevik-Sample-20240101.xml\",\"category\":\"Heads\",\"subcategory\":\"Compact\"},{\"name\":\"Head H1\",\"file\":\"GSDML-V2.4-Trevik-Sample-20240101.xml\",\"category\":\"\",\"subcategory\":\"\"},{\"name\":\"Head H4\",\"file\":\"gsdml-v2.4-trevik-copy-20240101.xml\"" <<<"$out"'
check "nested and read-only files not in the tree" '! grep -q "Nested\|ReadOnly-20240101.xml\",\"category" <<<"$out"'
check "skipped with reasons" \
    'grep -q "{\"file\":\"GSDML-V2.4-Trevik-ReadOnly-20240101.xml\",\"reason\":\"read-only file, not loaded\"}" <<<"$out" && grep -q "{\"file\":\"GSDML-V2.4-Broken-NoProfileBody-20240101.xml\",\"reason\":\"missing ProfileBody\"}" <<<"$out"'
out="$("$cli" catalog "$dir/cat")"
check "catalog text" 'grep -q "^        Compact$" <<<"$out" && grep -q "^  GSDML-V2.4-Broken-NoExternalTextList-20240101.xml: missing required ExternalTextList" <<<"$out"'
"$cli" catalog "$dir/none" >/dev/null 2>&1; rc=$?
check "missing folder: usage" '[ $rc -eq 2 ]'

corpus="${VELMORAN_CORPUS:-$(dirname "$0")/../../../shared/corpus}/gsdml"
if [ -d "$corpus" ]; then
    out="$("$cli" --json read-gsdml "$corpus/profinet-rs/demo.gsdml.xml")"; rc=$?
    check "corpus demo file refused with the reason" '[ $rc -eq 1 ] && grep -q "missing required IOConfigData in access point" <<<"$out"'
    "$cli" --json read-gsdml "$corpus/axopen-hwc/gsdml-v2.34-festo-cpx-20230831.xml" >"$dir/cpx.json"; rc=$?
    check "largest corpus file" '[ $rc -eq 0 ] && [ "$(grep -o "\"ident_number\"" "$dir/cpx.json" | wc -l)" -gt 400 ]'
else
    echo "shared corpus not found: corpus checks skipped"
fi
exit $fail
