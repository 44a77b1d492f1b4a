/*
 * Runs a blocking HTTPS server on its own thread, bound to loopback on a port the system picks,
 * serving one connection at a time. The constructor builds the first certificate and SSL_CTX
 * through renewCertificate, then binds and listens, and only then starts run. run polls every 50
 * ms so the destructor's stop flag is seen soon, and hands each accepted socket to serve. serve
 * does the handshake, reads one whole HTTP request, sends a fixed two-byte reply with the current
 * status and closes. The mutex guards the context, the fingerprint and the recorded requests and
 * versions, which the test thread reads while the server thread writes them.
 */
#pragma once
// A small HTTPS server on 127.0.0.1 for tests: a self-signed certificate made
// at start (and renewable), chosen TLS versions and a fixed reply status. It
// records every request it receives, so tests can check what was sent.

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmoran::support {

/// Protocol versions offered and the status every reply carries.
struct TlsServerOptions {
    // Every new context gets this range, so narrowing it decides which handshakes succeed; a
    // maximum below TLS 1.2 also drops the security level to 0.
    int minVersion = TLS1_VERSION;
    int maxVersion = TLS1_3_VERSION;
    int status = 200;
};

class TlsTestServer {
public:
    using Options = TlsServerOptions;

    // The status is copied into an atomic so that setStatus can change it while the server thread
    // is replying.
    explicit TlsTestServer(Options options = {})
        : m_options(options)
        , m_status(options.status) {
        // Runs before the thread starts, so m_ctx is set before serve first calls SSL_new on it.
        renewCertificate();
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0)
            throw std::runtime_error("test server cannot listen");
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &size);
        // The zeroed address asked for port 0, so the system chose a free port; getsockname reads
        // it back.
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TlsTestServer() {
        // run sees the flag within one 50 ms poll, but join also waits for a connection being
        // served, whose reads are bounded by the 2 s receive timeout.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::lock_guard lock(m_mutex);
        SSL_CTX_free(m_ctx);
    }
    TlsTestServer(const TlsTestServer &) = delete;
    TlsTestServer &operator=(const TlsTestServer &) = delete;

    int port() const { return m_port; }
    void setStatus(int status) { m_status = status; }

    /// A fresh key and certificate for the next connections.
    void renewCertificate() {
        EVP_PKEY *key = EVP_EC_gen("P-256");
        X509 *cert = X509_new();
        // Version value 2 means an X.509 v3 certificate.
        X509_set_version(cert, 2);
        // The serial grows on each renewal, so each certificate differs even in the same second.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), ++m_serial);
        // Valid from a minute ago to one day ahead.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the certificate is signed with its own key: self-signed.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());

        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(ctx, m_options.minVersion);
        SSL_CTX_set_max_proto_version(ctx, m_options.maxVersion);
        if (m_options.maxVersion < TLS1_2_VERSION) {
            // Old protocol versions are only offered at the lowest security level.
            SSL_CTX_set_security_level(ctx, 0);
            SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
        }
        SSL_CTX_use_certificate(ctx, cert);
        SSL_CTX_use_PrivateKey(ctx, key);

        // Fingerprint is the SHA-256 of the certificate as uppercase hex pairs joined by colons;
        // 32 digest bytes give 95 characters. hex holds ":XX" plus its terminator.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        X509_digest(cert, EVP_sha256(), digest, &n);
        std::string fp;
        char hex[4];
        for (unsigned int i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", digest[i]);
            fp += hex;
        }
        // The context took its own references in SSL_CTX_use_certificate and
        // SSL_CTX_use_PrivateKey, so these copies can go.
        X509_free(cert);
        EVP_PKEY_free(key);
        // Each SSL object holds its own reference to the context it was made from, so a connection
        // already accepted ends with the old certificate; only later SSL_new calls see the new
        // one.
        std::lock_guard lock(m_mutex);
        SSL_CTX_free(m_ctx);
        m_ctx = ctx;
        m_fingerprint = fp;
    }

    std::string fingerprint() const {
        std::lock_guard lock(m_mutex);
        return m_fingerprint;
    }
    /// Complete requests received (request line, headers, body), in order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    /// TLS versions of the completed handshakes (TLS1_2_VERSION, ...).
    std::vector<int> versions() const {
        std::lock_guard lock(m_mutex);
        return m_versions;
    }
    // Atomic, so it is read without the lock.
    int failedHandshakes() const { return m_failed; }

private:
    void run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // Timeouts and poll errors just loop back to check m_stop.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Without this receive timeout a client that never sends would block the single
            // serving thread, and with it the destructor.
            timeval tv{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd) {
        SSL *ssl = nullptr;
        {
            std::lock_guard lock(m_mutex);
            // Under the lock because renewCertificate may replace m_ctx from the test thread.
            ssl = SSL_new(m_ctx);
        }
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            // Counts handshakes the client or server refused, for example when no offered version
            // lies in the configured range.
            ++m_failed;
            SSL_free(ssl);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_versions.push_back(SSL_version(ssl));
        }
        std::string in;
        char buf[4096];
        for (;;) {
            // Reads until the headers and the body are complete. Example: headers end at offset
            // 100 with "Content-Length: 5" before them, so 100 + 4 + 5 = 109 bytes are needed. 16
            // is the length of "Content-Length: ".
            auto end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                auto cl = in.find("Content-Length: ");
                if (cl != std::string::npos && cl < end)
                    length = std::stoul(in.substr(cl + 16));
                if (in.size() >= end + 4 + length)
                    break;
            }
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) {
                // Also a timeout or a close before the request is complete drops what was read, so
                // only whole requests are recorded and answered.
                in.clear(); // the peer only shook hands
                break;
            }
            in.append(buf, std::size_t(n));
        }
        if (!in.empty()) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(in);
            }
            // The status is read at reply time, so setStatus affects the next replies.
            std::string reply = "HTTP/1.1 " + std::to_string(m_status.load()) +
                                " Test\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            SSL_write(ssl, reply.data(), int(reply.size()));
        }
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }

    Options m_options;
    std::atomic<int> m_status;
    int m_listen = -1;
    int m_port = 0;
    long m_serial = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_failed{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    SSL_CTX *m_ctx = nullptr;
    std::string m_fingerprint;
    std::vector<std::string> m_requests;
    std::vector<int> m_versions;
};

/// A loopback port where nothing listens (taken, then released).
inline int closedLoopbackPort() {
    // Binds to port 0 so the system picks a free port, never listens and closes it, so a
    // connection there is refused.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

} // namespace velmoran::support
