/*
 * Reads, checks and writes the FTP client document. A private Reader turns FTP_Client.xml into
 * servers and their rules. checkServer and Check_Data judge those records, and toXml writes them
 * back with the attributes in the order the reader requires. validate runs Check_Data before the
 * per-server check, so a rule fault is reported before any server fault.
 */
#include "core/ftp/ftp_client.hpp"

#include "core/common/json.hpp"
#include "core/common/text.hpp"
#include "core/http/rules_xml.hpp"

namespace velmoran::ftp {

namespace fs = std::filesystem;
using http::detail::readYN;
using http::detail::XmlStream;
using http::detail::yn;

namespace {

// Writer's order of attributes; the reader insists on all of them, since a
// file without one was not written by this program.
constexpr const char *kServerAttributes[] = {"Enable",     "FTPType",   "Hostname",      "Port",
                                             "Username",   "Password",  "EnableTLS",     "ServerCert",
                                             "ClientCert", "ClientKey", "ClientKeyPass", "Mnemonic"};
constexpr const char *kRuleAttributes[] = {"Enable",       "ReadOpt",   "Path",    "Filename",
                                           "OnChange",     "OnCommand", "OnTimer", "Time",
                                           "TemplateType", "Template",  "Mnemonic"};

// Whitespace-only text also counts as blank, so a path made only of spaces counts as no path.
bool blank(const std::string &s) {
    return text::trim(s).empty();
}

class Reader : http::detail::FileReader {
public:
    using FileReader::FileReader;

    // Builds one TServer for each element child of Servers_List, in file order. Fault labels count
    // from 1, so the second server is labelled "server 2".
    std::vector<TServer> read() const {
        pugi::xml_document doc = xml::loadFile(file());
        pugi::xml_node list = need(need(doc, "FTP_Client"), "Servers_List");
        std::vector<TServer> servers;
        for (pugi::xml_node s : http::detail::elements(list)) {
            std::string where = "server " + std::to_string(servers.size() + 1);
            requireAttributes(s, kServerAttributes, where);
            // A default TServer already holds kRulesPerServer (512) rules, which readRules
            // overwrites in place.
            TServer &server = servers.emplace_back();
            server.FEnable = readYN(s, "Enable");
            server.FFTPType = s.attribute("FTPType").value();
            server.FHostmane = s.attribute("Hostname").value();
            server.FPort = s.attribute("Port").value();
            server.FUsername = s.attribute("Username").value();
            server.FPassword = s.attribute("Password").value();
            http::detail::readTls(s, server);
            server.FMnemonic = s.attribute("Mnemonic").value();
            readRules(need(s, "Rules_List"), where, server.Rules_List);
        }
        return servers;
    }

private:
    // File rule n lands on rules[n] while n is below the vector's size and is appended past it. A
    // file with 3 rules overwrites rules 1 to 3 and leaves the other 509 at their defaults. A file
    // with 600 overwrites all 512 and appends 88.
    void readRules(pugi::xml_node list, const std::string &owner, std::vector<TRule> &rules) const {
        std::size_t n = 0;
        for (pugi::xml_node r : http::detail::elements(list)) {
            requireAttributes(r, kRuleAttributes, "rule " + std::to_string(n + 1) + " of " + owner);
            // Rules past the table's rows are kept, unseen, and written back.
            TRule &rule = n < rules.size() ? rules[n] : rules.emplace_back();
            ++n;
            rule.FEnable = readYN(r, "Enable");
            rule.FReadOpt = readYN(r, "ReadOpt");
            rule.FPath = r.attribute("Path").value();
            rule.FFilename = r.attribute("Filename").value();
            rule.FOnChange = readYN(r, "OnChange");
            rule.FOnCommand = readYN(r, "OnCommand");
            rule.FOnTimer = readYN(r, "OnTimer");
            rule.FTime = r.attribute("Time").value();
            rule.FTemplateType = r.attribute("TemplateType").value();
            rule.FTemplate = r.attribute("Template").value();
            rule.FMnemonic = r.attribute("Mnemonic").value();
        }
    }
};

} // namespace

std::string serverType(const std::string &text) {
    return text::choiceOf(kServerTypes, text);
}

// Compares with kSftp exactly, not through serverType, so only the text "SFTP" gives "22"; "sftp"
// gives "21".
std::string defaultPort(const std::string &type) {
    return type == kSftp ? "22" : "21";
}

// A disabled server passes with nothing checked. The type is tested before anything else, so a
// server of unknown type is refused with kBadTypeText whatever its host or port.
CheckResult checkServer(const TServer &s) {
    if (!s.FEnable)
        return std::nullopt;
    // The device knows these two types only.
    if (serverType(s.FFTPType).empty())
        return Message::text(kBadTypeText);
    // A blank host is refused as a bad one.
    return http::checkRemoteServer(s.FHostmane, s, kServerTexts, [&]() -> CheckResult {
        // Both bounds are inclusive: "65535" passes and "65536" is refused with kBadPortText.
        long long port = json::wholeNumber(s.FPort);
        if (port < 0 || port > 65535)
            return Message::text(kBadPortText);
        if (serverType(s.FFTPType) == kSftp && blank(s.FUsername))
            return Message::text(kSftpUserText);
        return std::nullopt;
    });
}

// Rows count from 1 and include disabled servers and rules, so the numbers in a message match the
// table rows. A rule is skipped when it is disabled or its path is blank. The first failing field
// wins, in this order: file name, timer period, template type (blank, then not raw or json),
// template. Example: an enabled timed rule with Time "0" in row 2 of server 1 returns 4174 with
// the bounds 1 and 10000000.
CheckResult FtpClient::Check_Data() const {
    int server = 0;
    for (const TServer &s : Servers_List) {
        ++server;
        if (!s.FEnable)
            continue;
        int rule = 0;
        for (const TRule &r : s.Rules_List) {
            ++rule;
            if (!r.FEnable || blank(r.FPath))
                continue;
            if (blank(r.FFilename))
                return http::ruleRowError(4173, server, rule);
            long long time = json::wholeNumber(r.FTime);
            if (r.FOnTimer && (time < 1 || time > 10000000))
                return http::ruleRowError(4174, server, rule, {"1", "10000000"});
            if (blank(r.FTemplateType))
                return http::ruleRowError(4175, server, rule);
            if (text::choiceOf(kTemplateTypes, r.FTemplateType).empty())
                return http::ruleRowError(4178, server, rule);
            if (blank(r.FTemplate))
                return http::ruleRowError(4176, server, rule);
        }
    }
    return std::nullopt;
}

// A Check_Data fault wins. Only when there is none does each server's dialog check run, stopping
// at the first failure, whose message is led by text such as "Server row 3".
CheckResult FtpClient::validate() const {
    if (auto e = Check_Data())
        return e;
    int server = 0;
    for (const TServer &s : Servers_List) {
        ++server;
        if (auto e = checkServer(s))
            return http::ledBy(*e, "Server row " + std::to_string(server));
    }
    return std::nullopt;
}

// The list is cleared first, so a read that throws leaves no servers. The error_code form of
// exists returns false instead of throwing, so a failed existence check loads as an empty list.
void FtpClient::Load_Configuration(const fs::path &file) {
    Servers_List.clear();
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    Servers_List = Reader(file).read();
}

// The number passed to XmlStream grows with servers and rules: one server with 512 rules gives 256
// + 320 + 512 * 220 = 113216. Each server is an open element closed after its Rules_List, while
// each rule is an empty element, nested at levels 0 to 4.
std::string FtpClient::toXml(int productType) const {
    std::size_t rules = 0;
    for (const TServer &s : Servers_List)
        rules += s.Rules_List.size();
    XmlStream x(256 + Servers_List.size() * 320 + rules * 220);
    x.open(0, "FTP_Client");
    x.endOpen();
    x.list(1, "Servers_List", Servers_List, [](XmlStream &o, const TServer &s) {
        o.open(2, "Server");
        o.attribute("Enable", yn(s.FEnable));
        o.attribute("FTPType", s.FFTPType);
        o.attribute("Hostname", s.FHostmane);
        o.attribute("Port", s.FPort);
        o.attribute("Username", s.FUsername);
        o.attribute("Password", s.FPassword);
        http::detail::writeTls(o, s);
        o.attribute("Mnemonic", s.FMnemonic);
        o.endOpen();
        o.list(3, "Rules_List", s.Rules_List, [](XmlStream &t, const TRule &r) {
            t.open(4, "Rule");
            t.attribute("Enable", yn(r.FEnable));
            t.attribute("ReadOpt", yn(r.FReadOpt));
            t.attribute("Path", r.FPath);
            t.attribute("Filename", r.FFilename);
            t.attribute("OnChange", yn(r.FOnChange));
            t.attribute("OnCommand", yn(r.FOnCommand));
            t.attribute("OnTimer", yn(r.FOnTimer));
            t.attribute("Time", r.FTime);
            t.attribute("TemplateType", r.FTemplateType);
            t.attribute("Template", r.FTemplate);
            t.attribute("Mnemonic", r.FMnemonic);
            t.endEmpty();
        });
        o.close(2, "Server");
    });
    x.close(0, "FTP_Client");
    // Every model writes this file's first version.
    (void)productType;
    x.out += "<!--SW_VERSION = 1.000-->\n";
    return std::move(x.out);
}

void FtpClient::Save_Configuration(const fs::path &file, int productType) const {
    // Passwords are kept in clear for the device, so only the owner may read the file.
    files::writeFileAtomic(file, toXml(productType), files::Readers::OwnerOnly);
}

} // namespace velmoran::ftp
