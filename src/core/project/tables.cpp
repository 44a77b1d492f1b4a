#include "core/project/tables.hpp"

#include "core/bacnet/slave.hpp"
#include "core/common/text.hpp"
#include "core/http/server.hpp"
#include "core/modbus/access.hpp"
#include "core/mqtt/topics.hpp"
#include "core/project/record_tables.hpp"
#include "core/shell/language.hpp"

#include <algorithm>
#include <cctype>

namespace velmoran::project {

namespace {

using exchange::Column;
using exchange::Layout;
using shell::Document;

/// Columns from the file's attribute list; caption(c) gives a grid column's caption.
template <class Caption>
Layout fromAttributes(const std::vector<grid::RowAttribute> &attributes, int key, Caption caption) {
    Layout l;
    l.key = key;
    for (const grid::RowAttribute &a : attributes)
        if (a.column >= 0)
            l.columns.push_back(Column{a.column, caption(a.column), a.name});
    return l;
}

/// Columns 1, 2, ... named by attribute, captioned by language index, in the same order.
Layout inOrder(const std::vector<const char *> &attributes, const std::vector<int> &captions, int key) {
    Layout l;
    l.key = key;
    for (std::size_t i = 0; i < attributes.size(); ++i)
        l.columns.push_back(Column{int(i) + 1, captions[i], attributes[i]});
    return l;
}

template <class Model> Model &valueOf(DocumentModel &m) {
    return static_cast<TypedModel<Model> &>(m).value;
}

Layout modbusLayout(modbus::Master m, bool write) {
    modbus::AccessColumns c = write ? modbus::writeColumns(m) : modbus::readColumns(m);
    auto caption = [m, write, c](int column) {
        // Stored values without a column of their own in the form: headed by their attribute name.
        for (int stored : {c.indexTopic, c.floatConv, c.endian, c.signedValue, c.scaling})
            if (stored >= 0 && column == stored)
                return -1;
        if (m == modbus::Master::Tcp)
            return (write ? 2400 : 2316) + column;
        // The serial form's Swap Word captions were added after its Mnemonic ones.
        if (write)
            return column <= 12 ? 4228 + column : column == 13 ? 4291 : 4241;
        return column <= 10 ? 4216 + column : column == 11 ? 4290 : column == 12 ? 4242 : 4227;
    };
    return fromAttributes(modbus::storedAttributes(c), c.slaveId, caption);
}

Layout publishLayout() {
    return inOrder({"Topic", "Retained", "QoS", "DataType", "Dimension", "Position", "IPAddress", "FormatHex",
                    "InputTemplate", "Template", "OnChange", "OnCMD", "OnTimer", "Time", "Channel", "Swap",
                    "Swap_Word", "Mnemonic"},
                   {1515, 1516, 1517, 1537, 1538, 1539, 1562, 1600, 1563, 1535, 1581, 1583, 1584, 1585, 1590,
                    1593, 1594, 1518},
                   mqtt::kPubTopic);
}

Layout subscribeLayout() {
    return inOrder(
        {"Topic", "Retained", "QoS", "DataType", "Dimension", "Position", "IPAddress", "Port", "EthType",
         "InputTemplate", "FormatHex", "TemplateType", "Template", "Swap", "Swap_Word", "Mnemonic"},
        {1525, 1526, 1527, 1543, 1544, 1545, 1566, 1567, 1568, 1569, 1601, 1604, 1546, 1593, 1594, 1528},
        mqtt::kSubTopic);
}

std::vector<ExchangeTable> gridTables() {
    using modbus::AccessTables;
    using modbus::Master;
    auto bacnetCaption = [](int column) { return 2616 + column; };
    return {
        {"mqtt-topics-publish", Document::MqttSetTopic, publishLayout(),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<mqtt::TopicTables>(m).ACG_Pub; }},
        {"mqtt-topics-subscribe", Document::MqttSetTopic, subscribeLayout(),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<mqtt::TopicTables>(m).ACG_Sub; }},
        {"modbus-read", Document::ModbusMasterAccess, modbusLayout(Master::Serial, false),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<AccessTables>(m).read; }},
        {"modbus-write", Document::ModbusMasterAccess, modbusLayout(Master::Serial, true),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<AccessTables>(m).write; }},
        {"modbus-tcp-read", Document::ModbusTcpMasterAccess, modbusLayout(Master::Tcp, false),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<AccessTables>(m).read; }},
        {"modbus-tcp-write", Document::ModbusTcpMasterAccess, modbusLayout(Master::Tcp, true),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<AccessTables>(m).write; }},
        {"bacnet-read", Document::BacnetSlave,
         fromAttributes(bacnet::storedAttributes(), bacnet::kDataType, bacnetCaption),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<bacnet::SlaveTables>(m).read; }},
        {"bacnet-write", Document::BacnetSlave,
         fromAttributes(bacnet::storedAttributes(), bacnet::kDataType, bacnetCaption),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<bacnet::SlaveTables>(m).write; }},
        {"http-server-rules", Document::HttpRestServer,
         inOrder({"Enable", "Endpoint", "Method", "Template", "Mnemonic"}, {2515, 2516, 2517, 2518, 2519},
                 http::kSrvEndpoint),
         [](DocumentModel &m) -> grid::Grid & { return valueOf<grid::Grid>(m); }},
    };
}

const std::vector<ExchangeTable> &table() {
    static const std::vector<ExchangeTable> t = [] {
        std::vector<ExchangeTable> all = recordTables();
        std::vector<ExchangeTable> grids = gridTables();
        all.insert(all.end(), grids.begin(), grids.end());
        // Document by document in the registry's order, which is the order of the steps.
        auto rank = [](const ExchangeTable &x) {
            const auto &types = documentTypes();
            return std::find_if(types.begin(), types.end(),
                                [&](const DocumentType &d) { return d.id == x.document; }) -
                   types.begin();
        };
        std::stable_sort(all.begin(), all.end(),
                         [&](const ExchangeTable &a, const ExchangeTable &b) { return rank(a) < rank(b); });
        return all;
    }();
    return t;
}

/// Smallest k such that the table ending after row k fails the check
/// (failsEndingAt(k): the check with rows 1..k of the table's rows), with
/// that failure; nullopt when none does. k = 0: the failure lies elsewhere.
std::optional<std::pair<int, Message>> firstFailingRow(int rows,
                                                       const std::function<CheckResult(int)> &failsEndingAt) {
    CheckResult all = failsEndingAt(rows);
    if (!all)
        return std::nullopt;
    // A failure with none of the rows lies elsewhere in the document.
    if (CheckResult none = failsEndingAt(0))
        return std::pair{0, *none};
    int lo = 0, hi = rows; // the table ending after lo passes, after hi fails
    Message failure = *all;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (CheckResult r = failsEndingAt(mid)) {
            hi = mid;
            failure = *r;
        } else {
            lo = mid;
        }
    }
    return std::pair{hi, failure};
}

/// firstFailingRow over a grid table whose rows the probe's grid holds.
std::optional<std::pair<int, Message>> firstFailingRow(const ExchangeTable &table, DocumentModel &probe,
                                                       int rows) {
    grid::Grid &g = table.grid(probe);
    const grid::Grid all = g;
    return firstFailingRow(rows, [&](int k) -> CheckResult {
        if (k >= g.rows())
            return probe.validate();
        // The table ending after row k: the rows below are emptied (check boxes
        // aside), as the checks refuse a row left after the first empty key.
        for (int r = k + 1; r <= rows; ++r)
            for (int c = 1; c < g.columns(); ++c)
                if (g.column(c).kind != grid::Kind::CheckBox)
                    g.setCell(r, c, {});
        CheckResult result = probe.validate();
        g.assignCells(all);
        return result;
    });
}

/// The caption of the column the check's message names by caption or
/// attribute name (the longest found as whole words, ignoring case), so the
/// user sees the column; empty when it names none. A name followed by a
/// number ("Bridge 2", "Rule Row 3") names a record, not a column.
std::string captionNamedIn(const Message &m, const ExchangeTable &table, const TextOf &textOf,
                           const std::vector<std::string> &shownCaptions) {
    std::string body = m.render(textOf);
    auto lower = [](std::string s) {
        for (char &c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](std::string_view s, std::size_t i) {
        return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
    };
    auto namesRecord = [&digit](std::string_view rest) {
        if (rest.starts_with(" row "))
            rest.remove_prefix(4);
        if (rest.empty() || rest[0] != ' ' || !digit(rest, 1))
            return false;
        std::size_t end = 1;
        while (digit(rest, end))
            ++end;
        // "Bridge 2" names a record; "IP Address 10.1.2.3" names a column and its value.
        return !(end < rest.size() && rest[end] == '.' && digit(rest, end + 1));
    };
    const std::vector<std::string> captions = exchange::captionsOf(table.layout, textOf);
    std::string text = lower(body), best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        for (const std::string *name : {&captions[i], &table.layout.columns[i].attribute}) {
            std::string want = lower(text::trim(*name));
            if (want.empty() || want.size() <= bestLength)
                continue;
            for (std::size_t at = text.find(want); at != std::string::npos; at = text.find(want, at + 1)) {
                std::size_t end = at + want.size();
                bool starts = at == 0 || !wordChar(text[at - 1]);
                bool ends = end == text.size() || !wordChar(text[end]);
                if (starts && ends && !namesRecord(std::string_view(text).substr(end))) {
                    best = text::trim(shownCaptions[i]);
                    bestLength = want.size();
                    break;
                }
            }
        }
    }
    return best;
}

std::string columnNamedIn(Message m, const ExchangeTable &table, const TextOf &textOf) {
    m.prefixIndex = -1;
    m.prefix.clear();
    const std::vector<std::string> shown = exchange::captionsOf(table.layout, textOf);
    if (std::string c = captionNamedIn(m, table, textOf, shown); !c.empty())
        return c;
    // A translation may word the message without the translated caption: the
    // English message names the English caption, and the user is shown theirs.
    return captionNamedIn(
        m, table, [](int i) { return shell::LanguageTable::builtin(i); }, shown);
}

/// The grid column shown under a caption, or -1.
int columnOfCaption(const ExchangeTable &table, const std::string &caption, const TextOf &textOf) {
    std::vector<std::string> captions = exchange::captionsOf(table.layout, textOf);
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (!caption.empty() && text::trim(captions[i]) == caption)
            return table.layout.columns[i].column;
    return -1;
}

/// The check's refusal at line (of a CSV file, or the editor's row). The
/// message loses its own "Error row n" (the line is the one number the user
/// reads), shows a cell whose blanks alone may be the fault, and says when
/// the fault lies in another table of the file (row 0).
exchange::Refusal checkRefusal(const ExchangeTable &table, int line, Message m, const TextOf &textOf,
                               const grid::Grid *g = nullptr, int row = 0) {
    if (row < 1 && line < 1) {
        exchange::Refusal r{0, {}, m.render(textOf)};
        r.message =
            "another table of " + std::string(fileNameOf(table.document)) + " is refused: " + r.message;
        return r;
    }
    if (m.prefixIndex >= 0) { // "Error row " and its number
        m.prefixIndex = -1;
        m.prefix.clear();
    }
    exchange::Refusal r{line, columnNamedIn(m, table, textOf), m.render(textOf)};
    if (g) {
        int column = columnOfCaption(table, r.column, textOf);
        const std::string &cell = g->cell(row, column);
        if (column >= 0 && cell != text::trim(cell))
            r.message += " (the cell holds \"" + cell + "\")";
    }
    return r;
}

} // namespace

const std::vector<ExchangeTable> &exchangeTables() {
    return table();
}

const ExchangeTable *exchangeTable(std::string_view name) {
    for (const ExchangeTable &t : table())
        if (t.name == name)
            return &t;
    return nullptr;
}

std::vector<const ExchangeTable *> tablesOf(Document document) {
    std::vector<const ExchangeTable *> out;
    for (const ExchangeTable &t : table())
        if (t.document == document)
            out.push_back(&t);
    return out;
}

bool tableFor(const ExchangeTable &table, int productType) {
    if (table.name == "mqtt-topics-subscribe" && !mqtt::topicsHaveSubscribe(productType))
        return false;
    return presentFor(table.document, productType);
}

grid::Grid tableRows(const ExchangeTable &table, DocumentModel &model) {
    if (table.grid)
        return table.grid(model);
    grid::Grid g = table.records->blank(model);
    table.records->show(model, g);
    return g;
}

std::string exportTable(const ExchangeTable &table, DocumentModel &model, const TextOf &textOf,
                        char separator) {
    if (table.grid)
        return exchange::write(table.grid(model), table.layout, exchange::captionsOf(table.layout, textOf),
                               separator);
    return exchange::write(tableRows(table, model), table.layout, exchange::captionsOf(table.layout, textOf),
                           separator);
}

namespace {

/// The CSV read into a blank table: the rows, or why not.
exchange::ReadResult readRows(const ExchangeTable &table, std::string_view csv, const TextOf &textOf,
                              std::optional<char> separator, grid::Grid &fresh) {
    std::vector<std::string> captions = exchange::captionsOf(table.layout, textOf);
    std::vector<std::string> english =
        exchange::captionsOf(table.layout, [](int i) { return shell::LanguageTable::builtin(i); });
    return exchange::read(csv, table.layout, captions, english, fresh, separator);
}

int lineOf(const exchange::ReadResult &read, int row) {
    return row > 0 ? read.lines[std::size_t(row - 1)] : 0;
}

std::optional<exchange::Refusal> importRecords(const ExchangeTable &table, DocumentModel &model,
                                               int productType, std::string_view csv, const TextOf &textOf,
                                               std::optional<char> separator) {
    const RecordRows &records = *table.records;
    grid::Grid fresh = records.blank(model);
    exchange::ReadResult read = readRows(table, csv, textOf, separator, fresh);
    if (read.refusal)
        return read.refusal;
    // The rows go into a copy of the document, which is checked whole.
    auto probe = documentType(table.document)->defaults(productType);
    auto storeEndingAt = [&](int k) {
        records.copy(model, *probe);
        if (k >= fresh.rows())
            return records.store(fresh, *probe);
        std::string key = fresh.cell(k + 1, table.layout.key);
        fresh.setCell(k + 1, table.layout.key, {});
        std::optional<RowFault> fault = records.store(fresh, *probe);
        fresh.setCell(k + 1, table.layout.key, std::move(key));
        return fault;
    };
    if (std::optional<RowFault> fault = storeEndingAt(read.rows)) {
        std::string column;
        for (const Column &c : table.layout.columns)
            if (c.column == fault->column)
                column = c.caption < 0 ? c.attribute : textOf(c.caption);
        return exchange::Refusal{lineOf(read, fault->row), column, fault->message.render(textOf)};
    }
    // The store took every row, so it takes any first part of them too.
    auto failed = firstFailingRow(read.rows, [&](int k) -> CheckResult {
        storeEndingAt(k);
        return probe->validate();
    });
    if (failed)
        return checkRefusal(table, lineOf(read, failed->first), failed->second, textOf, &fresh,
                            failed->first);
    storeEndingAt(read.rows);
    records.copy(*probe, model);
    return std::nullopt;
}

} // namespace

std::optional<exchange::Refusal> importTable(const ExchangeTable &table, DocumentModel &model,
                                             int productType, std::string_view csv, const TextOf &textOf,
                                             std::optional<char> separator) {
    if (!table.grid)
        return importRecords(table, model, productType, csv, textOf, separator);
    grid::Grid &target = table.grid(model);
    // A fresh document: its table's blank row fills the rows, and it is the
    // probe the table's rows are checked in below.
    auto probe = documentType(table.document)->defaults(productType);
    std::vector<std::string> blank = table.grid(*probe).rowData(1);
    grid::Grid fresh = target;
    fresh.clear();
    for (int r = 1; r <= fresh.rows(); ++r)
        for (int c = 1; c < fresh.columns(); ++c)
            fresh.setCell(r, c, blank[std::size_t(c - 1)]);

    exchange::ReadResult read = readRows(table, csv, textOf, separator, fresh);
    if (read.refusal)
        return read.refusal;

    // The table's own faults first, with the other tables of the document
    // blank, so a failure can be traced to the line that causes it.
    table.grid(*probe).assignCells(fresh);
    if (auto failed = firstFailingRow(table, *probe, read.rows))
        return checkRefusal(table, lineOf(read, failed->first), failed->second, textOf, &fresh,
                            failed->first);
    grid::Grid before = target;
    target.assignCells(fresh);
    if (CheckResult r = model.validate()) {
        target.assignCells(before);
        return checkRefusal(table, 0, *r, textOf);
    }
    return std::nullopt;
}

namespace {

exchange::Refusal gapRefusal(int row, int stored) {
    return exchange::Refusal{row,
                             {},
                             "rows after the first empty one are not kept; fill the table from row " +
                                 std::to_string(stored + 1)};
}

} // namespace

std::optional<exchange::Refusal> rowsAfterGap(const ExchangeTable &table, const grid::Grid &g) {
    if (!table.grid)
        return std::nullopt;
    int stored = exchange::storedRows(g, table.layout);
    for (int r = stored + 2; r <= g.rows(); ++r)
        if (!text::trim(g.cell(r, table.layout.key)).empty())
            return gapRefusal(r, stored);
    return std::nullopt;
}

ImportPreview previewImport(const ExchangeTable &table, DocumentModel &model, int productType,
                            std::string_view csv, const TextOf &textOf, std::optional<char> separator) {
    ImportPreview preview;
    grid::Grid before = tableRows(table, model);
    // The import runs on the model and is undone: a record table keeps a copy of the whole document.
    std::unique_ptr<DocumentModel> saved;
    if (table.records) {
        saved = documentType(table.document)->defaults(productType);
        table.records->copy(model, *saved);
    }
    preview.refusal = importTable(table, model, productType, csv, textOf, separator);
    if (preview.refusal)
        return preview;
    grid::Grid after = tableRows(table, model);
    if (saved)
        table.records->copy(*saved, model);
    else
        table.grid(model).assignCells(before);
    preview.changes =
        exchange::changes(before, after, table.layout, exchange::captionsOf(table.layout, textOf));
    return preview;
}

std::optional<exchange::Refusal> checkRows(const ExchangeTable &table, const grid::Grid &g, int productType,
                                           int first, int last, const TextOf &textOf,
                                           std::optional<std::pair<int, int>> pastedColumns) {
    if (!table.grid)
        return std::nullopt;
    // The table is kept up to its first empty row: what lands after it, or what
    // an emptied row would cut off, would be lost on OK. Blank cells pasted
    // there lose nothing: clearing the last rows is taken.
    int stored = exchange::storedRows(g, table.layout);
    auto pastedText = [&](int r) {
        int from = pastedColumns ? pastedColumns->first : 1;
        int to = pastedColumns ? pastedColumns->second : g.columns() - 1;
        for (int c = from; c <= to; ++c)
            if (!g.column(c).hidden && !text::trim(g.cell(r, c)).empty())
                return true;
        return false;
    };
    for (int r = std::max(first, stored + 1); r <= g.rows(); ++r)
        if ((r <= last && r > stored + 1 && pastedText(r)) ||
            !text::trim(g.cell(r, table.layout.key)).empty())
            return gapRefusal(r, stored);
    auto probe = documentType(table.document)->defaults(productType);
    table.grid(*probe).assignCells(g);
    auto failed = firstFailingRow(table, *probe, stored);
    if (!failed || failed->first < first || failed->first > last)
        return std::nullopt;
    exchange::Refusal refusal = checkRefusal(table, failed->first, failed->second, textOf, &g, failed->first);
    if (pastedColumns) {
        int column = columnOfCaption(table, refusal.column, textOf);
        if (column < pastedColumns->first || column > pastedColumns->second)
            return std::nullopt;
    }
    return refusal;
}

std::optional<FaultPlace> faultIn(const ExchangeTable &table, const grid::Grid &g, int productType,
                                  const TextOf &textOf) {
    if (!table.grid)
        return std::nullopt;
    auto probe = documentType(table.document)->defaults(productType);
    table.grid(*probe).assignCells(g);
    auto failed = firstFailingRow(table, *probe, exchange::storedRows(g, table.layout));
    if (!failed || failed->first < 1)
        return std::nullopt;
    return FaultPlace{failed->first,
                      columnOfCaption(table, columnNamedIn(failed->second, table, textOf), textOf)};
}

} // namespace velmoran::project
