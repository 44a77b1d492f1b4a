#pragma once
// The HTTP/REST clients of the device, kept in HTTP_REST_Client.xml: the
// remote servers it calls, each with its request rules and their headers and
// query parameters; the checks of the editor and its dialogs, and the file's
// reader and writer.

#include "core/common/message.hpp"
#include "core/http/remote_server.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::http {

/// One header or query parameter of a rule.
struct THeaderParam {
    bool FEnable = false;
    std::string FKey;
    std::string FValue;
    std::string FMnemonic;
    bool operator==(const THeaderParam &) const = default;
};

/// One request rule of a client; owns its headers and parameters.
struct TRule {
    bool FEnable = true;
    std::string FReadOpt; ///< "Read" or "Write"
    std::string FMethod;  ///< "GET" or "POST"
    std::string FPath;    ///< an empty path ends the rules the check walks
    std::string FTimeOut; ///< seconds, decimal text
    bool FOnChange = false;
    bool FOnCommand = false;
    bool FOnTimer = false;
    std::string FTime;     ///< milliseconds, decimal text
    std::string FTemplate; ///< payload template, may hold "$VALUE$"
    std::string FMnemonic;
    std::vector<THeaderParam> Headers_List;
    std::vector<THeaderParam> Parameters_List;
    bool operator==(const TRule &) const = default;
};

/// Rows of the rules table, so fresh rules per client.
inline constexpr int kRulesPerClient = 512;
/// Clients the editor lets the user add.
inline constexpr int kMaxClients = 100;

/// One remote server; owns its rules.
struct TClient : TlsSettings {
    bool FEnable = false;
    std::string FURL;
    std::string FMnemonic;
    std::vector<TRule> Rules_List = std::vector<TRule>(kRulesPerClient);
    bool operator==(const TClient &) const = default;
};

/// Items of the rules table's drop-downs.
inline const std::vector<std::string> kReadWrite = {"Read", "Write"};
inline const std::vector<std::string> kMethods = {"GET", "POST"};
/// Keys the header dialog offers.
inline const std::vector<std::string> kHeaderKeys = {
    "Content-Type", "Content-Length", "Host", "User-Agent", "Accept", "Accept-Encoding", "Connection"};

/// The add/modify dialog's check: URL present (2926) and a host or URL
/// (2933); with TLS on, the certificate files (2927 to 2930).
CheckResult checkClient(const TClient &c);
/// The texts checkClient refuses with.
inline constexpr RemoteTexts kClientTexts{2926, 2933, {2927, 2928, 2929, 2930}};

/// The header/parameter dialog's check over its entries (rows 1..): an
/// enabled entry without a value (3021, with the row).
/// Where checkHeaderParams found its fault: the 1-based row, and whether the key (else the value) is at
/// fault.
struct HeaderParamFault {
    int row = 0;
    bool key = false;
};
CheckResult checkHeaderParams(const std::vector<THeaderParam> &list, HeaderParamFault *where = nullptr);

/// "{[En=1, Key=Accept, Value=text/plain],...}", empty for an empty list.
std::string headerParamSummary(const std::vector<THeaderParam> &list);

/// The editor's document: the clients in list order. Owned by its user; one
/// thread at a time.
struct HttpRestClient {
    std::vector<TClient> Clients_List;

    /// The check on OK (`Check_Data`): the enabled rules of enabled clients,
    /// up to the first enabled rule without a path (3168 to 3173, with the
    /// client and rule rows).
    CheckResult Check_Data() const;
    /// Check_Data, then what the dialogs would refuse in each client (its
    /// connection settings, then the headers and parameters of its rules),
    /// the message led by the client (and rule) it concerns: a hand-edited
    /// file can break any of them.
    CheckResult validate() const;

    /// Replaces the list with the file's clients; a missing file leaves it
    /// empty. Throws files::FileError (the list then empty) when the file
    /// cannot be read, is not well-formed, lacks an element or an attribute
    /// the writer always writes.
    void Load_HTTP_REST_Client_Configuration(const std::filesystem::path &file);
    /// The file's text.
    std::string toXml(int productType) const;
    /// Writes the whole file anew, atomically. Throws files::FileError.
    void Save_HTTP_REST_Client_Configuration(const std::filesystem::path &file, int productType) const;
};

} // namespace velmoran::http
