#pragma once
// The FTP client of the device, kept in FTP_Client.xml: the FTP, FTPS or
// SFTP servers it uploads to and downloads from, each with its transfer
// rules; the checks of the editor and its server dialog, and the file's
// reader and writer.

#include "core/common/message.hpp"
#include "core/http/remote_server.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::ftp {

/// One transfer rule of a server.
struct TRule {
    bool FEnable = true;
    bool FReadOpt = false; ///< downloads rather than uploads
    std::string FPath;     ///< remote folder; a rule without one is not checked
    std::string FFilename;
    bool FOnChange = false;
    bool FOnCommand = false;
    bool FOnTimer = false;
    std::string FTime;                 ///< milliseconds, decimal text
    std::string FTemplateType = "raw"; ///< "raw" or "json"
    std::string FTemplate;
    std::string FMnemonic;
    bool operator==(const TRule &) const = default;
};

/// Rows of the rules table, so fresh rules per server.
inline constexpr int kRulesPerServer = 512;
/// Servers the editor lets the user add.
inline constexpr int kMaxServers = 100;

inline constexpr const char *kSftp = "SFTP";
inline constexpr const char *kFtpFtps = "FTP / FTPS";
/// Items of the server dialog's Type list, in order.
inline const std::vector<std::string> kServerTypes = {kSftp, kFtpFtps};
/// The server type a text names, matched trimmed and ignoring case: kSftp,
/// kFtpFtps, or empty for any other text. The check and the compile both read
/// the type through it.
std::string serverType(const std::string &text);
/// Items of the rules table's Template Type list.
inline const std::vector<std::string> kTemplateTypes = {"raw", "json"};

/// One remote server; owns its rules.
struct TServer : http::TlsSettings {
    bool FEnable = false;
    std::string FFTPType = kSftp;
    std::string FHostmane;
    std::string FPort = "22";
    std::string FUsername;
    std::string FPassword; ///< kept in clear: the device needs it
    std::string FMnemonic;
    std::vector<TRule> Rules_List = std::vector<TRule>(kRulesPerServer);
    bool operator==(const TServer &) const = default;
};

/// The port a server type starts with: "22" for SFTP, "21" otherwise.
std::string defaultPort(const std::string &type);

/// The server dialog's check, only for an enabled server: host name or
/// address (4035), port 0..65535 (4036), a user name with SFTP (4037); with
/// TLS on, the certificate files (4038 to 4041).
CheckResult checkServer(const TServer &s);
/// The texts checkServer refuses with: the shared ones, then port and user name.
inline constexpr http::RemoteTexts kServerTexts{0, 4035, {4038, 4039, 4040, 4041}};
inline constexpr int kBadPortText = 4036;
inline constexpr int kBadTypeText = 4044;
inline constexpr int kSftpUserText = 4037;

/// What FTP_Client.xml holds: the servers, in the order of their rows. One
/// owner (an editor or a check); not shared between threads.
struct FtpClient {
    std::vector<TServer> Servers_List;

    /// Run by OK: in every enabled server, each enabled rule that has a path
    /// needs a file name (4173), a period when timed (4174), a template type
    /// (4175) and a template (4176); the message gives server and rule rows.
    CheckResult Check_Data() const;
    /// Check_Data, then the server dialog's check of every server, led by the
    /// server's row: a server can be enabled in the table without its dialog,
    /// and a hand-edited file can hold anything.
    CheckResult validate() const;

    /// Reads the servers of the file (none when it does not exist). A file
    /// that is unreadable, malformed or lacks an element or attribute that
    /// every saved file has throws files::FileError and leaves no servers.
    void Load_Configuration(const std::filesystem::path &file);
    /// The text Save_Configuration writes.
    std::string toXml(int productType) const;
    /// Replaces the file atomically with toXml(); throws files::FileError.
    void Save_Configuration(const std::filesystem::path &file, int productType) const;
};

} // namespace velmoran::ftp
