/*
 * Checks the JSON documents built from the HTTP/REST, FTP and sandbox settings, dumped compact
 * with CR LF and compared with golden fixtures or literal text. Builders get a ParGen from
 * test::parGenFile with a product type, the endpoint grid or client and server lists loaded from
 * the http and ftp golden editor files, and the project's Certificates folder. Further cases show
 * that only rules the editor's check reaches are sent, and which files compileDeviceImage writes
 * for types 122, 222 and 300.
 */
#include "core/common/files.hpp"
#include "core/http/server.hpp"
#include "core/image/compiler.hpp"
#include "core/image/field_documents.hpp"
#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
using namespace velmoran::image;
namespace fs = std::filesystem;

namespace {

// A server-family and a client-family product type: their files hold the HTTP/REST settings.
constexpr int kServer = 103;
constexpr int kClient = 203;

// Path of a file in one of the fixture subfolders.
fs::path fixture(const std::string &folder, const std::string &name) {
    return fs::path(VELMORAN_FIXTURES) / folder / name;
}

/// The document as the compile writes it: compact, CR LF.
std::string golden(const std::string &name) {
    return files::readFile(fixture("image_field", name));
}

// The same text the compile writes: the compact dump with CR LF added.
std::string documentText(const json::Value &doc) {
    return doc.dump() + "\r\n";
}

} // namespace

TEST(FieldDocuments, ServerDocumentsAgainstGoldenFiles) {
    test::Project p("field_server");
    // A certificate with CR LF lines, in the Certificates folder under the name
    // HTTP_REST_TLS_Certificate gives.
    p.write("Certificates/web.pem", "-----BEGIN CERTIFICATE-----\r\nQUJD\r\n-----END CERTIFICATE-----\r\n");
    grid::Grid endpoints = http::serverGrid();
    // The endpoints come from the server file's golden fixture, so both tests rest on one table.
    http::loadServer(fixture("http", "server_golden.xml"), endpoints);
    // The password holds a quote and a slash, both of which must come out escaped.
    auto parGen = test::parGenFile({{"HTTP_REST_En_User_Pass", "1"},
                                    {"HTTP_REST_Username", "admin"},
                                    {"HTTP_REST_Password", "p\"w/"},
                                    {"HTTP_REST_Protocol", "HTTPS"},
                                    {"HTTP_REST_Use_Custom_Cert", "1"},
                                    {"HTTP_REST_TLS_Certificate", "web.pem"},
                                    {"HTTP_REST_TLS_Key", "web.key"}},
                                   kServer);
    EXPECT_EQ(documentText(httpServerJson(parGen, endpoints)), golden("httpServerConverter.json"));
    EXPECT_EQ(documentText(webServerJson(parGen, p.dir / "Certificates")), golden("webserver.json"));

    // "HTTP + HTTPS" lets plain HTTP in; without user protection there is no basic_auth.
    auto open = test::parGenFile(
        {{"HTTP_REST_Protocol", "HTTP + HTTPS"}, {"HTTP_REST_TLS_Certificate", "web.pem"}}, kServer);
    // "HTTP + HTTPS" gives https_only false; no user protection means no basic_auth member, and an
    // empty grid means no rules.
    EXPECT_EQ(documentText(httpServerJson(open, http::serverGrid())),
              "{\"https_only\":false,\"rules\":[]}\r\n");

    // Without the element (or the file) the settings editor shows HTTPS; the device gets the same.
    const std::string httpsOnly = "{\"https_only\":true,\"rules\":[]}\r\n";
    // Neither a ParGen without the protocol element nor a default ParGen(kServer) moves https_only
    // from true.
    EXPECT_EQ(documentText(httpServerJson(test::parGenFile({}, kServer), http::serverGrid())), httpsOnly);
    EXPECT_EQ(documentText(httpServerJson(settings::ParGen(kServer), http::serverGrid())), httpsOnly);
    // Though open names web.pem, certificate and key come out empty; the full settings above also
    // set HTTP_REST_Use_Custom_Cert.
    EXPECT_EQ(
        documentText(webServerJson(open, p.dir / "Certificates")),
        "{\"certificate\":\"\",\"key\":\"\",\"port\":443,\"insecure_port\":80,\"bind_local\":false}\r\n");
}

TEST(FieldDocuments, ClientDocumentsAgainstGoldenFiles) {
    test::Project p("field_clients");
    p.write("Certificates/ca.pem", "CA\r\nLINE\r\n");
    auto parGen = test::parGenFile(
        {{"HTTP_REST_Client_En_Diagnostic", "1"}, {"HTTP_REST_Client_Diagnostic", "12"}}, kClient);
    http::HttpRestClient http;
    http.Load_HTTP_REST_Client_Configuration(fixture("http", "client_golden.xml"));
    // The client document carries the diagnostic settings and reads the CA from Certificates.
    EXPECT_EQ(documentText(httpClientJson(parGen, http, p.dir / "Certificates")),
              golden("httpClientConverter.json"));

    ftp::FtpClient ftp;
    ftp.Load_Configuration(fixture("ftp", "ftp_golden.xml"));
    EXPECT_EQ(documentText(ftpClientJson(parGen, ftp, p.dir / "Certificates")),
              golden("ftpClientConverter.json"));
}

TEST(FieldDocuments, OnlyRulesTheEditorChecksAreSent) {
    // A diagnostic value without HTTP_REST_Client_En_Diagnostic.
    auto noDiagnostic = test::parGenFile({{"HTTP_REST_Client_Diagnostic", "12"}}, kClient);
    http::HttpRestClient http;
    http::TClient c;
    c.FEnable = true;
    c.FURL = "http://127.0.0.1/";
    c.Rules_List.resize(3);
    c.Rules_List[0].FPath = "/a";
    c.Rules_List[0].FTimeOut = "5";
    // Choices are sent as the check matched them.
    c.Rules_List[0].FReadOpt = " read ";
    c.Rules_List[0].FMethod = "post";
    // The check reads the rows up to the first without a key; nothing after it is sent.
    c.Rules_List[0].Headers_List = {{true, "h", "1", ""}, {true, " ", "", ""}, {true, "after", "x", ""}};
    c.Rules_List[1].FPath = " "; // ends the rules the check walks
    c.Rules_List[2].FPath = "/never";
    http.Clients_List.push_back(c);
    // A certificates folder that does not exist: this client uses no TLS.
    std::string doc = documentText(httpClientJson(noDiagnostic, http, "/nonexistent"));
    // rfind at 0 tests that the document starts with this text; slashes in the URL come out as \/
    // and " read " and "post" as true and "POST".
    EXPECT_EQ(doc.rfind("{\"clients\":[{\"url\":\"http:\\/\\/127.0.0.1\\/"
                        "\",\"rules\":[{\"read\":true,\"method\":\"POST\"",
                        0),
              0u)
        << doc;
    EXPECT_EQ(doc.find("never"), std::string::npos);
    EXPECT_NE(doc.find("\"headers\":{\"h\":\"1\"}"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("after"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("tls"), std::string::npos) << "a client without TLS has no tls member";

    ftp::FtpClient ftp;
    ftp::TServer s;
    s.FEnable = true;
    s.FFTPType = "ftp / ftps";
    s.FPort = "21";
    s.Rules_List.resize(3);
    // Unlike a blank header key, an empty path does not end the rules: /in is sent, and the
    // disabled /off is left out.
    s.Rules_List[0].FPath = ""; // not checked, so skipped; the next ones still count
    s.Rules_List[1].FPath = "/in";
    s.Rules_List[1].FReadOpt = true;
    s.Rules_List[1].FTemplateType = " JSON ";
    s.Rules_List[2].FPath = "/off";
    s.Rules_List[2].FEnable = false;
    ftp.Servers_List.push_back(s);
    // The second server is a copy of the first with " sftp " and no rules.
    s.FFTPType = " sftp "; // the check knows it as SFTP (and asks for a user name), so is it sent
    s.Rules_List.clear();
    ftp.Servers_List.push_back(s);
    doc = documentText(ftpClientJson(noDiagnostic, ftp, "/nonexistent"));
    // "ftp / ftps" comes out as FTP and " JSON " as json.
    EXPECT_EQ(doc,
              "{\"clients\":[{\"type\":\"FTP\",\"hostname\":\"\",\"port\":21,\"username\":\"\",\"password\":"
              "\"\",\"rules\":[{\"read\":true,\"path\":\"\\/in\",\"file_name\":\"\",\"send_on_change\":false,"
              "\"send_on_command\":false,\"send_on_timer\":0,\"template_string\":\"\",\"template_type\":"
              "\"json\"}]},{\"type\":\"SFTP\",\"hostname\":\"\",\"port\":21,\"username\":\"\",\"password\":"
              "\"\",\"rules\":[]}]}\r\n");
}

TEST(FieldCompile, DocumentFamiliesWriteTheirFiles) {
    struct Case {
        int type;
        const char *parGen;
        std::vector<std::string> written;
    };
    // Types 122 and 222 compile with an empty ParGen; type 300 gets a sandbox key and an init
    // script.
    const Case cases[] = {
        {122, "", {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin"}},
        {222, "", {"network.json", "vpn.json", "httpClientConverter.json", "bank1.bin"}},
        {300,
         "<Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name><SandBox_Public_SSH_Key>ssh-ed25519 "
         "AAAA "
         "me@host</SandBox_Public_SSH_Key><SandBox_Init_Script>1</SandBox_Init_Script>",
         {"network.json", "vpn.json", "SandBox.json", "bank1.bin"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("product type " + std::to_string(c.type));
        test::Project p("field_doc_" + std::to_string(c.type));
        p.write("ParGen.xml", std::string("<Par_Gen>") + c.parGen + "</Par_Gen>");
        CompileResult r = compileDeviceImage(p.dir, c.type);
        ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
        EXPECT_EQ(test::writtenNames(r), c.written);
    }
    test::Project p("field_doc_none");
    // Type 222 without a client editor file writes an empty object as its client document.
    ASSERT_TRUE(compileDeviceImage(p.dir, 222).ok);
    EXPECT_EQ(p.bin("httpClientConverter.json"), "{}\r\n") << "no client file: an empty document";
    p.write("ParGen.xml",
            "<Par_Gen><SandBox_Init_Script>1</SandBox_Init_Script><SandBox_Public_SSH_Key>ssh-rsa "
            "AB/C=</SandBox_Public_SSH_Key></Par_Gen>");
    ASSERT_TRUE(compileDeviceImage(p.dir, 300).ok);
    // The key's slash comes out escaped, and an init script of 1 as run_init true.
    EXPECT_EQ(p.bin("SandBox.json"), "{\"ssh_public_key\":\"ssh-rsa AB\\/C=\",\"run_init\":true}\r\n");
}
