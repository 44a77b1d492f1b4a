#pragma once
// The project's tables that can be exchanged with spreadsheets: each has a
// stable name, the document it belongs to, its exchanged columns and the
// grid of the loaded document that holds it. Export writes the grid as CSV;
// import reads CSV into a blank copy of the table, runs the editor's check
// and only then puts the rows into the document, so a refused import changes
// nothing. `velmoran-cli table` and every table editor use this list.

#include "core/common/table_exchange.hpp"
#include "core/project/documents.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::project {

/// A row an import cannot take into the records: its row, grid column and why.
struct RowFault {
    int row;
    int column;
    Message message;
};

/// How a table of records meets the exchange: the records laid out as rows of
/// a grid of the table's layout, and the rows read back into records. A nested
/// table (the rights of every user, the topics of every bridge) has an owner
/// column naming the owner record of each row. Constant data.
struct RecordRows {
    /// The table with blank rows, as many as it can hold for model's records.
    grid::Grid (*blank)(const DocumentModel &model);
    /// The model's records into rows 1.. of a blank table.
    void (*show)(const DocumentModel &model, grid::Grid &g);
    /// Replaces the table's records in model with the rows before the first
    /// empty key cell; the first row that cannot be taken (model is then
    /// partly changed: the caller stores into a copy).
    std::optional<RowFault> (*store)(const grid::Grid &g, DocumentModel &model);
    /// The whole content of from into to (models of the same document).
    void (*copy)(const DocumentModel &from, DocumentModel &to);
};

/// One exchangeable table. Constant data.
struct ExchangeTable {
    std::string_view name; ///< stable name, as `velmoran-cli table` takes it
    shell::Document document;
    exchange::Layout layout;
    /// The table's grid in a model the document's load gave; nullptr for a table of records.
    grid::Grid &(*grid)(DocumentModel &model) = nullptr;
    /// How a table of records is laid out as rows; nullptr for a grid table.
    const RecordRows *records = nullptr;
    /// The rows hold passwords: an exported file is readable by its owner only.
    bool secrets = false;
};

/// Every table, in the order the editors show them.
const std::vector<ExchangeTable> &exchangeTables();
/// A table by its name; nullptr when there is none.
const ExchangeTable *exchangeTable(std::string_view name);
/// The tables of one document, in the order its editor shows them.
std::vector<const ExchangeTable *> tablesOf(shell::Document document);
/// Whether the product type's projects have the table.
bool tableFor(const ExchangeTable &table, int productType);

using TextOf = std::function<std::string(int)>;

/// The table's rows as its layout lays them out (a copy).
grid::Grid tableRows(const ExchangeTable &table, DocumentModel &model);

/// The table as CSV, captions in textOf's language.
std::string exportTable(const ExchangeTable &table, DocumentModel &model, const TextOf &textOf,
                        char separator = ',');

/// Replaces the table's rows with those of the CSV text (header by caption in
/// textOf's language or English, or by attribute name), then runs the
/// document's check. On a refusal the model is as it was; a refusal of the
/// check names the line of the first failing row and the column its message names.
std::optional<exchange::Refusal> importTable(const ExchangeTable &table, DocumentModel &model,
                                             int productType, std::string_view csv, const TextOf &textOf,
                                             std::optional<char> separator = std::nullopt);

/// What importing the CSV text would change in the table (model is left as
/// it is): the changed cells, added and removed rows, or the import's refusal.
struct ImportPreview {
    std::optional<exchange::Refusal> refusal;
    std::vector<exchange::Change> changes;
};
ImportPreview previewImport(const ExchangeTable &table, DocumentModel &model, int productType,
                            std::string_view csv, const TextOf &textOf,
                            std::optional<char> separator = std::nullopt);

/// The first row of a table that keeps its rows up to the first empty key
/// cell which holds something after that gap (it would be lost on saving),
/// refused "with the row to fill from"; nullopt when there is none.
std::optional<exchange::Refusal> rowsAfterGap(const ExchangeTable &table, const grid::Grid &g);

/// The editor's check over g as the table's content, blamed on rows first..last
/// only: the first failing row, when it lies there, with the check's message
/// (the refusal's line is the row). With pastedColumns (grid columns, first
/// and last) only a fault in those columns is blamed on them: the rest of a
/// half-filled row is judged on OK. Rows that would not be kept (after the
/// first empty one) are refused as well.
std::optional<exchange::Refusal> checkRows(const ExchangeTable &table, const grid::Grid &g, int productType,
                                           int first, int last, const TextOf &textOf,
                                           std::optional<std::pair<int, int>> pastedColumns = std::nullopt);

/// Where in the table the editor's check finds its first fault: a data row
/// and the grid column its message names (-1 when it names none).
struct FaultPlace {
    int row;
    int column;
};
/// The place in g (as the table's content) of the check's first fault;
/// nullopt when the table's rows alone pass (the fault lies elsewhere).
std::optional<FaultPlace> faultIn(const ExchangeTable &table, const grid::Grid &g, int productType,
                                  const TextOf &textOf);

} // namespace velmoran::project
