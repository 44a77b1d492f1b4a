#pragma once
// How the FTP client editor shows its records: the servers table and the
// rules table of the selected server (layouts, colours, widths), and the
// conversions between them and the records.

#include "core/common/grid.hpp"
#include "core/common/grid_binding.hpp"
#include "core/ftp/ftp_client.hpp"

namespace velmoran::ftp {

/// Columns of the servers table `ACG_Servers`.
enum ServerColumn {
    kSrvN = 0,
    kSrvEnable,
    kSrvType,
    kSrvHostname,
    kSrvPort,
    kSrvUsername,
    kSrvPassword,
    kSrvTLS,
    kSrvServerCert,
    kSrvClientCert,
    kSrvClientKey,
    kSrvClientKeyPass,
    kSrvMnemonic,
    kSrvColumns
};

/// Columns of the rules table `ACG_Rules`.
enum RuleColumn {
    kRuleN = 0,
    kRuleEnable,
    kRuleRead,
    kRulePath,
    kRuleFilename,
    kRuleOnChange,
    kRuleOnCMD,
    kRuleOnTimer,
    kRuleTime,
    kRuleTemplateType,
    kRuleTemplate,
    kRuleMnemonic,
    kRuleColumns
};

/// The fields of a rule in the rules table's columns.
const grid::Binding<TRule> &ruleBinding();

/// The servers table (no rows until shown); both passwords are secrets.
grid::Grid serversGrid();
/// The rules table with its blank rows.
grid::Grid rulesGrid();

/// One row per server; with none, one blank row ("1", "N", ..., "N").
void ShowServersTable(const std::vector<TServer> &servers, grid::Grid &table);
/// Rows 1.. show the server's rules (nullptr: every row blank).
void ShowRulesTable(const TServer *server, grid::Grid &table);
/// `Save_Rules`: every rules-table row back into the server's rule of the same row.
void Save_Rules(const grid::Grid &table, TServer &server);

} // namespace velmoran::ftp
