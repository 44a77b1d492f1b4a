/*
 * Drives the pinned-certificate HTTPS client against a local TLS test server and checks the pin
 * store and the factory login file. A caller first probes the server's certificate, then passes
 * that fingerprint to postJson, which must send nothing if the pin is empty or no longer matches.
 * CertificatePins keeps one fingerprint per host:port key in a file and answers Unknown, Matches
 * or Changed. FactoryLogin reads a user and password from its own file, with defaults. The helpers
 * build a loopback endpoint, short time limits and simple parsers for the raw requests the server
 * recorded.
 */
#include "core/update/base64.hpp"
#include "core/update/device_https.hpp"
#include "core/update/device_trust.hpp"
#include "support/tls_test_server.h"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace velmoran;
using namespace velmoran::update;
using support::TlsTestServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

DeviceEndpoint at(int port) {
    return {"127.0.0.1", port};
}

// Short limits keep the failing cases from stalling the suite.
HttpsTiming quick() {
    return {2000ms, 5000ms};
}

// The surrounding CRLFs require a whole header line, so a header that merely starts with the same
// text does not match.
bool hasLine(const std::string &request, const std::string &line) {
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Takes everything after the first blank line as the body.
std::string bodyOf(const std::string &request) {
    return request.substr(request.find("\r\n\r\n") + 4);
}

} // namespace

TEST(DeviceHttps, PostCarriesBodyHeadersAndPreemptiveBasicAuthOverTls12) {
    TlsTestServer server;
    // The probe only performs a handshake, so the server must have recorded no request.
    CertificateProbe probe = probeCertificate(at(server.port()), quick());
    ASSERT_TRUE(probe.ok()) << probe.error;
    EXPECT_EQ(probe.fingerprint, server.fingerprint());
    EXPECT_TRUE(server.requests().empty()) << "the probe sends nothing";

    std::string body = credentialsBody("operator", "n3w", "tevlo");
    // Basic credentials go out with the request itself, so the server must see exactly one
    // request.
    HttpsReply r =
        postJson(at(server.port()), kUserEndpoint, body, "admin", "tevlo", probe.fingerprint, quick());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "credentials go with the first request, not after a challenge";
    const std::string &req = requests[0];
    EXPECT_EQ(req.substr(0, req.find("\r\n")), "POST /api/configuration/user HTTP/1.1");
    EXPECT_TRUE(hasLine(req, "Content-Type: application/json")) << req;
    EXPECT_TRUE(hasLine(req, "Connection: keep-alive")) << req;
    // The header value is base64 of user:password joined by a colon.
    EXPECT_TRUE(hasLine(req, "Authorization: Basic " + base64("admin:tevlo"))) << req;
    // Fields come in the order username, password, old_password, with no whitespace between
    // tokens.
    EXPECT_EQ(bodyOf(req), R"({"username":"operator","password":"n3w","old_password":"tevlo"})");
    // Every handshake the server saw, from the probe and from the post, must have negotiated TLS
    // 1.2.
    for (int v : server.versions())
        EXPECT_EQ(v, TLS1_2_VERSION);
}

TEST(DeviceHttps, BodyIsCompactUtf8AndValuesAreSentAsTyped) {
    EXPECT_EQ(credentialsBody(" J\xc3\xbcrgen", "a\"b\\c\n", ""),
              "{\"username\":\" J\xc3\xbcrgen\",\"password\":\"a\\\"b\\\\c\\u000a\",\"old_password\":\"\"}");
    TlsTestServer server;
    // An empty password still produces the header, built from admin: with its trailing colon.
    HttpsReply r = postJson(at(server.port()), kUserEndpoint, credentialsBody(" x", "y", ""), "admin", "",
                            server.fingerprint(), quick());
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(hasLine(server.requests()[0], "Authorization: Basic " + base64("admin:")));
}

TEST(DeviceHttps, ReplyStatusIsReported) {
    TlsTestServer server;
    // Any status counts as a completed exchange: ok() means the request went through, not that the
    // status was 2xx.
    for (int status : {200, 204, 399, 400, 401, 500}) {
        server.setStatus(status);
        HttpsReply r =
            postJson(at(server.port()), kUserEndpoint, "{}", "u", "p", server.fingerprint(), quick());
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.status, status);
    }
}

TEST(DeviceHttps, ChangedCertificateStopsTheRequestBeforeAnythingIsSent) {
    TlsTestServer server;
    std::string pinned = server.fingerprint();
    // After renewal the pinned fingerprint no longer matches. The error must name the new
    // fingerprint, and no request may reach the server.
    server.renewCertificate();
    HttpsReply r = postJson(at(server.port()), kUserEndpoint, "{}", "admin", "tevlo", pinned, quick());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.certificateChanged);
    EXPECT_NE(r.error.find(server.fingerprint()), std::string::npos) << r.error;
    EXPECT_TRUE(server.requests().empty());
}

TEST(DeviceHttps, ConnectionAndTlsFailuresCarryTheirOwnMessage) {
    // A refused connection is not ok, is not flagged as a certificate change, and leaves the
    // status at 0.
    HttpsReply refused =
        postJson(at(support::closedLoopbackPort()), kUserEndpoint, "{}", "u", "p", "AA:BB", quick());
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.certificateChanged);
    EXPECT_EQ(refused.status, 0);
    CertificateProbe noServer = probeCertificate(at(support::closedLoopbackPort()), quick());
    EXPECT_FALSE(noServer.ok());

    // A server limited to TLS 1.1 must fail both the probe and the post, and no request may reach
    // it.
    TlsTestServer old({TLS1_1_VERSION, TLS1_1_VERSION, 200});
    CertificateProbe probe = probeCertificate(at(old.port()), quick());
    EXPECT_FALSE(probe.ok());
    HttpsReply r = postJson(at(old.port()), kUserEndpoint, "{}", "u", "p", old.fingerprint(), quick());
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(old.requests().empty());
    // The server counts a failed handshake after the client has already given up: wait for it.
    for (int i = 0; i < 200 && old.failedHandshakes() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Two failures are expected, one from the probe and one from postJson. The loop above waits up
    // to about two seconds for the server to count them.
    EXPECT_GE(old.failedHandshakes(), 2);
}

TEST(DeviceHttps, NoRequestWithoutAPinnedCertificate) {
    TlsTestServer server;
    // An empty pin is refused before any request is sent.
    HttpsReply r = postJson(at(server.port()), kUserEndpoint, "{}", "u", "p", "", quick());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(server.requests().empty());
}

TEST(CertificatePins, FirstUseThenMatchOrChangeAndPersisted) {
    test::UpdateFolders f("pins");
    fs::path file = f.app / CertificatePins::kFileName;
    {
        // Pins written in this scope must survive into a fresh instance that reads the same file.
        CertificatePins pins(file);
        EXPECT_TRUE(pins.loadError().empty());
        EXPECT_EQ(pins.check("127.0.0.1:443", "AA"), CertificatePins::State::Unknown);
        pins.pin("127.0.0.1:443", "AA");
        pins.pin("127.0.0.2:443", "BB");
    }
    CertificatePins again(file);
    EXPECT_EQ(again.check("127.0.0.1:443", "AA"), CertificatePins::State::Matches);
    // Keys include the port, so the same host on 8443 is Unknown even with a matching fingerprint.
    EXPECT_EQ(again.check("127.0.0.1:443", "CC"), CertificatePins::State::Changed);
    EXPECT_EQ(again.check("127.0.0.1:8443", "AA"), CertificatePins::State::Unknown);
    EXPECT_EQ(again.pinned("127.0.0.2:443"), std::optional<std::string>("BB"));
}

TEST(CertificatePins, DamagedFileIsReportedAndKeptAside) {
    test::UpdateFolders f("pins_damaged");
    fs::path file = f.app / CertificatePins::kFileName;
    // The truncated XML must not load: loadError names the file, and lookups fall back to Unknown.
    files::writeFileAtomic(file, "<Device_Certificates><Device");
    CertificatePins pins(file);
    EXPECT_NE(pins.loadError().find(CertificatePins::kFileName), std::string::npos);
    EXPECT_EQ(pins.check("127.0.0.1:443", "AA"), CertificatePins::State::Unknown);
    // Pinning after a failed load keeps the damaged text in a .damaged copy beside the file and
    // writes a new file, which a fresh instance reads back.
    pins.pin("127.0.0.1:443", "AA");
    EXPECT_EQ(files::readFile(fs::path(file.string() + ".damaged")), "<Device_Certificates><Device");
    EXPECT_EQ(CertificatePins(file).check("127.0.0.1:443", "AA"), CertificatePins::State::Matches);
}

TEST(FactoryLogin, DefaultsAndTheSettingFile) {
    test::UpdateFolders f("login");
    fs::path file = f.app / FactoryLogin::kFileName;
    FactoryLogin d = FactoryLogin::read(file);
    EXPECT_EQ(d.user, "admin");
    EXPECT_EQ(d.password, "tevlo");
    // Each missing element keeps its own default: here the user is overridden and the password is
    // not.
    files::writeFileAtomic(file, "<Device_Login><user>root</user></Device_Login>");
    FactoryLogin partial = FactoryLogin::read(file);
    EXPECT_EQ(partial.user, "root");
    EXPECT_EQ(partial.password, "tevlo");
}
