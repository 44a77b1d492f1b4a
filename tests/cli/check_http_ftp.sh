#!/usr/bin/env bash
# velmoran-cli check: the HTTP/REST client and server files and the FTP client file, with the
# editors' and their dialogs' messages, naming the client, server and row; secrets never printed.
source "$(dirname "$0")/common.bash"
mkdir -p "$dir/proj"

rule() { # enable path timeout ontimer time template
    printf '<Rule Enable="%s" Read="Write" Method="POST" Path="%s" TimeOut="%s" OnChange="N" OnCommand="N"
 OnTimer="%s" Time="%s" Template="%s" Mnemonic=""><Headers_List>%s</Headers_List><Parameters_List/></Rule>' "$@"
}

client() { # url tls rules...
    local url="$1" tls="$2"
    shift 2
    printf '<HTTP_REST_Client><Clients_List><Client Enable="Y" URL="%s" EnableTLS="%s" ServerCert=""
 ClientCert="" ClientKey="" ClientKeyPass="TopSecret1" Mnemonic=""><Rules_List>%s</Rules_List></Client>
</Clients_List></HTTP_REST_Client>' "$url" "$tls" "$*" > "$dir/proj/HTTP_REST_Client.xml"
}

run() { "$cli" check "$dir/proj" --product-type "$1" >"$dir/out"; rc=$?; }

client api.example.com N "$(rule Y /a 10 Y 1000 '$VALUE$' '')"
run 222
check "a good client passes" '[ $rc -eq 0 ]'

client api.example.com N "$(rule N /a 0 N '' '' '')$(rule Y /b 10 Y 0 '$VALUE$' '')"
run 222
check "a timer of 0 ms is refused with the client and rule rows" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set HTTP/REST Client: Error in Clietn Row 1 and in Rule Row 2! Time must between 1 and 10000000 milliseconds" ]'

client "bad host" N
run 222
check "the client dialog's URL check names the client" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set HTTP/REST Client: Client row 1: Error! URL  is not correct" ]'

client api.example.com Y
run 222
check "TLS without a server certificate" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set HTTP/REST Client: Client row 1: Error! Server Certificate cannot be empty" ]'

client api.example.com N "$(rule Y /a 10 N '' '$VALUE$' '<Header Enable="Y" Key="Accept" Value="" Mnemonic=""/>')"
run 222
check "a header without a value names client, rule and row" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set HTTP/REST Client: Client row 1, Rule row 1, Headers: Error in Row 1! The Value cannot be Empty" ]'
check "the key password is never printed" '! grep -q TopSecret1 "$dir/out"'

printf '<HTTP_REST_Client><Clients_List><Client Enable="Y" URL="TopSecret1"/></Clients_List></HTTP_REST_Client>' \
    > "$dir/proj/HTTP_REST_Client.xml"
run 222
check "a client file without attributes is damaged, and no value is printed" \
    '[ $rc -eq 1 ] && grep -q "HTTP_REST_Client.xml cannot be read (client 1 has no attribute EnableTLS)" "$dir/out" && ! grep -q TopSecret1 "$dir/out"'
rm "$dir/proj/HTTP_REST_Client.xml"

server() {
    printf '<HTTP_REST_Server><row Enable="Y" Endpoint="/ok" Method="GET" Template="" Mnemonic=""/>
<row Enable="%s" Endpoint="%s" Method="%s" Template="" Mnemonic=""/></HTTP_REST_Server>' "$@" \
        > "$dir/proj/HTTP_REST_Server.xml"
}
server Y "/values?x=1" GET
run 103
check "an endpoint with a query is refused with the row" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set HTTP/REST Server: Error row 2!! Endpoints has invalid character" ]'
server N "/values?x=1" GET
run 103
check "a disabled endpoint is not checked" '[ $rc -eq 0 ]'
printf '<row Enable="Y" Endpoint="/a" Method="GET" Template="" Mnemonic=""/>' > "$dir/proj/HTTP_REST_Server.xml"
run 103
check "a server file without its root is damaged" \
    '[ $rc -eq 1 ] && grep -q "HTTP_REST_Server.xml cannot be read (the element HTTP_REST_Server is missing)" "$dir/out"'
rm "$dir/proj/HTTP_REST_Server.xml"

ftp() { # type user path filename
    printf '<FTP_Client><Servers_List><Server Enable="Y" FTPType="%s" Hostname="files.example.com" Port="22"
 Username="%s" Password="TopSecret2" EnableTLS="N" ServerCert="" ClientCert="" ClientKey="" ClientKeyPass=""
 Mnemonic=""><Rules_List><Rule Enable="Y" ReadOpt="N" Path="%s" Filename="%s" OnChange="N" OnCommand="N"
 OnTimer="N" Time="" TemplateType="raw" Template="x" Mnemonic=""/></Rules_List></Server></Servers_List>
</FTP_Client>' "$@" > "$dir/proj/FTP_Client.xml"
}
ftp SFTP user /up values.txt
run 400
check "a good FTP server passes" '[ $rc -eq 0 ]'
ftp SFTP user /up ""
run 400
check "a rule without a file name names server and rule" \
    '[ $rc -eq 1 ] && [ "$(cat "$dir/out")" = "Set FTP Client: Error in Server Row 1 and in Rule Row 1! Filename cannot be empty" ]'
ftp SFTP "" "" ""
out="$("$cli" --json check "$dir/proj" --product-type 400)"; rc=$?
check "SFTP without a user, in JSON, names the editor and the server" \
    '[ $rc -eq 1 ] && grep -q "\"editor\":\"Set FTP Client\"" <<<"$out" && grep -q "Server row 1: Error! Username is mandatory with SFTP" <<<"$out" && ! grep -q TopSecret2 <<<"$out"'
ftp "FTP / FTPS" "" "" ""
run 400
check "FTP / FTPS without a user passes" '[ $rc -eq 0 ]'

exit $fail
