/*
 * Checks which TLS certificate and key files may go together, and that each named file is a bare
 * file name.
 */
#include "core/http/tls_files.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"

namespace velmoran::http {

CheckResult checkTlsFiles(const std::string &serverCert, const std::string &clientCert,
                          const std::string &clientKey, const std::string &keyPassword,
                          const TlsTexts &texts) {
    // Emptiness is judged on trimmed names, but the password is taken as typed, so a password made
    // of spaces still needs a client certificate.
    bool cert = !text::trim(clientCert).empty(), key = !text::trim(clientKey).empty();
    if (text::trim(serverCert).empty())
        return Message::text(texts.serverCert);
    if (!cert && key)
        return Message::text(texts.clientCert);
    if (cert && !key)
        return Message::text(texts.clientKey);
    if (!cert && !keyPassword.empty())
        return Message::text(texts.keyPassword);
    // Names are tested only after the pairing rules pass, the server certificate first.
    for (const std::string *name : {&serverCert, &clientCert, &clientKey})
        if (!text::trim(*name).empty() && !files::isSinglePathComponent(*name)) {
            Message m = Message::lit("Error! \"%s\" must be the name of a file in the Certificates folder");
            m.args = {*name};
            return m;
        }
    return std::nullopt;
}

} // namespace velmoran::http
