#pragma once
// The one HTTPS request the configurator sends to a device: a JSON POST over
// TLS 1.2 with preemptive basic authentication, to a device whose
// certificate is pinned by its SHA-256 fingerprint (trust on first use).

#include <chrono>
#include <string>

namespace velmoran::update {

/// Where the device's web interface listens.
struct DeviceEndpoint {
    std::string host; ///< dotted IPv4 address
    int port = 443;
    /// "host:port", the name its certificate is pinned under.
    std::string key() const { return host + ":" + std::to_string(port); }
};

/// Bounds of one request; tests shorten them.
struct HttpsTiming {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{15000};
};

/// The device's certificate as seen in a TLS 1.2 handshake.
struct CertificateProbe {
    std::string fingerprint; ///< SHA-256 of the certificate, "AB:CD:..."
    std::string error;       ///< why the handshake failed (connection, TLS)
    bool ok() const { return error.empty(); }
};

/// Connects, completes the handshake and reports the certificate's
/// fingerprint; sends nothing. Blocks; any thread.
CertificateProbe probeCertificate(const DeviceEndpoint &device, const HttpsTiming &timing = {});

/// Outcome of a request.
struct HttpsReply {
    long status = 0;
    std::string error;               ///< connection or TLS failure; empty when a reply arrived
    bool certificateChanged = false; ///< the device showed another certificate than the pinned one
    bool ok() const { return error.empty(); }
};

/// POSTs body as application/json to path over TLS 1.2 only, HTTP/1.1, with
/// basic authentication sent with the request itself and "Connection:
/// keep-alive". The handshake fails unless the device's certificate has the
/// fingerprint given, so credentials only reach the pinned device. The reply
/// body is not read. Blocks; any thread.
HttpsReply postJson(const DeviceEndpoint &device, const std::string &path, const std::string &body,
                    const std::string &user, const std::string &password,
                    const std::string &pinnedFingerprint, const HttpsTiming &timing = {});

/// Path of the device's account resource.
inline constexpr const char *kUserEndpoint = "/api/configuration/user";

/// The compact UTF-8 JSON object {"username","password","old_password"}.
std::string credentialsBody(const std::string &newUser, const std::string &newPassword,
                            const std::string &oldPassword);

} // namespace velmoran::update
