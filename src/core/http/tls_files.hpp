#pragma once
// The "TLS advanced settings" of a remote server the device calls (HTTP/REST
// clients, FTP servers): which certificate and key files, picked into the
// project's Certificates folder, go together.

#include "core/common/message.hpp"

#include <string>

namespace velmoran::http {

/// The four texts of a TLS check, in the order server certificate, client
/// certificate, client key, key password.
struct TlsTexts {
    int serverCert, clientCert, clientKey, keyPassword;
};

/// The dialogs' TLS check (only meant while TLS is on): a server certificate
/// is required; certificate and key go together; a key password needs the
/// client certificate. Every name must be a bare file name of the
/// Certificates folder, since the device image looks them up there.
CheckResult checkTlsFiles(const std::string &serverCert, const std::string &clientCert,
                          const std::string &clientKey, const std::string &keyPassword,
                          const TlsTexts &texts);

} // namespace velmoran::http
