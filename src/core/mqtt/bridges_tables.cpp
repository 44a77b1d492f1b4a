#include "core/mqtt/bridges_tables.hpp"

namespace velmoran::mqtt {

using grid::Column;
using grid::Kind;

namespace {

constexpr grid::Rgb kLightCyan{224, 250, 254};
constexpr grid::Rgb kLightGreen{168, 255, 168};
constexpr grid::Rgb kLightYellow{255, 255, 168};
constexpr grid::Rgb kWhite{255, 255, 255};

Column cyan(Kind k, int width) {
    return Column(k, width).withColour(kLightCyan);
}

Column yellow(Kind k, int width) {
    return Column(k, width).withColour(kLightYellow);
}

/// The text fields of a bridge by column; check boxes are handled apart.
std::string TBridge::*textField(int column) {
    switch (column) {
    case kBridgeAddress:
        return &TBridge::fAddress;
    case kBridgePort:
        return &TBridge::fPort;
    case kBridgeVersion:
        return &TBridge::fVersion;
    case kBridgeKeepAlive:
        return &TBridge::fKeepAlive;
    case kBridgeRemoteIDClient:
        return &TBridge::fRemoteIDClient;
    case kBridgeUser:
        return &TBridge::fUser;
    case kBridgePassword:
        return &TBridge::fPassword;
    case kBridgeCACert:
        return &TBridge::fCACert;
    case kBridgeClientCert:
        return &TBridge::fClientCert;
    case kBridgePrivateKey:
        return &TBridge::fPrivateKey;
    case kBridgeMnemonic:
        return &TBridge::fMnemonic;
    default:
        return nullptr;
    }
}

bool TBridge::*flagField(int column) {
    switch (column) {
    case kBridgeCleanSession:
        return &TBridge::fCleanSession;
    case kBridgeRetain:
        return &TBridge::fRetain;
    case kBridgeTLS:
        return &TBridge::fEnTLS;
    case kBridgeInsecure:
        return &TBridge::fUnsecure;
    default:
        return nullptr;
    }
}

} // namespace

grid::Grid bridgesGrid() {
    return grid::Grid({Column(Kind::ReadOnly, 40), cyan(Kind::Text, 200), cyan(Kind::Text, 60),
                       cyan(Kind::List, 80).withItems({"MQTTV31", "MQTTV311", "MQTTV50"}),
                       cyan(Kind::CheckBox, 90), cyan(Kind::Text, 64), cyan(Kind::CheckBox, 45),
                       cyan(Kind::Text, 110), Column(Kind::Text, 64).withColour(kLightGreen),
                       Column(Kind::Text, 64).withColour(kLightGreen).asSecret(), yellow(Kind::CheckBox, 40),
                       yellow(Kind::CheckBox, 64), yellow(Kind::Text, 110).withCellHints(),
                       yellow(Kind::Text, 110).withCellHints(), yellow(Kind::Text, 110).withCellHints(),
                       Column(Kind::Text, 100).withColour(kWhite).withCellHints()},
                      0);
}

grid::Grid bridgeTopicsGrid() {
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45),
                  Column(Kind::Text, 200).withCellHints(), Column(Kind::Text, 200).withCellHints(),
                  Column(Kind::List, 100).withItems({"IN", "OUT", "BOTH"}),
                  Column(Kind::List, 100).withItems({"QoS0", "QoS1", "QoS2"}),
                  Column(Kind::Text, 430).withCellHints()},
                 kMaxBridgeTopics);
    for (int r = 1; r <= g.rows(); ++r)
        blankBridgeTopicRow(g, r);
    return g;
}

void updateCertificateCells(grid::Grid &table, int row) {
    bool tls = table.checked(row, kBridgeTLS);
    for (int c = kBridgeCACert; c <= kBridgePrivateKey; ++c)
        table.setCellReadOnly(row, c, !tls);
}

void ShowBridgesTable(const BridgeList &list, grid::Grid &table) {
    table.setRows(list.count());
    table.clear();
    for (int i = 0; i < list.count(); ++i) {
        const TBridge &b = list.bridge(i);
        int row = i + 1;
        for (int c = 1; c < kBridgeColumns; ++c) {
            if (auto text = textField(c))
                table.setCell(row, c, b.*text);
            else if (auto flag = flagField(c))
                table.setChecked(row, c, b.*flag);
        }
        updateCertificateCells(table, row);
    }
}

void Save_Bridges(const grid::Grid &table, BridgeList &list) {
    for (int row = 1; row <= table.rows() && row <= list.count(); ++row) {
        TBridge &b = list.bridge(row - 1);
        for (int c = 1; c < kBridgeColumns; ++c) {
            if (auto text = textField(c))
                b.*text = table.cell(row, c);
            else if (auto flag = flagField(c))
                b.*flag = table.checked(row, c);
        }
    }
}

void blankBridgeTopicRow(grid::Grid &table, int row) {
    table.blankRow(row);
    table.setChecked(row, kBTopicEnable, true);
}

void ShowBridgeTopicsTable(const TBridge *bridge, grid::Grid &table) {
    int shown = 0;
    if (bridge) {
        for (const TBridgeTopic &t : bridge->Topics_List) {
            if (++shown > table.rows())
                break;
            table.setCell(shown, kBTopicN, std::to_string(shown));
            table.setChecked(shown, kBTopicEnable, t.fEnable);
            table.setCell(shown, kBTopicLocal, t.fLocalTopic);
            table.setCell(shown, kBTopicRemote, t.fRemoteTopic);
            table.setCell(shown, kBTopicDirection, t.fDirection);
            table.setCell(shown, kBTopicQoS, t.fQoS);
            table.setCell(shown, kBTopicMnemonic, t.fMnemonic);
        }
    }
    for (int r = shown + 1; r <= table.rows(); ++r)
        blankBridgeTopicRow(table, r);
}

void SaveBridgeTopics(const grid::Grid &table, std::vector<TBridgeTopic> &topics) {
    topics.clear();
    for (int r = 1; r <= table.rows(); ++r) {
        if (table.cell(r, kBTopicLocal).empty())
            continue;
        TBridgeTopic &t = topics.emplace_back();
        t.fEnable = table.checked(r, kBTopicEnable);
        t.fLocalTopic = table.cell(r, kBTopicLocal);
        t.fRemoteTopic = table.cell(r, kBTopicRemote);
        t.fDirection = table.cell(r, kBTopicDirection);
        t.fQoS = table.cell(r, kBTopicQoS);
        t.fMnemonic = table.cell(r, kBTopicMnemonic);
    }
}

} // namespace velmoran::mqtt
