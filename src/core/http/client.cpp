/*
 * Reads, checks and writes the HTTP/REST client document. A private Reader turns
 * HTTP_REST_Client.xml into clients whose rules carry header and parameter entries, and toXml
 * writes them back with the same attribute order and nesting. Check_Data judges the rules' own
 * fields, and checkHeaderParams judges one entry list. validate runs Check_Data before the
 * per-client and per-entry checks, so rule field faults are reported first.
 */
#include "core/http/client.hpp"

#include "core/common/json.hpp"
#include "core/http/rules_xml.hpp"

#include <map>

namespace velmoran::http {

namespace fs = std::filesystem;
using detail::readYN;
using detail::XmlStream;
using detail::yn;

namespace {

// Writer's order of attributes; the reader insists on all of them, since a
// file without one was not written by this program.
constexpr const char *kClientAttributes[] = {"Enable",     "URL",       "EnableTLS",     "ServerCert",
                                             "ClientCert", "ClientKey", "ClientKeyPass", "Mnemonic"};
constexpr const char *kRuleAttributes[] = {"Enable",  "Read",     "Method",    "Path",
                                           "TimeOut", "OnChange", "OnCommand", "OnTimer",
                                           "Time",    "Template", "Mnemonic"};
constexpr const char *kEntryAttributes[] = {"Enable", "Key", "Value", "Mnemonic"};

bool blank(const std::string &s) {
    return text::trim(s).empty();
}

// Both bounds are inclusive: inRange("100000", 1, 100000) holds, while "0" fails the lower bound.
bool inRange(const std::string &s, long long low, long long high) {
    long long v = json::wholeNumber(s);
    return v >= low && v <= high;
}

class Reader : detail::FileReader {
public:
    using FileReader::FileReader;

    // Builds one TClient for each element child of Clients_List, in file order. Fault labels count
    // from 1 and nest down to the entries, as in "header 1 of rule 3 of client 2".
    std::vector<TClient> read() const {
        pugi::xml_document doc = xml::loadFile(file());
        pugi::xml_node list = need(need(doc, "HTTP_REST_Client"), "Clients_List");
        std::vector<TClient> clients;
        for (pugi::xml_node c : detail::elements(list)) {
            std::string where = "client " + std::to_string(clients.size() + 1);
            requireAttributes(c, kClientAttributes, where);
            TClient &client = clients.emplace_back();
            client.FEnable = readYN(c, "Enable");
            client.FURL = c.attribute("URL").value();
            detail::readTls(c, client);
            client.FMnemonic = c.attribute("Mnemonic").value();
            readRules(need(c, "Rules_List"), where, client.Rules_List);
        }
        return clients;
    }

private:
    // File rule n goes to rules[n] while n is below the vector's size and is appended past it.
    // Because a default TRule has no entries, each rule's headers and parameters are appended.
    void readRules(pugi::xml_node list, const std::string &owner, std::vector<TRule> &rules) const {
        std::size_t n = 0;
        for (pugi::xml_node r : detail::elements(list)) {
            std::string where = "rule " + std::to_string(n + 1) + " of " + owner;
            requireAttributes(r, kRuleAttributes, where);
            // Rules past the table's rows are kept, unseen, and written back.
            TRule &rule = n < rules.size() ? rules[n] : rules.emplace_back();
            ++n;
            rule.FEnable = readYN(r, "Enable");
            // FReadOpt keeps the attribute's text rather than a Y/N flag, so Check_Data can refuse
            // a value other than Read or Write.
            rule.FReadOpt = r.attribute("Read").value();
            rule.FMethod = r.attribute("Method").value();
            rule.FPath = r.attribute("Path").value();
            rule.FTimeOut = r.attribute("TimeOut").value();
            rule.FOnChange = readYN(r, "OnChange");
            rule.FOnCommand = readYN(r, "OnCommand");
            rule.FOnTimer = readYN(r, "OnTimer");
            rule.FTime = r.attribute("Time").value();
            rule.FTemplate = r.attribute("Template").value();
            rule.FMnemonic = r.attribute("Mnemonic").value();
            readEntries(need(r, "Headers_List"), "header", where, rule.Headers_List);
            readEntries(need(r, "Parameters_List"), "parameter", where, rule.Parameters_List);
        }
    }

    void readEntries(pugi::xml_node list, const char *what, const std::string &owner,
                     std::vector<THeaderParam> &out) const {
        for (pugi::xml_node e : detail::elements(list)) {
            requireAttributes(e, kEntryAttributes,
                              std::string(what) + " " + std::to_string(out.size() + 1) + " of " + owner);
            THeaderParam &p = out.emplace_back();
            p.FEnable = readYN(e, "Enable");
            p.FKey = e.attribute("Key").value();
            p.FValue = e.attribute("Value").value();
            p.FMnemonic = e.attribute("Mnemonic").value();
        }
    }
};

// Entries sit at levels 5 and 6 inside a rule opened at level 4. The element name is captured, so
// one routine writes both the Header and the Parameter lists.
void writeEntries(XmlStream &x, const char *list, const char *element, const std::vector<THeaderParam> &v) {
    x.list(5, list, v, [element](XmlStream &s, const THeaderParam &p) {
        s.open(6, element);
        s.attribute("Enable", yn(p.FEnable));
        s.attribute("Key", p.FKey);
        s.attribute("Value", p.FValue);
        s.attribute("Mnemonic", p.FMnemonic);
        s.endEmpty();
    });
}

} // namespace

CheckResult checkClient(const TClient &c) {
    return checkRemoteServer(c.FURL, c, kClientTexts);
}

// Rows count from 1 and stop at the first blank key; disabled rows are skipped but still counted.
// An enabled row fails first on a blank value (3021), then on a key already used by an earlier
// enabled row, compared exactly. Example: Accept enabled in row 1, disabled in row 2 and enabled
// in row 3 fails at row 3, citing row 1. When where is given, it receives the failing row and
// whether the key is at fault.
CheckResult checkHeaderParams(const std::vector<THeaderParam> &list, HeaderParamFault *where) {
    int row = 0;
    auto at = [&](bool key) {
        if (where)
            *where = {row, key};
    };
    std::map<std::string, int> sent; // key -> first enabled row; the device gets one member per key
    for (const THeaderParam &p : list) {
        ++row;
        // The dialog reads its rows up to the first without a key.
        if (blank(p.FKey))
            break;
        if (!p.FEnable)
            continue;
        if (blank(p.FValue)) {
            at(false);
            return Message::text(3021, {std::to_string(row)});
        }
        if (auto [first, added] = sent.emplace(p.FKey, row); !added) {
            at(true);
            return Message::lit("Error in Row " + std::to_string(row) + "! The key \"" + p.FKey +
                                "\" is already used in row " + std::to_string(first->second));
        }
    }
    return std::nullopt;
}

// Entries are joined by a comma without a space: two entries give "{[En=1, Key=A, Value=x],[En=0,
// Key=B, Value=y]}". Keys and values go in as they are.
std::string headerParamSummary(const std::vector<THeaderParam> &list) {
    if (list.empty())
        return {};
    std::string s = "{";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const THeaderParam &p = list[i];
        if (i)
            s += ',';
        s += p.FEnable ? "[En=1, " : "[En=0, ";
        s += "Key=" + p.FKey + ", Value=" + p.FValue + "]";
    }
    return s + "}";
}

// Rows count from 1 over all clients and rules. Disabled rules are skipped before the path test,
// so only an enabled rule with a blank path ends that client's walk, and later clients are still
// checked. Fields are judged in this order: Read, Method (each blank, then not in its list),
// timeout 1 to 100000, timer period 1 to 10000000 when timed, template. Example: an enabled rule
// in row 4 of client 2 with TimeOut "0" returns 3171 with the bounds 1 and 100000.
CheckResult HttpRestClient::Check_Data() const {
    int client = 0;
    for (const TClient &c : Clients_List) {
        ++client;
        if (!c.FEnable)
            continue;
        int rule = 0;
        for (const TRule &r : c.Rules_List) {
            ++rule;
            if (!r.FEnable)
                continue;
            if (blank(r.FPath))
                break;
            if (blank(r.FReadOpt))
                return ruleRowError(3168, client, rule);
            if (text::choiceOf(kReadWrite, r.FReadOpt).empty())
                return ruleRowError(3175, client, rule);
            if (blank(r.FMethod))
                return ruleRowError(3169, client, rule);
            if (text::choiceOf(kMethods, r.FMethod).empty())
                return ruleRowError(3176, client, rule);
            if (!inRange(r.FTimeOut, 1, 100000))
                return ruleRowError(3171, client, rule, {"1", "100000"});
            if (r.FOnTimer && !inRange(r.FTime, 1, 10000000))
                return ruleRowError(3172, client, rule, {"1", "10000000"});
            if (blank(r.FTemplate))
                return ruleRowError(3173, client, rule);
        }
    }
    return std::nullopt;
}

// checkClient is called for every client, and checkHeaderParams for both entry lists of every
// rule, disabled rules included. The first fault is led by text such as "Client row 2, Rule row 5,
// Headers".
CheckResult HttpRestClient::validate() const {
    if (auto e = Check_Data())
        return e;
    int client = 0;
    for (const TClient &c : Clients_List) {
        std::string where = "Client row " + std::to_string(++client);
        if (auto e = checkClient(c))
            return ledBy(*e, where);
        int rule = 0;
        for (const TRule &r : c.Rules_List) {
            std::string at = where + ", Rule row " + std::to_string(++rule);
            if (auto e = checkHeaderParams(r.Headers_List))
                return ledBy(*e, at + ", Headers");
            if (auto e = checkHeaderParams(r.Parameters_List))
                return ledBy(*e, at + ", Parameters");
        }
    }
    return std::nullopt;
}

// The list is cleared first, so a read that throws leaves it empty. The error_code form of exists
// returns false instead of throwing, so a failed existence check counts as a missing file.
void HttpRestClient::Load_HTTP_REST_Client_Configuration(const fs::path &file) {
    Clients_List.clear();
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    Clients_List = Reader(file).read();
}

// The number passed to XmlStream allows 256 per client and per rule: one client with 512 rules
// gives 256 + 256 + 131072 = 131584. Each rule is an open element closed after its two entry
// lists. The closing comment comes from swVersionComment for the given product type.
std::string HttpRestClient::toXml(int productType) const {
    std::size_t rules = 0;
    for (const TClient &c : Clients_List)
        rules += c.Rules_List.size();
    XmlStream x(256 + Clients_List.size() * 256 + rules * 256);
    x.open(0, "HTTP_REST_Client");
    x.endOpen();
    x.list(1, "Clients_List", Clients_List, [](XmlStream &s, const TClient &c) {
        s.open(2, "Client");
        s.attribute("Enable", yn(c.FEnable));
        s.attribute("URL", c.FURL);
        detail::writeTls(s, c);
        s.attribute("Mnemonic", c.FMnemonic);
        s.endOpen();
        s.list(3, "Rules_List", c.Rules_List, [](XmlStream &t, const TRule &r) {
            t.open(4, "Rule");
            t.attribute("Enable", yn(r.FEnable));
            t.attribute("Read", r.FReadOpt);
            t.attribute("Method", r.FMethod);
            t.attribute("Path", r.FPath);
            t.attribute("TimeOut", r.FTimeOut);
            t.attribute("OnChange", yn(r.FOnChange));
            t.attribute("OnCommand", yn(r.FOnCommand));
            t.attribute("OnTimer", yn(r.FOnTimer));
            t.attribute("Time", r.FTime);
            t.attribute("Template", r.FTemplate);
            t.attribute("Mnemonic", r.FMnemonic);
            t.endOpen();
            writeEntries(t, "Headers_List", "Header", r.Headers_List);
            writeEntries(t, "Parameters_List", "Parameter", r.Parameters_List);
            t.close(4, "Rule");
        });
        s.close(2, "Client");
    });
    x.close(0, "HTTP_REST_Client");
    x.out += mqtt::detail::swVersionComment(productType);
    return std::move(x.out);
}

void HttpRestClient::Save_HTTP_REST_Client_Configuration(const fs::path &file, int productType) const {
    // Key passwords are kept in clear for the device, so only the owner may read the file.
    files::writeFileAtomic(file, toXml(productType), files::Readers::OwnerOnly);
}

} // namespace velmoran::http
