#pragma once
// What a remote server the device calls (an HTTP/REST client's server, an
// FTP server) has whichever editor keeps it: its TLS settings and the checks
// of its dialog and table, so that both editors refuse the same things.

#include "core/common/message.hpp"
#include "core/http/tls_files.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velmoran::http {

/// The "TLS advanced settings" of a remote server.
struct TlsSettings {
    bool FEnableTLS = false;
    std::string FServerCert; ///< file names in the project's Certificates folder
    std::string FClientCert;
    std::string FClientKey;
    std::string FClientKeyPass; ///< kept in clear: the device needs it
    bool operator==(const TlsSettings &) const = default;
};

/// The texts of a server dialog's connection check.
struct RemoteTexts {
    int blankHost; ///< nothing given; 0 when badHost covers it
    int badHost;   ///< neither a host name, an address nor a URL
    TlsTexts tls;
};

/// A server dialog's check: the host, then the dialog's own fields (own, may
/// be empty), then, with TLS on, the certificate files (checkTlsFiles).
CheckResult checkRemoteServer(const std::string &host, const TlsSettings &tls, const RemoteTexts &texts,
                              const std::function<CheckResult()> &own = {});

/// The field of a server dialog that a refusal of checkRemoteServer names,
/// so that the dialog can put the focus there.
enum class RemoteField { None, Host, ServerCert, ClientCert, ClientKey, KeyPassword };
RemoteField faultField(const Message &refusal, const TlsSettings &tls, const RemoteTexts &texts);

/// A rule table's message: text index with the owner's and the rule's rows
/// (1-based, as the tables show them), then more arguments.
Message ruleRowError(int index, int owner, int rule, std::vector<std::string> more = {});

/// A dialog's message led by where it was found ("Client row 2: ...").
Message ledBy(Message m, const std::string &where);

} // namespace velmoran::http
