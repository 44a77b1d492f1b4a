/*
 * Checks a server dialog's host and TLS files, maps a refusal back to the field that caused it,
 * and builds row-numbered or prefixed messages. checkRemoteServer and faultField share one
 * RemoteTexts, so the indices faultField compares are the ones the check returns.
 */
#include "core/http/remote_server.hpp"

#include "core/common/checks.hpp"
#include "core/common/text.hpp"

namespace velmoran::http {

CheckResult checkRemoteServer(const std::string &host, const TlsSettings &tls, const RemoteTexts &texts,
                              const std::function<CheckResult()> &own) {
    // A zero blankHost skips this step and leaves an empty host to the badHost test.
    if (texts.blankHost && text::trim(host).empty())
        return Message::text(texts.blankHost);
    if (!checks::matchesHostOrUrl(host))
        return Message::text(texts.badHost);
    if (own)
        if (auto e = own())
            return e;
    // TLS files are checked only with TLS on, and only after the host and own fields pass.
    if (tls.FEnableTLS)
        return checkTlsFiles(tls.FServerCert, tls.FClientCert, tls.FClientKey, tls.FClientKeyPass, texts.tls);
    return std::nullopt;
}

RemoteField faultField(const Message &refusal, const TlsSettings &tls, const RemoteTexts &texts) {
    const int i = refusal.index;
    if (i < 0) {
        // The one literal refusal names the file that is not a bare file name.
        if (refusal.args.empty())
            return RemoteField::None;
        const std::string &name = refusal.args.front();
        // Names are compared in this order, so when two fields hold the same name the earlier
        // field is chosen.
        if (name == tls.FServerCert)
            return RemoteField::ServerCert;
        if (name == tls.FClientCert)
            return RemoteField::ClientCert;
        if (name == tls.FClientKey)
            return RemoteField::ClientKey;
        return RemoteField::None;
    }
    // blankHost counts only when nonzero, so index 0 is never taken for the host.
    if ((texts.blankHost && i == texts.blankHost) || i == texts.badHost)
        return RemoteField::Host;
    if (i == texts.tls.serverCert)
        return RemoteField::ServerCert;
    if (i == texts.tls.clientCert)
        return RemoteField::ClientCert;
    if (i == texts.tls.clientKey)
        return RemoteField::ClientKey;
    if (i == texts.tls.keyPassword)
        return RemoteField::KeyPassword;
    return RemoteField::None;
}

Message ruleRowError(int index, int owner, int rule, std::vector<std::string> more) {
    // ruleRowError(k, 2, 5, {"x"}) gives the arguments "2", "5", "x".
    std::vector<std::string> args{std::to_string(owner), std::to_string(rule)};
    args.insert(args.end(), more.begin(), more.end());
    return Message::text(index, std::move(args));
}

Message ledBy(Message m, const std::string &where) {
    // Applied twice, the later place comes first: "B: A: ...".
    m.prefix = where + ": " + m.prefix;
    return m;
}

} // namespace velmoran::http
