// The exchanged tables of the editors that link the device to other servers:
// MQTT bridges and their topics, HTTP/REST clients and their rules, FTP
// servers and their rules. Owners (bridges, clients, servers) are named in
// the nested tables by their row number, as the editors' checks name them.

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/ftp/ftp_tables.hpp"
#include "core/http/client_tables.hpp"
#include "core/mqtt/bridges_tables.hpp"
#include "core/project/record_rows.hpp"
#include "core/project/record_tables.hpp"

#include <algorithm>
#include <set>

namespace velmoran::project {

namespace {

using grid::Kind;
using shell::Document;
using namespace records;

grid::Column textCell() {
    return grid::Column(Kind::Text);
}
grid::Column checkCell() {
    return grid::Column(Kind::CheckBox);
}
grid::Column listCell(std::vector<std::string> items) {
    return grid::Column(Kind::List).withItems(std::move(items));
}

/// Language texts of the owner columns of the nested tables.
constexpr int kBridgeText = 3997, kClientText = 3998, kServerText = 3999;

/// The owner a nested table's cell names by its row number (1..owners):
/// its index, or -1.
int ownerNumbered(const std::string &cell, int owners) {
    int n = text::isInteger(cell) ? text::toIntDef(cell, 0) : 0;
    return n >= 1 && n <= owners ? n - 1 : -1;
}

// MQTT bridges and their topics -------------------------------------------

// The bridges table's columns are the editor's (mqtt::BridgesColumn); the
// topics table's are the editor's with the Bridge column after them, shown first.
constexpr int kTBridge = mqtt::kBTopicColumns;

const std::vector<Cell> &bridgeCells() {
    static const std::vector<Cell> c = {{textCell(), 1815, "Address"},
                                        {textCell(), 1816, "Port"},
                                        {listCell({"MQTTV31", "MQTTV311", "MQTTV50"}), 1817, "Version"},
                                        {checkCell(), 1818, "CleanSession"},
                                        {textCell(), 1819, "KeepAlive"},
                                        {checkCell(), 1820, "Retain"},
                                        {textCell(), 1822, "RemoteIDClient"},
                                        {textCell(), 1823, "User"},
                                        {textCell(), 1824, "Password"},
                                        {checkCell(), 1825, "EnTLS"},
                                        {checkCell(), 1821, "Unsecure"},
                                        {textCell(), 1826, "CACert"},
                                        {textCell(), 1827, "ClientCert"},
                                        {textCell(), 1828, "PrivateKey"},
                                        {textCell(), 1829, "Mnemonic"}};
    return c;
}

const std::vector<Cell> &bridgeTopicCells() {
    static const std::vector<Cell> c = {{checkCell(), 1846, "Enable"},
                                        {textCell(), 1847, "LocalTopic"},
                                        {textCell(), 1848, "RemoteTopic"},
                                        {listCell({"IN", "OUT", "BOTH"}), 1849, "Direction"},
                                        {listCell({"QoS0", "QoS1", "QoS2"}), 1850, "QoS"},
                                        {textCell(), 1851, "Mnemonic"},
                                        {textCell(), kBridgeText, "Bridge"}};
    return c;
}

/// The topics table's layout: the Bridge column first.
exchange::Layout bridgeTopicsLayout() {
    exchange::Layout l = layoutOf(bridgeTopicCells(), mqtt::kBTopicLocal);
    std::rotate(l.columns.begin(), l.columns.end() - 1, l.columns.end());
    return l;
}

/// The bridges the file keeps (those with an address), in list order: the
/// rows of the bridges table and the bridges the topics table numbers.
std::vector<int> keptBridges(const mqtt::BridgeList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.count(); ++i)
        if (!list.bridge(i).fAddress.empty())
            out.push_back(i);
    return out;
}

/// The bridges an import of the bridges table fills: the kept ones, or the
/// bridge a new project has. The editor cannot add bridges, so neither can an import.
std::vector<int> bridgeSlots(const mqtt::BridgeList &list) {
    std::vector<int> slots = keptBridges(list);
    if (slots.empty())
        slots.push_back(0);
    return slots;
}

const RecordRows kBridges = {
    [](const DocumentModel &model) {
        int rows = int(bridgeSlots(valueOf<mqtt::BridgeList>(model)).size());
        return gridOf(bridgeCells(), rows,
                      [](grid::Grid &g, int r) { mqtt::bridgeBinding().showRow({}, g, r); });
    },
    [](const DocumentModel &model, grid::Grid &g) {
        const mqtt::BridgeList &list = valueOf<mqtt::BridgeList>(model);
        int row = 0;
        for (int i : keptBridges(list))
            mqtt::bridgeBinding().showRow(list.bridge(i), g, ++row);
    },
    [](const grid::Grid &g, DocumentModel &model) -> std::optional<RowFault> {
        mqtt::BridgeList &list = valueOf<mqtt::BridgeList>(model);
        std::vector<int> slots = bridgeSlots(list);
        int rows = grid::rowsBeforeBlank(g, mqtt::kBridgeAddress);
        for (std::size_t k = 0; k < slots.size(); ++k) {
            // A bridge keeps its topics; one left without a row is blank, so the file drops it.
            mqtt::TBridge &b = list.bridge(slots[k]);
            mqtt::TBridge fields;
            if (int(k) < rows)
                mqtt::bridgeBinding().saveRow(g, int(k) + 1, fields);
            fields.Topics_List = std::move(b.Topics_List);
            b = std::move(fields);
        }
        return std::nullopt;
    },
    copyValue<mqtt::BridgeList>,
};

Nesting<mqtt::TBridgeTopic> bridgeTopicsNesting() {
    return {mqtt::bridgeTopicBinding(), kTBridge, mqtt::kMaxBridgeTopics, "bridge"};
}

const RecordRows kBridgeTopics = {
    [](const DocumentModel &model) {
        int owners = std::max<int>(1, int(keptBridges(valueOf<mqtt::BridgeList>(model)).size()));
        return gridOf(bridgeTopicCells(), owners * mqtt::kMaxBridgeTopics,
                      [](grid::Grid &g, int r) { mqtt::bridgeTopicBinding().showRow({}, g, r); });
    },
    [](const DocumentModel &model, grid::Grid &g) {
        const mqtt::BridgeList &list = valueOf<mqtt::BridgeList>(model);
        std::vector<int> kept = keptBridges(list);
        showNested<mqtt::TBridgeTopic>(
            bridgeTopicsNesting(), g, int(kept.size()), [](int i) { return std::to_string(i + 1); },
            [&](int i) -> const std::vector<mqtt::TBridgeTopic> & {
                return list.bridge(kept[std::size_t(i)]).Topics_List;
            },
            mqtt::kBTopicLocal);
    },
    [](const grid::Grid &g, DocumentModel &model) {
        mqtt::BridgeList &list = valueOf<mqtt::BridgeList>(model);
        std::vector<int> kept = keptBridges(list);
        return storeNested<mqtt::TBridgeTopic>(
            bridgeTopicsNesting(), g, mqtt::kBTopicLocal, int(kept.size()),
            [&](const std::string &cell) { return ownerNumbered(cell, int(kept.size())); },
            [&](int i) -> std::vector<mqtt::TBridgeTopic> & {
                return list.bridge(kept[std::size_t(i)]).Topics_List;
            });
    },
    copyValue<mqtt::BridgeList>,
};

// Servers with rules: HTTP/REST clients and FTP servers -------------------
//
// Both editors keep a list of servers (added and removed in a dialog), each
// with a fixed list of rules shown one per row; a rule's row is its place.
// The servers table replaces the list, a server keeping the rules of the
// server of its row. The rules table lists the rules that are not fresh,
// each with its server's and its own row number; an import puts each row in
// its place (the next place of the server when the number is left out) and
// leaves the other rules fresh.

/// A rules table's columns: the editor's rules table's, then the owner's and
/// the rule's number (exchanged first). Cells without an attribute stand for
/// columns of the editor's table that hold no field of the rule.
exchange::Layout rulesLayout(const std::vector<Cell> &cells) {
    std::size_t owner = cells.size() - 2;
    exchange::Layout all = layoutOf(cells, int(owner) + 1);
    exchange::Layout l;
    l.key = all.key;
    l.columns = {all.columns[owner], all.columns[owner + 1]};
    for (std::size_t i = 0; i < owner; ++i)
        if (*cells[i].attribute)
            l.columns.push_back(all.columns[i]);
    return l;
}

/// Makes the shared code below work on one editor's records. Owner: the
/// server record; Rule: its rule; Doc: the document with `owners`.
template <class Links> struct ServerRows {
    using Doc = typename Links::Doc;
    using Owner = typename Links::Owner;
    using Rule = typename Links::Rule;
    static int ownerColumn() { return int(Links::ruleCells().size()) - 1; }
    static int numberColumn() { return int(Links::ruleCells().size()); }

    /// The rows an owner row starts as: the add dialog's new server, enabled.
    static void blankOwnerRow(grid::Grid &g, int row) {
        Owner o;
        o.FEnable = true;
        Links::ownerBinding().showRow(o, g, row);
    }

    static grid::Grid blankOwners(const DocumentModel &model) {
        int rows = std::max<int>(Links::kMaxOwners, int(Links::owners(valueOf<Doc>(model)).size()));
        return gridOf(Links::ownerCells(), rows, blankOwnerRow);
    }

    static void showOwners(const DocumentModel &model, grid::Grid &g) {
        const std::vector<Owner> &owners = Links::owners(valueOf<Doc>(model));
        int row = 0;
        for (const Owner &o : owners)
            Links::ownerBinding().showRow(o, g, ++row);
        // The key (the Enable box) of a blank row is set, for imports; the table ends after the owners.
        g.setCell(row + 1, Links::kOwnerKey, {});
    }

    static std::optional<RowFault> storeOwners(const grid::Grid &g, DocumentModel &model) {
        std::vector<Owner> &owners = Links::owners(valueOf<Doc>(model));
        std::vector<Owner> before = std::move(owners);
        owners.clear();
        int rows = grid::rowsBeforeBlank(g, Links::kOwnerKey);
        for (int row = 1; row <= rows; ++row) {
            Owner &o = owners.emplace_back();
            Links::ownerBinding().saveRow(g, row, o);
            if (row <= int(before.size()))
                o.Rules_List = std::move(before[std::size_t(row - 1)].Rules_List);
        }
        return std::nullopt;
    }

    /// What the rules table cannot show of a rule is kept: a fresh rule with it.
    static Rule freshKeeping(const Rule &r) {
        Rule fresh;
        Links::keepUnshown(r, fresh);
        return fresh;
    }

    static grid::Grid blankRules(const DocumentModel &model) {
        int rows = 0;
        for (const Owner &o : Links::owners(valueOf<Doc>(model)))
            rows += int(o.Rules_List.size());
        // Room for one owner's rules at least, so a row naming no owner is refused as such.
        return gridOf(Links::ruleCells(), std::max(rows, Links::kRulesPerOwner),
                      [](grid::Grid &g, int r) { Links::ruleBinding().showRow(Rule{}, g, r); });
    }

    static void showRules(const DocumentModel &model, grid::Grid &g) {
        const std::vector<Owner> &owners = Links::owners(valueOf<Doc>(model));
        int row = 0;
        for (std::size_t i = 0; i < owners.size(); ++i)
            for (std::size_t j = 0; j < owners[i].Rules_List.size(); ++j) {
                const Rule &r = owners[i].Rules_List[j];
                if (r == freshKeeping(r))
                    continue;
                Links::ruleBinding().showRow(r, g, ++row);
                g.setCell(row, ownerColumn(), std::to_string(i + 1));
                g.setCell(row, numberColumn(), std::to_string(j + 1));
            }
    }

    static std::optional<RowFault> storeRules(const grid::Grid &g, DocumentModel &model) {
        std::vector<Owner> &owners = Links::owners(valueOf<Doc>(model));
        for (Owner &o : owners)
            for (Rule &r : o.Rules_List)
                r = freshKeeping(r);
        std::vector<int> last(owners.size(), 0);
        std::vector<std::set<int>> used(owners.size());
        int rows = grid::rowsBeforeBlank(g, ownerColumn());
        const std::string word = Links::kOwnerWord;
        for (int row = 1; row <= rows; ++row) {
            std::string owner = text::trim(g.cell(row, ownerColumn()));
            int i = ownerNumbered(owner, int(owners.size()));
            if (i < 0)
                return fault(row, ownerColumn(), Message::lit("there is no " + word + " \"" + owner + "\""));
            std::vector<Rule> &rules = owners[std::size_t(i)].Rules_List;
            std::string number = text::trim(g.cell(row, numberColumn()));
            int n = number.empty() ? last[std::size_t(i)] + 1 : ownerNumbered(number, int(rules.size())) + 1;
            if (n < 1 || n > int(rules.size()))
                return fault(row, numberColumn(),
                             Message::lit("a " + word + " has rules 1 to " + std::to_string(rules.size())));
            if (!used[std::size_t(i)].insert(n).second)
                return fault(row, numberColumn(),
                             Message::lit(word + " " + owner + " has rule " + std::to_string(n) + " twice"));
            last[std::size_t(i)] = n;
            Links::ruleBinding().saveRow(g, row, rules[std::size_t(n - 1)]);
        }
        return std::nullopt;
    }

    static RecordRows ownerRows() { return {blankOwners, showOwners, storeOwners, copyValue<Doc>}; }
    static RecordRows ruleRows() { return {blankRules, showRules, storeRules, copyValue<Doc>}; }
};

// HTTP/REST clients --------------------------------------------------------

enum ClientCell {
    kCEnable = 1,
    kCUrl,
    kCTls,
    kCServerCert,
    kCClientCert,
    kCClientKey,
    kCKeyPass,
    kCMnemonic
};

struct HttpLinks {
    using Doc = http::HttpRestClient;
    using Owner = http::TClient;
    using Rule = http::TRule;
    static constexpr int kMaxOwners = http::kMaxClients;
    static constexpr int kRulesPerOwner = http::kRulesPerClient;
    static constexpr int kOwnerKey = kCEnable;
    static constexpr const char *kOwnerWord = "client";

    static std::vector<Owner> &owners(Doc &d) { return d.Clients_List; }
    static const std::vector<Owner> &owners(const Doc &d) { return d.Clients_List; }
    /// Headers and parameters stay with the rule's place: they do not fit a row.
    static void keepUnshown(const Rule &from, Rule &to) {
        to.Headers_List = from.Headers_List;
        to.Parameters_List = from.Parameters_List;
    }

    static const std::vector<Cell> &ownerCells() {
        static const std::vector<Cell> c = {
            {checkCell(), 3123, "Enable"},       {textCell(), 3124, "URL"},
            {checkCell(), 3125, "EnableTLS"},    {textCell(), 3126, "ServerCert"},
            {textCell(), 3127, "ClientCert"},    {textCell(), 3128, "ClientKey"},
            {textCell(), 3129, "ClientKeyPass"}, {textCell(), 3130, "Mnemonic"}};
        return c;
    }
    static const grid::Binding<Owner> &ownerBinding() {
        static const grid::Binding<Owner> b({{kCEnable, nullptr, &Owner::FEnable},
                                             {kCUrl, &Owner::FURL},
                                             {kCTls, nullptr, &Owner::FEnableTLS},
                                             {kCServerCert, &Owner::FServerCert},
                                             {kCClientCert, &Owner::FClientCert},
                                             {kCClientKey, &Owner::FClientKey},
                                             {kCKeyPass, &Owner::FClientKeyPass},
                                             {kCMnemonic, &Owner::FMnemonic}});
        return b;
    }
    static const std::vector<Cell> &ruleCells() {
        // The editor's Headers and Parameters columns show summaries of lists a cell cannot hold.
        static const std::vector<Cell> c = {{checkCell(), 3132, "Enable"},
                                            {listCell(http::kReadWrite), 3133, "Read"},
                                            {listCell(http::kMethods), 3134, "Method"},
                                            {textCell(), 3135, "Path"},
                                            {textCell(), -1, ""},
                                            {textCell(), -1, ""},
                                            {textCell(), 3138, "TimeOut"},
                                            {checkCell(), 3139, "OnChange"},
                                            {checkCell(), 3140, "OnCommand"},
                                            {checkCell(), 3141, "OnTimer"},
                                            {textCell(), 3142, "Time"},
                                            {textCell(), 3143, "Template"},
                                            {textCell(), 3144, "Mnemonic"},
                                            {textCell(), kClientText, "Client"},
                                            {textCell(), 3131, "Rule"}};
        return c;
    }
    static const grid::Binding<Rule> &ruleBinding() { return http::ruleBinding(); }
};

// FTP servers ---------------------------------------------------------------

enum ServerCell {
    kSEnable = 1,
    kSType,
    kSHostname,
    kSPort,
    kSUsername,
    kSPassword,
    kSTls,
    kSServerCert,
    kSClientCert,
    kSClientKey,
    kSKeyPass,
    kSMnemonic
};

struct FtpLinks {
    using Doc = ftp::FtpClient;
    using Owner = ftp::TServer;
    using Rule = ftp::TRule;
    static constexpr int kMaxOwners = ftp::kMaxServers;
    static constexpr int kRulesPerOwner = ftp::kRulesPerServer;
    static constexpr int kOwnerKey = kSEnable;
    static constexpr const char *kOwnerWord = "server";

    static std::vector<Owner> &owners(Doc &d) { return d.Servers_List; }
    static const std::vector<Owner> &owners(const Doc &d) { return d.Servers_List; }
    static void keepUnshown(const Rule &, Rule &) {}

    static const std::vector<Cell> &ownerCells() {
        static const std::vector<Cell> c = {
            {checkCell(), 4123, "Enable"},       {listCell(ftp::kServerTypes), 4124, "FTPType"},
            {textCell(), 4125, "Hostname"},      {textCell(), 4126, "Port"},
            {textCell(), 4127, "Username"},      {textCell(), 4128, "Password"},
            {checkCell(), 4129, "EnableTLS"},    {textCell(), 4130, "ServerCert"},
            {textCell(), 4131, "ClientCert"},    {textCell(), 4132, "ClientKey"},
            {textCell(), 4133, "ClientKeyPass"}, {textCell(), 4134, "Mnemonic"}};
        return c;
    }
    static const grid::Binding<Owner> &ownerBinding() {
        static const grid::Binding<Owner> b({{kSEnable, nullptr, &Owner::FEnable},
                                             {kSType, &Owner::FFTPType},
                                             {kSHostname, &Owner::FHostmane},
                                             {kSPort, &Owner::FPort},
                                             {kSUsername, &Owner::FUsername},
                                             {kSPassword, &Owner::FPassword},
                                             {kSTls, nullptr, &Owner::FEnableTLS},
                                             {kSServerCert, &Owner::FServerCert},
                                             {kSClientCert, &Owner::FClientCert},
                                             {kSClientKey, &Owner::FClientKey},
                                             {kSKeyPass, &Owner::FClientKeyPass},
                                             {kSMnemonic, &Owner::FMnemonic}});
        return b;
    }
    static const std::vector<Cell> &ruleCells() {
        static const std::vector<Cell> c = {{checkCell(), 4136, "Enable"},
                                            {checkCell(), 4137, "ReadOpt"},
                                            {textCell(), 4138, "Path"},
                                            {textCell(), 4139, "Filename"},
                                            {checkCell(), 4140, "OnChange"},
                                            {checkCell(), 4141, "OnCommand"},
                                            {checkCell(), 4142, "OnTimer"},
                                            {textCell(), 4143, "Time"},
                                            {listCell(ftp::kTemplateTypes), 4144, "TemplateType"},
                                            {textCell(), 4145, "Template"},
                                            {textCell(), 4146, "Mnemonic"},
                                            {textCell(), kServerText, "Server"},
                                            {textCell(), 4135, "Rule"}};
        return c;
    }
    static const grid::Binding<Rule> &ruleBinding() { return ftp::ruleBinding(); }
};

const RecordRows kHttpClients = ServerRows<HttpLinks>::ownerRows();
const RecordRows kHttpRules = ServerRows<HttpLinks>::ruleRows();
const RecordRows kFtpServers = ServerRows<FtpLinks>::ownerRows();
const RecordRows kFtpRules = ServerRows<FtpLinks>::ruleRows();

} // namespace

std::vector<ExchangeTable> linkTables() {
    return {
        {"mqtt-bridges", Document::MqttBridges, layoutOf(bridgeCells(), mqtt::kBridgeAddress), nullptr,
         &kBridges, true},
        {"mqtt-bridge-topics", Document::MqttBridges, bridgeTopicsLayout(), nullptr, &kBridgeTopics},
        {"http-clients", Document::HttpRestClient, layoutOf(HttpLinks::ownerCells(), kCEnable), nullptr,
         &kHttpClients, true},
        {"http-client-rules", Document::HttpRestClient, rulesLayout(HttpLinks::ruleCells()), nullptr,
         &kHttpRules},
        {"ftp-servers", Document::FtpClient, layoutOf(FtpLinks::ownerCells(), kSEnable), nullptr,
         &kFtpServers, true},
        {"ftp-rules", Document::FtpClient, rulesLayout(FtpLinks::ruleCells()), nullptr, &kFtpRules},
    };
}

} // namespace velmoran::project
