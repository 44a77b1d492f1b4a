#pragma once
// How the bridges editor shows its records: the bridges table and the bridge
// topics table (layouts, colours, widths, the certificate cells that only a
// TLS bridge may edit), and the conversions between the list and the grids.

#include "core/common/grid.hpp"
#include "core/common/grid_binding.hpp"
#include "core/mqtt/bridges.hpp"

namespace velmoran::mqtt {

/// Columns of the bridges table `ACG_Bridges`.
enum BridgesColumn {
    kBridgeN = 0,
    kBridgeAddress,
    kBridgePort,
    kBridgeVersion,
    kBridgeCleanSession,
    kBridgeKeepAlive,
    kBridgeRetain,
    kBridgeRemoteIDClient,
    kBridgeUser,
    kBridgePassword,
    kBridgeTLS,
    kBridgeInsecure,
    kBridgeCACert,
    kBridgeClientCert,
    kBridgePrivateKey,
    kBridgeMnemonic,
    kBridgeColumns
};

/// Columns of the bridge topics table `ACG_BridgeTopics`.
enum BridgeTopicsColumn {
    kBTopicN = 0,
    kBTopicEnable,
    kBTopicLocal,
    kBTopicRemote,
    kBTopicDirection,
    kBTopicQoS,
    kBTopicMnemonic,
    kBTopicColumns
};

/// A certificate column (CA certificate, client certificate, private key).
inline bool isCertificateColumn(int column) {
    return column >= kBridgeCACert && column <= kBridgePrivateKey;
}

/// The fields of a bridge in the bridges table's columns.
const grid::Binding<TBridge> &bridgeBinding();
/// The fields of a topic in the topics table's columns (Local Topic the key).
const grid::Binding<TBridgeTopic> &bridgeTopicBinding();

/// The empty bridges table; the password column is a secret.
grid::Grid bridgesGrid();
/// The bridge topics table with its 512 blank rows.
grid::Grid bridgeTopicsGrid();

/// One row per bridge.
void ShowBridgesTable(const BridgeList &list, grid::Grid &table);
/// Locks a row's certificate cells unless its TLS box is set.
void updateCertificateCells(grid::Grid &table, int row);
/// Every row back into its bridge, all fields but the topics.
void Save_Bridges(const grid::Grid &table, BridgeList &list);

/// Rows 1..n show the bridge's topics (nullptr: none), the others are blank.
void ShowBridgeTopicsTable(const TBridge *bridge, grid::Grid &table);
/// Blank topic row: its number, Enable set, nothing else.
void blankBridgeTopicRow(grid::Grid &table, int row);
/// A bridge's topics rebuilt from the rows with a Local Topic, in row order.
void SaveBridgeTopics(const grid::Grid &table, std::vector<TBridgeTopic> &topics);

/// Where a refusal of BridgeList::Check_Data points: the bridge's row, the
/// topic's row (0: the refusal is about the bridge itself) and the column of
/// the bridges or topics table (-1: none known).
struct BridgeFault {
    int bridge = 0;
    int topic = 0;
    int column = -1;
};
BridgeFault bridgeFault(const Message &refusal, const BridgeList &list);

} // namespace velmoran::mqtt
