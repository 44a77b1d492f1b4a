/*
 * Builds the JSON values of the field-side documents from the settings read once (ParGen) and the
 * editor's own lists and tables, and returns them without writing anything. The HTTP and FTP
 * client documents share clientDocument, which keeps only enabled connections and adds the
 * diagnostic member, and addTls, which adds the same tls object to each connection. Rule lists are
 * cut the way the editor's check reads them, so rows the check never looked at do not reach the
 * device.
 */
#include "core/image/field_documents.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/http/server.hpp"
#include "core/image/mqtt_documents.hpp"

namespace velmoran::image {

namespace fs = std::filesystem;
using json::Value;

namespace {

// Text made only of spaces counts as blank; used for header keys and rule paths.
bool blank(const std::string &s) {
    return text::trim(s).empty();
}

/// "tls" only for a connection with TLS; the client's own certificates only when given.
void addTls(Value &o, const fs::path &certificates, const http::TlsSettings &c) {
    // When TLS is off the connection gets no tls member at all. When it is on, server_certificate
    // is always added, while the client certificate, key and password appear only for non-empty
    // names. The password is sent as given; the other three pass through certificateText.
    if (!c.FEnableTLS)
        return;
    Value tls = Value::object();
    tls.add("server_certificate", certificateText(certificates, c.FServerCert));
    if (!c.FClientCert.empty())
        tls.add("client_certificate", certificateText(certificates, c.FClientCert));
    if (!c.FClientKey.empty())
        tls.add("client_key", certificateText(certificates, c.FClientKey));
    if (!c.FClientKeyPass.empty())
        tls.add("client_key_password", c.FClientKeyPass);
    o.add("tls", std::move(tls));
}

/// The client document over the enabled connections of a list.
template <class List, class Entry>
Value clientDocument(const settings::ParGen &parGen, const List &connections, Entry entry) {
    // The entry callback runs once per enabled connection, in list order. diagnostic_position is
    // added only when its flag is set, so a device sees no member rather than a zero.
    Value list = Value::array();
    for (const auto &c : connections)
        if (c.FEnable)
            list.push(entry(c));
    Value doc = Value::object();
    if (parGen.flag("HTTP_REST_Client_En_Diagnostic"))
        doc.add("diagnostic_position", parGen.number("HTTP_REST_Client_Diagnostic"));
    doc.add("clients", std::move(list));
    return doc;
}

// A blank key ends the list, while a disabled row is only skipped. Rows {a on}, {b off}, {blank},
// {c on} give {"a": ...} alone.
Value pairsOf(const std::vector<http::THeaderParam> &list) {
    Value o = Value::object();
    for (const auto &p : list) {
        if (blank(p.FKey))
            break; // the check reads the rows up to the first without a key, so does what is sent
        if (p.FEnable)
            o.add(p.FKey, p.FValue);
    }
    return o;
}

// With the timer on, the trimmed text becomes a number member, which writeDocument refuses if it
// is not a number; with the timer off the member is 0.
Value timerOf(bool onTimer, const std::string &time) {
    return onTimer ? Value::number(text::trim(time)) : Value(0);
}

} // namespace

// basic_auth appears only when user and password are enabled. Rows are counted up to the first
// blank endpoint cell; only those whose trimmed enable cell is the checked mark become rules. The
// template is sent untrimmed, endpoint and method trimmed.
Value httpServerJson(const settings::ParGen &parGen, const grid::Grid &endpoints) {
    Value doc = Value::object();
    if (parGen.flag("HTTP_REST_En_User_Pass"))
        doc.add("basic_auth", Value(Value::Object{{"username", parGen.text("HTTP_REST_Username")},
                                                  {"password", parGen.text("HTTP_REST_Password")}}));
    // The entry the editor shows, however the file spells it.
    doc.add("https_only", parGen.choiceText("HTTP_REST_Protocol") == "HTTPS");
    Value rules = Value::array();
    // The rows, the enable mark, the endpoint and the method are read as the check reads them.
    int rows = grid::rowsBeforeBlank(endpoints, http::kSrvEndpoint);
    for (int r = 1; r <= rows; ++r)
        if (text::trim(endpoints.cell(r, http::kSrvEnable)) == grid::kChecked)
            rules.push(Value(Value::Object{
                {"endpoint", text::trim(endpoints.cell(r, http::kSrvEndpoint))},
                {"method", text::choiceOf(http::kServerMethods, endpoints.cell(r, http::kSrvMethod))},
                {"template_string", endpoints.cell(r, http::kSrvTemplate)}}));
    doc.add("rules", std::move(rules));
    return doc;
}

// Ports and bind_local are fixed. Without a custom certificate both certificate and key are empty
// strings.
Value webServerJson(const settings::ParGen &parGen, const fs::path &certificates) {
    bool custom = parGen.flag("HTTP_REST_Use_Custom_Cert");
    Value doc = Value::object();
    doc.add("certificate",
            custom ? certificateText(certificates, parGen.text("HTTP_REST_TLS_Certificate")) : "");
    doc.add("key", custom ? certificateText(certificates, parGen.text("HTTP_REST_TLS_Key")) : "");
    doc.add("port", 443);
    doc.add("insecure_port", 80);
    doc.add("bind_local", false);
    return doc;
}

// read is true only when the rule's option matches the first entry of kReadWrite, so any other
// choice sends false.
Value httpClientJson(const settings::ParGen &parGen, const http::HttpRestClient &clients,
                     const fs::path &certificates) {
    return clientDocument(parGen, clients.Clients_List, [&](const http::TClient &c) {
        Value client = Value::object();
        client.add("url", c.FURL);
        addTls(client, certificates, c);
        Value rules = Value::array();
        for (const auto &r : c.Rules_List) {
            // The enable test comes first: a disabled rule with a blank path is skipped, while an
            // enabled one with a blank path ends the rules of this client.
            if (!r.FEnable)
                continue;
            if (blank(r.FPath))
                break; // the check ends here, so does what the device gets
            Value o = Value::object();
            // Read and method are sent as the check matched them.
            o.add("read", text::choiceOf(http::kReadWrite, r.FReadOpt) == http::kReadWrite.front());
            o.add("method", text::choiceOf(http::kMethods, r.FMethod));
            o.add("path", r.FPath);
            o.add("headers", pairsOf(r.Headers_List));
            o.add("parameters", pairsOf(r.Parameters_List));
            o.add("timeout", Value::number(text::trim(r.FTimeOut)));
            o.add("send_on_change", r.FOnChange);
            o.add("send_on_command", r.FOnCommand);
            o.add("send_on_timer", timerOf(r.FOnTimer, r.FTime));
            o.add("template_string", r.FTemplate);
            rules.push(std::move(o));
        }
        client.add("rules", std::move(rules));
        return client;
    });
}

// FTP and FTPS both send "FTP"; SFTP sends "SFTP"; a type serverType does not map is sent as its
// raw text.
Value ftpClientJson(const settings::ParGen &parGen, const ftp::FtpClient &servers,
                    const fs::path &certificates) {
    return clientDocument(parGen, servers.Servers_List, [&](const ftp::TServer &s) {
        std::string type = ftp::serverType(s.FFTPType);
        Value server = Value::object();
        server.add("type", type == ftp::kFtpFtps ? "FTP" : type == ftp::kSftp ? "SFTP" : s.FFTPType);
        server.add("hostname", s.FHostmane);
        server.add("port", Value::number(text::trim(s.FPort)));
        server.add("username", s.FUsername);
        server.add("password", s.FPassword);
        addTls(server, certificates, s);
        Value rules = Value::array();
        // Unlike the HTTP client, a blank path only skips its rule, so later rules are still sent.
        for (const auto &r : s.Rules_List) {
            if (!r.FEnable || blank(r.FPath))
                continue; // a rule without a path is not checked, so not sent
            Value o = Value::object();
            // The read option goes out as stored, not matched against a choice list.
            o.add("read", r.FReadOpt);
            o.add("path", r.FPath);
            o.add("file_name", r.FFilename);
            o.add("send_on_change", r.FOnChange);
            o.add("send_on_command", r.FOnCommand);
            o.add("send_on_timer", timerOf(r.FOnTimer, r.FTime));
            o.add("template_string", r.FTemplate);
            o.add("template_type", text::choiceOf(ftp::kTemplateTypes, r.FTemplateType));
            rules.push(std::move(o));
        }
        server.add("rules", std::move(rules));
        return server;
    });
}

Value sandBoxJson(const settings::ParGen &parGen) {
    Value doc = Value::object();
    doc.add("ssh_public_key", parGen.text("SandBox_Public_SSH_Key"));
    doc.add("run_init", parGen.flag("SandBox_Init_Script"));
    return doc;
}

} // namespace velmoran::image
