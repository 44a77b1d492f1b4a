/*
 * Talks HTTPS to a device whose certificate is trusted by its SHA-256 fingerprint instead of by a
 * certificate chain. deviceTransfer sets up each curl transfer with TLS 1.2, no proxy and no
 * session reuse. It hands a PinCheck to the OpenSSL context, so verifyPin records the device's
 * fingerprint and rejects one that differs from the expected value. probeCertificate only connects
 * and returns the fingerprint it saw, which a caller can then pin. postJson refuses to send
 * without a pinned fingerprint and reports a changed certificate separately from other errors;
 * credentialsBody builds the JSON such a request carries.
 */
#include "core/update/device_https.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <memory>

namespace velmoran::update {

namespace {

// What the certificate check of one transfer knows and finds out.
struct PinCheck {
    std::string expected; ///< empty: accept any certificate and only record it
    std::string seen;
    bool mismatch = false;
};

// Formats the SHA-256 digest as upper-case hex bytes joined by colons, such as "3F:A0:...". A
// missing certificate or a failed digest gives an empty text.
std::string fingerprintOf(X509 *cert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &size) != 1)
        return {};
    std::string text;
    // Four characters hold a colon, two hex digits and the terminator.
    char hex[4];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", digest[i]);
        text += hex;
    }
    return text;
}

int pinIndex() {
    // One ex-data slot index serves the whole process and is allocated on first use. Under it,
    // each SSL_CTX keeps its transfer's PinCheck.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Devices carry self-signed certificates, so no chain is verified; instead
// the device's own certificate must be the pinned one.
int verifyPin(int, X509_STORE_CTX *store) {
    // Only depth 0, the device's own certificate, is judged here. Returning 1 for every higher
    // certificate overrides whatever the library's chain check, passed as the unnamed first
    // argument, found.
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return 1;
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *check = static_cast<PinCheck *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pinIndex()));
    // A context without a PinCheck refuses the handshake rather than letting it through unchecked.
    if (!check)
        return 0;
    check->seen = fingerprintOf(X509_STORE_CTX_get_current_cert(store));
    if (!check->expected.empty() && check->seen != check->expected) {
        check->mismatch = true;
        return 0;
    }
    return 1;
}

// curl calls this for each new TLS context. Storing the PinCheck pointer there is what lets
// verifyPin find it, so the PinCheck must outlive curl_easy_perform.
CURLcode installPinCheck(CURL *, void *sslCtx, void *check) {
    auto *ctx = static_cast<SSL_CTX *>(sslCtx);
    SSL_CTX_set_ex_data(ctx, pinIndex(), check);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verifyPin);
    return CURLE_OK;
}

// The reply body is not needed. Claiming every byte keeps curl from treating the transfer as
// failed.
size_t discard(char *, size_t size, size_t count, void *) {
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// A transfer to the device with the TLS rules every request shares.
std::unique_ptr<CURL, CurlDeleter> deviceTransfer(const std::string &url, PinCheck &check, char *errorBuffer,
                                                  const HttpsTiming &timing) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return curl;
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // The minimum and the maximum are both TLS 1.2, so the handshake uses exactly that version.
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    // The pin replaces chain and host-name checks, which a device's own certificate cannot pass.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, installPinCheck);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &check);
    // A resumed session skips the certificate, and with it the pin.
    curl_easy_setopt(c, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timing.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timing.total.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // "*" bypasses proxies for every host, so the request goes straight to the device address
    // whatever proxy settings exist.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // errorBuffer must hold CURL_ERROR_SIZE bytes and be zeroed by the caller, because describe()
    // treats an empty buffer as curl having written nothing.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    return curl;
}

std::string describe(CURLcode rc, const char *errorBuffer) {
    return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
}

std::string baseUrl(const DeviceEndpoint &device) {
    return "https://" + device.host + ":" + std::to_string(device.port);
}

void appendJsonString(std::string &out, const std::string &s) {
    out += '"';
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += char(ch); // UTF-8 passes through unchanged
        }
    }
    out += '"';
}

} // namespace

CertificateProbe probeCertificate(const DeviceEndpoint &device, const HttpsTiming &timing) {
    CertificateProbe probe;
    PinCheck check;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    auto curl = deviceTransfer(baseUrl(device) + "/", check, errorBuffer, timing);
    if (!curl) {
        probe.error = "The HTTPS client could not be started.";
        return probe;
    }
    // CONNECT_ONLY stops after the TLS handshake. With no expected fingerprint, verifyPin accepts
    // any certificate and only records it.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    CURLcode rc = curl_easy_perform(curl.get());
    // An empty seen, whether from no certificate at depth 0 or from a failed digest, is reported
    // as the device having sent no certificate.
    if (rc != CURLE_OK)
        probe.error = describe(rc, errorBuffer);
    else if (check.seen.empty())
        probe.error = "The device sent no certificate.";
    else
        probe.fingerprint = check.seen;
    return probe;
}

HttpsReply postJson(const DeviceEndpoint &device, const std::string &path, const std::string &body,
                    const std::string &user, const std::string &password,
                    const std::string &pinnedFingerprint, const HttpsTiming &timing) {
    HttpsReply reply;
    // An empty pin means no trust decision has been made yet, so the request is refused before any
    // connection is opened.
    if (pinnedFingerprint.empty()) {
        reply.error = "No trusted certificate for " + device.key() + ".";
        return reply;
    }
    PinCheck check;
    check.expected = pinnedFingerprint;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    auto curl = deviceTransfer(baseUrl(device) + path, check, errorBuffer, timing);
    if (!curl) {
        reply.error = "The HTTPS client could not be started.";
        return reply;
    }
    CURL *c = curl.get();
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));
    // An empty "Expect:" header stops curl from waiting for a 100 Continue before it sends the
    // body.
    curl_slist_append(headers.get(), "Connection: keep-alive");
    curl_slist_append(headers.get(), "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the body, so body must stay alive until curl_easy_perform returns.
    // POSTFIELDSIZE lets the body contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    // Basic alone makes curl send the credentials with the first request.
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    CURLcode rc = curl_easy_perform(c);
    // The mismatch is checked before rc because the refused handshake also fails the transfer.
    // This way the caller gets certificateChanged and the fingerprint seen, instead of a generic
    // TLS error.
    if (check.mismatch) {
        reply.certificateChanged = true;
        reply.error = "The device at " + device.key() + " showed a certificate other than the trusted one (" +
                      check.seen + "). Nothing was sent.";
        return reply;
    }
    if (rc != CURLE_OK) {
        reply.error = describe(rc, errorBuffer);
        return reply;
    }
    // FAILONERROR is not set here, so a 401 or 500 answer still arrives as success, with its
    // status code left for the caller to judge.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// Example: user "admin" with passwords "new" and "old" gives
// {"username":"admin","password":"new","old_password":"old"}.
std::string credentialsBody(const std::string &newUser, const std::string &newPassword,
                            const std::string &oldPassword) {
    std::string out = "{\"username\":";
    appendJsonString(out, newUser);
    out += ",\"password\":";
    appendJsonString(out, newPassword);
    out += ",\"old_password\":";
    appendJsonString(out, oldPassword);
    out += "}";
    return out;
}

} // namespace velmoran::update
