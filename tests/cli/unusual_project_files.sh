#!/usr/bin/env bash
# velmoran-cli check and compile over project files that are no ordinary
# files, and over a Certificates folder that cannot be read: refused at once,
# naming the file or folder, never stalled or passed as success.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/P"

for kind in fifo zero; do
    rm -f "$dir/P/ParGen.xml"
    if [ $kind = fifo ]; then mkfifo "$dir/P/ParGen.xml"; else ln -s /dev/zero "$dir/P/ParGen.xml"; fi
    for cmd in check compile; do
        out="$(timeout 20 "$cli" $cmd "$dir/P" --product-type 23)"; rc=$?
        check "$cmd refuses a $kind as ParGen.xml" '[ $rc -eq 1 ]'
        check "$cmd names it ($kind)" 'grep -q "ParGen.xml" <<<"$out" && grep -q "not an ordinary file" <<<"$out"'
    done
done
check "nothing compiled" '[ ! -e "$dir/P/bin/bank1.bin" ]'

rm -f "$dir/P/ParGen.xml"
printf '<Par_Gen><MQTT_Broker_CA_Certificate>ca.pem</MQTT_Broker_CA_Certificate></Par_Gen>' > "$dir/P/ParGen.xml"
printf 'not a folder' > "$dir/P/Certificates"
for cmd in check compile; do
    out="$("$cli" $cmd "$dir/P" --product-type 23)"; rc=$?
    check "$cmd refuses a Certificates folder it cannot read" '[ $rc -eq 1 ]'
    check "$cmd names the folder, not a missing file" \
        'grep -q "P/Certificates" <<<"$out" && ! grep -q "no such file" <<<"$out"'
done

# The HTTP/REST client, the FTP client and the web server pass certificates too.
fixtures="${VELMORAN_FIXTURES:-$(dirname "$0")/../fixtures}"
for model in 222 400 122; do
    rm -rf "$dir/M" && mkdir -p "$dir/M"
    case $model in
    222) cp "$fixtures/http/client_golden.xml" "$dir/M/HTTP_REST_Client.xml"; name=ca.pem ;;
    400) sed 's/<Server Enable="N" \(.*EnableTLS="Y"\)/<Server Enable="Y" \1/' \
             "$fixtures/ftp/ftp_golden.xml" >"$dir/M/FTP_Client.xml"
         name=ca.pem ;;
    122) printf '<Par_Gen><HTTP_REST_Use_Custom_Cert>1</HTTP_REST_Use_Custom_Cert><HTTP_REST_TLS_Certificate>web.pem</HTTP_REST_TLS_Certificate><HTTP_REST_TLS_Key>web.key</HTTP_REST_TLS_Key></Par_Gen>' >"$dir/M/ParGen.xml"
         name=web.pem ;;
    esac
    mkdir "$dir/M/Certificates"
    out="$("$cli" check "$dir/M" --product-type $model)"; rc=$?
    check "check warns that $name goes by name ($model)" \
        '[ $rc -eq 0 ] && grep -q "certificate or key \"$name\" is passed to the device by name" <<<"$out"'
    rmdir "$dir/M/Certificates" && printf 'not a folder' >"$dir/M/Certificates"
    out="$("$cli" check "$dir/M" --product-type $model)"; rc=$?
    check "check refuses a Certificates folder it cannot read ($model)" \
        '[ $rc -eq 1 ] && grep -q "M/Certificates" <<<"$out"'
done

exit $fail
