/*
 * Connects the editor's bridges table and bridge topics table to the records of bridges.hpp. Two
 * static bindings map each column constant to a text or flag member. ShowBridgesTable and
 * Save_Bridges copy between bridges and rows one to one, row r being bridge r-1, while the topic
 * table shows and saves one bridge's whole topic list. The grid builders fix each column's kind,
 * width and colour, and updateCertificateCells lets the certificate cells be edited only while TLS
 * is ticked. bridgeFault turns a Check_Data refusal back into the bridge, topic and column it
 * concerns.
 */
#include "core/mqtt/bridges_tables.hpp"

#include "core/common/grid_binding.hpp"

#include <cstdlib>
#include <utility>

namespace velmoran::mqtt {

using grid::Column;
using grid::Kind;
using namespace grid::palette;

namespace {

// Colour helpers: cyan for the connection columns and yellow for the TLS columns of the bridges
// grid.
Column cyan(Kind k, int width) {
    return Column(k, width).withColour(kLightCyan);
}

Column yellow(Kind k, int width) {
    return Column(k, width).withColour(kLightYellow);
}

} // namespace

const grid::Binding<TBridge> &bridgeBinding() {
    using B = TBridge;
    // Each entry pairs a column constant with a text member, or with nullptr and a flag member; as
    // a function-local static it is built once, on the first call.
    static const grid::Binding<TBridge> b({{kBridgeAddress, &B::fAddress},
                                           {kBridgePort, &B::fPort},
                                           {kBridgeVersion, &B::fVersion},
                                           {kBridgeCleanSession, nullptr, &B::fCleanSession},
                                           {kBridgeKeepAlive, &B::fKeepAlive},
                                           {kBridgeRetain, nullptr, &B::fRetain},
                                           {kBridgeRemoteIDClient, &B::fRemoteIDClient},
                                           {kBridgeUser, &B::fUser},
                                           {kBridgePassword, &B::fPassword},
                                           {kBridgeTLS, nullptr, &B::fEnTLS},
                                           {kBridgeInsecure, nullptr, &B::fUnsecure},
                                           {kBridgeCACert, &B::fCACert},
                                           {kBridgeClientCert, &B::fClientCert},
                                           {kBridgePrivateKey, &B::fPrivateKey},
                                           {kBridgeMnemonic, &B::fMnemonic}});
    return b;
}

const grid::Binding<TBridgeTopic> &bridgeTopicBinding() {
    using T = TBridgeTopic;
    // Beside the columns it is given kBTopicLocal, kBTopicN and blankBridgeTopicRow, the same
    // function bridgeTopicsGrid uses to give each row its opening state.
    static const grid::Binding<TBridgeTopic> b({{kBTopicEnable, nullptr, &T::fEnable},
                                                {kBTopicLocal, &T::fLocalTopic},
                                                {kBTopicRemote, &T::fRemoteTopic},
                                                {kBTopicDirection, &T::fDirection},
                                                {kBTopicQoS, &T::fQoS},
                                                {kBTopicMnemonic, &T::fMnemonic}},
                                               kBTopicLocal, kBTopicN, blankBridgeTopicRow);
    return b;
}

grid::Grid bridgesGrid() {
    // Column 0 is the read-only row number and the password column is marked secret; the grid
    // starts with 0 rows, which ShowBridgesTable sets to the bridge count.
    return grid::Grid({Column(Kind::ReadOnly, 40), cyan(Kind::Text, 200), cyan(Kind::Text, 60),
                       cyan(Kind::List, 80).withItems({kBridgeVersions.begin(), kBridgeVersions.end()}),
                       cyan(Kind::CheckBox, 90), cyan(Kind::Text, 64), cyan(Kind::CheckBox, 45),
                       cyan(Kind::Text, 110), Column(Kind::Text, 64).withColour(kLightGreen),
                       Column(Kind::Text, 64).withColour(kLightGreen).asSecret(), yellow(Kind::CheckBox, 40),
                       yellow(Kind::CheckBox, 64), yellow(Kind::Text, 110).withCellHints(),
                       yellow(Kind::Text, 110).withCellHints(), yellow(Kind::Text, 110).withCellHints(),
                       Column(Kind::Text, 100).withColour(kWhite).withCellHints()},
                      0);
}

grid::Grid bridgeTopicsGrid() {
    // There is one row per possible topic, kMaxBridgeTopics in all, and each starts blank with
    // Enable ticked, like a new TBridgeTopic.
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45),
                  Column(Kind::Text, 200).withCellHints(), Column(Kind::Text, 200).withCellHints(),
                  Column(Kind::List, 100).withItems({kBridgeDirections.begin(), kBridgeDirections.end()}),
                  Column(Kind::List, 100).withItems({kBridgeQoS.begin(), kBridgeQoS.end()}),
                  Column(Kind::Text, 430).withCellHints()},
                 kMaxBridgeTopics);
    for (int r = 1; r <= g.rows(); ++r)
        blankBridgeTopicRow(g, r);
    return g;
}

void updateCertificateCells(grid::Grid &table, int row) {
    // Without TLS the CA certificate, client certificate and private key cells are read-only; the
    // loop takes those three column constants as consecutive.
    bool tls = table.checked(row, kBridgeTLS);
    for (int c = kBridgeCACert; c <= kBridgePrivateKey; ++c)
        table.setCellReadOnly(row, c, !tls);
}

void ShowBridgesTable(const BridgeList &list, grid::Grid &table) {
    // The row count follows the bridge count, normally one; after the cells are cleared, bridge i
    // is shown at row i+1 and its certificate cells are locked or opened.
    table.setRows(list.count());
    table.clear();
    for (int i = 0; i < list.count(); ++i) {
        bridgeBinding().showRow(list.bridge(i), table, i + 1);
        updateCertificateCells(table, i + 1);
    }
}

void Save_Bridges(const grid::Grid &table, BridgeList &list) {
    // Rows are copied back only up to the smaller of the row and bridge counts, so extra rows or
    // bridges are left as they are; topics are saved separately.
    for (int row = 1; row <= table.rows() && row <= list.count(); ++row)
        bridgeBinding().saveRow(table, row, list.bridge(row - 1));
}

void blankBridgeTopicRow(grid::Grid &table, int row) {
    // The opening state of a topic row is blank cells with Enable ticked.
    table.blankRow(row);
    table.setChecked(row, kBTopicEnable, true);
}

void ShowBridgeTopicsTable(const TBridge *bridge, grid::Grid &table) {
    // With a null bridge an empty topic list is shown.
    bridgeTopicBinding().showList(bridge ? bridge->Topics_List : std::vector<TBridgeTopic>{}, table);
}

void SaveBridgeTopics(const grid::Grid &table, std::vector<TBridgeTopic> &topics) {
    bridgeTopicBinding().saveList(table, topics);
}

// A default BridgeFault is returned when the refusal has no arguments or the first argument is not
// a bridge number within the list. For example, arguments {"2"} with index 1860 give bridge 2 and
// column kBridgePort.
BridgeFault bridgeFault(const Message &refusal, const BridgeList &list) {
    BridgeFault f;
    if (refusal.args.empty())
        return f;
    f.bridge = std::atoi(refusal.args[0].c_str());
    if (f.bridge < 1 || f.bridge > int(list.Bridge_List().size()))
        return {};
    if (refusal.index < 0) {
        // The literal refusal names a certificate file that is not a bare name.
        const TBridge &b = list.bridge(f.bridge - 1);
        // The name is matched by exact text against the bridge's three certificate fields; with no
        // match the column is -1.
        const std::string &name = refusal.args.size() > 1 ? refusal.args[1] : std::string();
        f.column = name == b.fCACert       ? kBridgeCACert
                   : name == b.fClientCert ? kBridgeClientCert
                   : name == b.fPrivateKey ? kBridgePrivateKey
                                           : -1;
        return f;
    }
    // Message index to column; 1865, the refusal of a certificate set, points at the CA
    // certificate cell.
    static const std::pair<int, int> bridgeColumns[] = {
        {1859, kBridgeAddress},        {1860, kBridgePort}, {1861, kBridgeVersion}, {1862, kBridgeKeepAlive},
        {1863, kBridgeRemoteIDClient}, {1864, kBridgeUser}, {1865, kBridgeCACert}};
    static const std::pair<int, int> topicColumns[] = {
        {1868, kBTopicLocal}, {1869, kBTopicRemote}, {1870, kBTopicDirection}, {1871, kBTopicQoS}};
    for (const auto &[index, column] : bridgeColumns)
        if (refusal.index == index)
            f.column = column;
    // Topic messages carry the topic number as the second argument; without it the topic and
    // column keep their defaults.
    for (const auto &[index, column] : topicColumns)
        if (refusal.index == index && refusal.args.size() > 1) {
            f.topic = std::atoi(refusal.args[1].c_str());
            f.column = column;
        }
    return f;
}

} // namespace velmoran::mqtt
