/*
 * Tests the online version check: converting version strings to numbers, comparing a service
 * answer with the local profile's version, and the full HTTP round trip against a local
 * one-connection server. FakeService binds a loopback socket on a port the system picks and
 * accepts one connection on a background thread. It records the request and replies with a canned
 * response. local copies the profile of type 23 and overrides only its version.
 */
#include "core/shell/version_check.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmoran::shell;

namespace {

// A one-shot HTTP service on 127.0.0.1 answering every request with a canned response.
class FakeService {
public:
    // Value-initialising a leaves the port at 0, so bind takes any free port, and getsockname then
    // reads the port actually assigned.
    explicit FakeService(std::string response)
        : m_response(std::move(response)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // shutdown before close wakes an accept that never got a client, so the join cannot hang.
    ~FakeService() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(m_port) +
               "/home/download/GetversionSW.asp?nomesw=QM48C23";
    }
    // Written by the server thread and read by the test only after Check_Version has returned and
    // the exchange is done.
    std::string request;

private:
    void serve() {
        int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[4096];
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // A single recv keeps at most 4096 bytes. The reply is sent even when nothing was read,
        // with MSG_NOSIGNAL so a client that already closed does not raise SIGPIPE.
        if (n > 0)
            request.assign(buf, size_t(n));
        ::send(c, m_response.data(), m_response.size(), MSG_NOSIGNAL);
        ::close(c);
    }
    std::string m_response;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Builds an HTTP/1.0 200 reply with an exact Content-Length, for example 10 for the body VER.
// 1.001.
std::string ok(const std::string &body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

Profile local(const char *version) {
    Profile p = *profileFor(23);
    p.softwareVersion = version;
    return p;
}

} // namespace

TEST(VersionCheck, NumericForm) {
    // The three digits after the point are kept: 1.002 gives 1002, and a leading VER. is skipped.
    // A non-digit or a shorter fraction gives -1, as does an empty string.
    EXPECT_EQ(Conv_Version("1.000"), 1000);
    EXPECT_EQ(Conv_Version("VER. 1.002"), 1002);
    EXPECT_EQ(Conv_Version("VER. 1.0a2"), -1);
    EXPECT_EQ(Conv_Version("VER. 1.0"), -1);
    EXPECT_EQ(Conv_Version(""), -1);
}

TEST(VersionCheck, Answers) {
    struct Case {
        const char *answer, *localVersion;
        bool newer;
    };
    // Answers match ignoring case and surrounding whitespace. An empty or unparsable answer, or
    // one not strictly greater than the local version, is never newer.
    const Case cases[] = {
        {"VER. 1.001", "1.000", true},          {"VER. 1.001", "1.001", false}, {"ver. 1.001", "1.000", true},
        {"  VER. 2.000\r\n", "1.001", true},    {"VER. 0.000", "1.000", false}, {"", "1.000", false},
        {"<html>error</html>", "1.000", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNewerVersionAnswer(c.answer, c.localVersion), c.newer)
            << c.answer << " vs " << c.localVersion;
}

TEST(VersionCheck, OverHttp) {
    {
        FakeService s(ok("VER. 1.001"));
        EXPECT_TRUE(Check_Version(local("1.000"), s.url()));
        EXPECT_NE(s.request.find("GET /home/download/GetversionSW.asp?nomesw=QM48C23 HTTP/1.0"),
                  std::string::npos);
        EXPECT_NE(s.request.find("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"),
                  std::string::npos);
    }
    {
        // A non-200 status is refused even though the body names a far higher version.
        FakeService s("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 10\r\n\r\nVER. 9.999");
        EXPECT_FALSE(Check_Version(local("1.000"), s.url()));
    }
    {
        FakeService s(ok(""));
        EXPECT_FALSE(Check_Version(local("1.000"), s.url()));
    }
    // Nothing listens on this port any more: refused at once, answered no.
    std::string refused;
    {
        // The service lives only inside this block; its one accept is used up by the call, and
        // afterwards its port is closed, so the URL is known to refuse.
        FakeService s(ok("VER. 1.001"));
        refused = s.url();
        Check_Version(local("1.000"), refused);
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Check_Version(local("1.000"), refused));
    // The bound of six seconds means a refused connection must be answered promptly, not after a
    // long timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST(VersionCheck, ServiceUrlUsesTheMakerDomain) {
    EXPECT_EQ(versionServiceUrl("QM48C23"),
              "http://www.trevik.example/home/download/GetversionSW.asp?nomesw=QM48C23");
}
