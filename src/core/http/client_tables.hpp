#pragma once
// How the HTTP/REST client editor shows its records: the clients table, the
// rules table of the selected client and the header/parameter table of its
// dialog (layouts, colours, widths), and the conversions between them and
// the records.

#include "core/common/grid.hpp"
#include "core/common/grid_binding.hpp"
#include "core/http/client.hpp"

namespace velmoran::http {

/// Columns of the clients table `ACG_Client`.
enum ClientColumn {
    kCliN = 0,
    kCliEnable,
    kCliURL,
    kCliTLS,
    kCliServerCert,
    kCliClientCert,
    kCliClientKey,
    kCliClientKeyPass,
    kCliMnemonic,
    kCliColumns
};

/// Columns of the rules table `ACG_Rules`.
enum RuleColumn {
    kRuleN = 0,
    kRuleEnable,
    kRuleReadWrite,
    kRuleMethod,
    kRulePath,
    kRuleHeaders,
    kRuleParameters,
    kRuleTimeout,
    kRuleOnChange,
    kRuleOnCMD,
    kRuleOnTimer,
    kRuleTime,
    kRuleTemplate,
    kRuleMnemonic,
    kRuleColumns
};

/// Columns of the header/parameter dialog's table.
enum HeaderParamColumn { kHpN = 0, kHpEnable, kHpKey, kHpValue, kHpMnemonic, kHpColumns };
/// Rows of the header/parameter dialog's table.
inline constexpr int kHeaderParamRows = 512;

/// The fields of a rule in the rules table's columns.
const grid::Binding<TRule> &ruleBinding();

/// Whether the product type's rules table shows the OnCMD column.
bool rulesHaveOnCommand(int productType);

/// The clients table (no rows until shown); the key password is a secret.
grid::Grid clientsGrid();
/// The rules table with its blank rows.
grid::Grid rulesGrid(int productType);
/// The header/parameter table with its blank rows; the Key cells offer the
/// usual header names in header mode.
grid::Grid headerParamsGrid(bool headerMode);

/// One row per client; with none, one blank row ("1", "N", ..., "N").
void ShowClientsTable(const std::vector<TClient> &clients, grid::Grid &table);
/// Rows 1.. show the client's rules (nullptr: every row blank).
void ShowRulesTable(const TClient *client, grid::Grid &table);
/// `Save_Rules`: every rules-table row back into the client's rule of the
/// same row; Headers and Parameters cells are never read back.
void Save_Rules(const grid::Grid &table, TClient &client);

/// The dialog's rows 1.. show the list, the others are blank.
void ShowHeaderParams(const std::vector<THeaderParam> &list, grid::Grid &table);
/// The dialog's rows up to the first whose trimmed Key is empty.
std::vector<THeaderParam> headerParamsFromTable(const grid::Grid &table);

} // namespace velmoran::http
