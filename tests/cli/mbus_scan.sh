#!/usr/bin/env bash
# velmoran-cli mbus-scan / wmbus-listen against the loopback gateway
# simulator: results in text and JSON, progress on standard error, saving into
# a project, a gateway that does not answer, and bad usage.
source "$(dirname "$0")/common.bash"
fx="$VELMORAN_FIXTURES/mbus_scan"
sim="$(dirname "$cli")/../../tools/gateway-sim/velmoran-gateway-sim"
if [ ! -x "$sim" ]; then echo "SKIP: gateway simulator not built ($sim)"; exit 0; fi

# Starts the simulator on an ephemeral port of 127.0.0.1; sets $port and $simpid.
start_sim() {
    "$sim" --port 0 "$@" >"$dir/sim.out" 2>&1 &
    simpid=$!
    for _ in $(seq 100); do grep -q "gateway on" "$dir/sim.out" 2>/dev/null && break; sleep 0.05; done
    port="$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$dir/sim.out")"
}
stop_sim() { kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; }

start_sim --meters "$fx/meters" --telegrams "$fx/telegrams" --radio-module 1
check "simulator started" '[ -n "$port" ]'
scan=("$cli" mbus-scan --gateway 127.0.0.1 --command-port "$port" --baud 38400 --pause-ms 0)

out="$("${scan[@]}" --addresses 4-8 2>"$dir/err")"; rc=$?
check "primary scan exits 0" '[ $rc -eq 0 ]'
check "meter 5 with both frames" 'grep -qF "Primary Address = 5 - Secondary Address = 12345678" <<<"$out" && grep -qF "Value = 10 - Type = Volume m3 (U0S0T0)" <<<"$out" && grep -qF "Energy Wh" <<<"$out"'
check "meter 7" 'grep -qF "Primary Address = 7 - Secondary Address = 12345699" <<<"$out"'
check "two slaves" 'grep -qF "2 slave(s) found" <<<"$out"'
check "progress per address" 'grep -qF "address 4 (1 of 5): [NOT FOUND]" "$dir/err" && grep -qF "address 5 (2 of 5): found" "$dir/err"'

out="$("${scan[@]}" --addresses 5 --cut-after 1 --snd-nke --reset=16 --fix-c 7x --json 2>/dev/null)"; rc=$?
check "JSON scan exits 0" '[ $rc -eq 0 ]'
check "JSON slaves in the decode-mbus form" 'grep -qF "{\"slaves\":[{\"primary_address\":5,\"secondary_address\":\"12345678\",\"manufacturer\":\"KAM\"" <<<"$out"'
check "Cut After 1 reads one frame" '! grep -qF "Energy Wh" <<<"$out" && grep -qF "\"more_records_follow\":true" <<<"$out"'

out="$("${scan[@]}" --by secondary --json 2>"$dir/err")"; rc=$?
check "secondary scan exits 0" '[ $rc -eq 0 ]'
check "both meters by secondary address" 'grep -qF "\"secondary_address\":\"12345678\"" <<<"$out" && grep -qF "\"secondary_address\":\"12345699\"" <<<"$out"'
check "secondary progress" 'grep -qF "Start Scan By Secondary Address" "$dir/err" && grep -qF "ID = 12345678" "$dir/err" && grep -qF "Finish Scan By Secondary Address" "$dir/err"'

# Saving into a project: replace, then append after the existing nodes.
mkdir -p "$dir/proj"
"${scan[@]}" --addresses 5-7 --save "$dir/proj" >/dev/null 2>&1; rc=$?
check "save exits 0" '[ $rc -eq 0 ]'
check "M_Bus.xml written" '[ "$(grep -c "<Nodo " "$dir/proj/M_Bus.xml")" -eq 2 ]'
"${scan[@]}" --addresses 7 --save "$dir/proj" --append >/dev/null 2>&1
check "append keeps the old nodes first" '[ "$(grep -c "<Nodo " "$dir/proj/M_Bus.xml")" -eq 3 ]'
"$cli" check "$dir/proj" >/dev/null 2>&1
"${scan[@]}" --addresses 5 --save "$dir/missing" >/dev/null 2>&1; rc=$?
check "save into a missing project is bad usage" '[ $rc -eq 2 ]'

out="$("$cli" wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 --seconds 1 --json 2>"$dir/err")"; rc=$?
check "listen exits 0" '[ $rc -eq 0 ]'
check "listened telegram in the decode-wmbus form" 'grep -qF "\"ala\":{\"manufacturer\":\"KAM\",\"address\":\"11111111\"" <<<"$out" && grep -qF "\"value\":0.01" <<<"$out"'
check "listening reported" 'grep -qF "listening for 1 s" "$dir/err"'
check "each meter heard is reported with the time left" 'grep -qE "^Listening - 1 meter heard - elapsed 0:00:0[01] - left 0:00:0[01]$" "$dir/err"'
"$cli" wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 --seconds 1 \
    --key 11111111=000102030405060708090A0B0C0D0E0F >/dev/null 2>"$dir/err"
check "key programmed" 'grep -qF "key programmed for 11111111" "$dir/err"'
"$cli" wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 --seconds 1 \
    --key 99999999=000102030405060708090A0B0C0D0E0F >/dev/null 2>"$dir/err"
check "a key for a meter never heard is reported" 'grep -qF "key for 99999999 not programmed: the meter was never heard" "$dir/err"'
mkdir -p "$dir/wired"
"$cli" --product-type 23 wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 \
    --seconds 1 --save "$dir/wired" >/dev/null 2>"$dir/err"; rc=$?
check "no radio meters saved into a product without wireless M-Bus" '[ $rc -eq 2 ] && [ ! -e "$dir/wired/M_Bus.xml" ]'
"$cli" --product-type 1 wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 \
    --seconds 1 --save "$dir/wired" >/dev/null 2>&1
"$cli" --product-type 23 check "$dir/wired" >"$dir/out"; rc=$?
check "check refuses radio meters in a product without wireless M-Bus" '[ $rc -eq 1 ] && grep -qF "wireless" "$dir/out"'

# SIGTERM or Ctrl-C ends a run as Abort does: the gateway leaves its mode, the status is 130.
disabled() { grep -c "received Trevik_Disable_$1_Mode" "$dir/sim.out"; }
before="$(disabled Analyzer)"
"${scan[@]}" --addresses 0-250 --pause-ms 200 >/dev/null 2>"$dir/err" &
pid=$!
sleep 1
kill -TERM "$pid"; wait "$pid"; rc=$?
sleep 0.2
check "SIGTERM during a scan exits 130" '[ $rc -eq 130 ]'
check "analyzer mode left after SIGTERM" '[ "$(disabled Analyzer)" -eq $((before + 1)) ]'
before="$(disabled Configuration)"
"$cli" wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 --seconds 60 \
    >/dev/null 2>"$dir/err" &
pid=$!
for _ in $(seq 100); do grep -q "listening for" "$dir/err" 2>/dev/null && break; sleep 0.05; done
kill -INT "$pid"; wait "$pid"; rc=$?
sleep 0.2
check "Ctrl-C while listening exits 130" '[ $rc -eq 130 ]'
check "configuration mode left after Ctrl-C" '[ "$(disabled Configuration)" -eq $((before + 1)) ]'
stop_sim

# A radio module that refuses keys: the run listens on and says so at the end.
start_sim --telegrams "$fx/telegrams" --radio-module 0 --refuse-keys
"$cli" wmbus-listen --gateway 127.0.0.1 --port "$port" --local-port 0 --mode T --channel 1 --seconds 2 \
    --key 11111111=000102030405060708090A0B0C0D0E0F --json >"$dir/out" 2>"$dir/err"; rc=$?
check "a refused key still exits 0 with the meters heard" '[ $rc -eq 0 ] && grep -qF "\"address\":\"11111111\"" "$dir/out"'
check "a refused key is reported" 'grep -qF "key for 11111111 not programmed: refused by the radio module" "$dir/err" && ! grep -qF "key programmed" "$dir/err"'
stop_sim

# A meter whose second frame arrives broken: the first frame's records are kept and said to be only part.
start_sim --meters "$fx/cut"
cut=("$cli" mbus-scan --gateway 127.0.0.1 --command-port "$port" --baud 38400 --pause-ms 0 --addresses 9)
out="$("${cut[@]}" 2>/dev/null)"; rc=$?
check "cut reading exits 0" '[ $rc -eq 0 ]'
check "cut reading said under the meter" 'grep -qF "Value = 10 - Type = Volume m3" <<<"$out" && grep -qE "^  Reading stopped after frame 1 \(frame 2: bad frame: the checksum .*\) - records may be missing$" <<<"$out"'
out="$("${cut[@]}" --json 2>/dev/null)"
check "cut reading in JSON" 'grep -qF "\"read_stopped_after_frame\":1,\"read_stop_reason\":\"bad frame: the checksum" <<<"$out"'
mkdir -p "$dir/cutproj"
"${cut[@]}" --save "$dir/cutproj" >/dev/null 2>&1
check "cut reading in the saved node" 'grep -qF "Read_Incomplete=\"Reading stopped after frame 1 (frame 2: bad frame:" "$dir/cutproj/M_Bus.xml"'
stop_sim

# A gateway that never answers.
out="$("$cli" mbus-scan --gateway 127.0.0.1 --command-port "$port" --addresses 1 --json 2>/dev/null)"; rc=$?
check "silent gateway exits 1" '[ $rc -eq 1 ]'
check "silent gateway message" 'grep -qF "Error! Device Analyzer not found" <<<"$out"'
out="$("$cli" mbus-scan --gateway 127.0.0.1 --command-port "$port" --addresses 1 2>/dev/null)"
check "silent gateway: what to check" 'grep -qF "UDP port $port is open between this computer and the gateway" <<<"$out"'

for bad in "--addresses 9-3" "--addresses 251" "--cut-after 0" "--reset=256" "--fix-c 6x" "--baud 1234" \
           "--parity mark" "--by tertiary" "--pause-ms 900"; do
    # shellcheck disable=SC2086
    "$cli" mbus-scan --gateway 127.0.0.1 $bad >/dev/null 2>&1; rc=$?
    check "$bad is bad usage" '[ $rc -eq 2 ]'
done
"$cli" mbus-scan >/dev/null 2>&1; rc=$?
check "no gateway is bad usage" '[ $rc -eq 2 ]'
"$cli" wmbus-listen --gateway 127.0.0.1 --port 1 --mode X --channel 1 >/dev/null 2>&1; rc=$?
check "unknown mode is bad usage" '[ $rc -eq 2 ]'
"$cli" wmbus-listen --gateway 127.0.0.1 --port 1 --mode T --channel 1 --key 1234=00 >/dev/null 2>&1; rc=$?
check "bad key is bad usage" '[ $rc -eq 2 ]'
exit $fail
