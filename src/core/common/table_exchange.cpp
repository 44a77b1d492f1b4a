/*
 * Moves a table's rows to and from CSV text and to and from tab-separated clipboard blocks. Export
 * writes a byte-order mark, a caption line and each stored row, with formula-like cells guarded by
 * a leading apostrophe. Import parses the text into records and maps each header cell to a layout
 * column by caption, English caption or attribute. It then checks every cell against its column's
 * kind and writes it into the grid, stopping at the first Refusal. Pasting works on a copy of the
 * grid that replaces the table only when every cell passes, and changes() lists what an import
 * alters.
 */
#include "core/common/table_exchange.hpp"

#include "core/common/text.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace velmoran::exchange {

namespace {

// Order matters: max_element returns the first maximum, so a tie goes to comma, then semicolon.
constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

// One leading mark is dropped, so it never becomes part of the first header caption.
std::string_view withoutMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

/// Length of the UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // Bytes are read as unsigned so that the shifts below see values 0 to 255.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and any other byte is 0. For example, 0xC3 >> 5 is 0x6, so its length is 2.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text counts as not UTF-8.
    if (n == 0 || i + n > s.size())
        return 0;
    // Every following byte must have the form 10xxxxxx.
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

/// Line of the first byte that is not UTF-8; 0 when all are.
int badUtf8Line(std::string_view s) {
    // Counting starts at 1, and a newline raises the count only after its own byte has passed, so
    // a bad byte is reported on its own line.
    int line = 1;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8Length(s, i);
        if (n == 0)
            return line;
        if (s[i] == '\n')
            ++line;
        i += n;
    }
    return 0;
}

// Only ASCII letters are lowered; bytes of multi-byte characters lie above 'Z' and pass unchanged,
// so non-ASCII captions match only in their exact case.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// all_of is true for a record without cells as well.
bool blankRecord(const Record &r) {
    return std::all_of(r.cells.begin(), r.cells.end(),
                       [](const std::string &c) { return text::trim(c).empty(); });
}

/// The layout column a header cell names, -1 for none.
int columnNamed(const std::string &header, const Layout &layout, const std::vector<std::string> &captions,
                const std::vector<std::string> &english) {
    // Each column is tried in layout order against its caption, its English caption and its
    // attribute, trimmed and in ASCII lower case, and the first match wins. Empty names are
    // skipped, so an empty header part never matches a column that lacks a name. captions and
    // english must have an entry for every layout column.
    std::string want = lower(text::trim(header));
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        for (const std::string *name : {&captions[i], &english[i], &layout.columns[i].attribute})
            if (!text::trim(*name).empty() && lower(text::trim(*name)) == want)
                return int(i);
    }
    return -1;
}

Refusal refuse(int line, std::string column, std::string message) {
    return Refusal{line, std::move(column), std::move(message)};
}

/// cellOfKind with a list's items in a set: a table reads thousands of cells
/// of lists that offer up to 1500 items.
class KindCheck {
public:
    // The reference to the grid column is kept, so the column must outlive the check.
    explicit KindCheck(const grid::Column &column)
        : m_column(column) {
        if (column.kind == grid::Kind::List)
            for (const std::string &item : column.items)
                m_items.insert(lower(item));
    }
    // Like cellOfKind, a list cell matches its item regardless of ASCII case but is returned
    // unchanged, with the file's own case kept.
    std::optional<std::string> operator()(const std::string &text) const {
        if (m_column.kind != grid::Kind::List)
            return cellOfKind(m_column, text);
        if (text.empty() || m_items.contains(lower(text)))
            return text;
        return std::nullopt;
    }

private:
    const grid::Column &m_column;
    std::unordered_set<std::string> m_items;
};

/// Why text is refused in column: a check box names its two choices, a short list its items.
std::string notOfKind(const grid::Column &column, const std::string &text) {
    // For example, items A, B and C give "\"x\" is not one of the column's choices (A, B or C)".
    // Lists of more than six items, or of none, end after "choices".
    std::string out = "\"" + text + "\" is not ";
    if (column.kind == grid::Kind::CheckBox)
        return out + "Y or N";
    out += "one of the column's choices";
    if (column.kind != grid::Kind::List || column.items.empty() || column.items.size() > 6)
        return out;
    out += " (";
    for (std::size_t i = 0; i < column.items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == column.items.size() ? " or " : ", ") + column.items[i];
    return out + ")";
}

/// Decimal number with an optional sign, point and exponent, as spreadsheets read one.
bool isNumber(std::string_view s) {
    // Digits on either side of the point count together, so ".5", "5." and "+7" pass. "-", ".",
    // "e5" and "1e" fail, as does any trailing text.
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        n += digits();
    }
    if (n == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

} // namespace

// Leading apostrophes are skipped recursively, so "'=A1" counts as formula-like. A sign followed
// by a plain number, such as "-5" or "+1e3", does not count.
bool formulaLike(std::string_view cell) {
    if (cell.empty())
        return false;
    if (cell[0] == '\'')
        return formulaLike(cell.substr(1));
    return std::string_view("=+-@").find(cell[0]) != std::string_view::npos && !isNumber(cell);
}

// Round trip example: "=A1" is written as "'=A1", and "'=A1" is written as "''=A1".
std::string guardFormula(std::string_view cell) {
    return formulaLike(cell) ? "'" + std::string(cell) : std::string(cell);
}

// Exactly one apostrophe goes, and only when the rest is still formula-like. So "''=A1" reads back
// as "'=A1", while the text's own apostrophe in "'hello" stays.
std::string unguardFormula(std::string_view cell) {
    if (cell.starts_with('\'') && formulaLike(cell.substr(1)))
        cell.remove_prefix(1);
    return std::string(cell);
}

std::string Refusal::text(std::string_view lineWord) const {
    std::string out;
    if (line > 0)
        out = std::string(lineWord) + " " + std::to_string(line);
    if (!column.empty())
        out += (out.empty() ? "column \"" : ", column \"") + column + "\"";
    return out.empty() ? message : out + ": " + message;
}

// Tab is accepted as the character itself, as "tab", or as the two-character escape "\t". Any
// other name gives nullopt.
std::optional<char> separatorFromName(std::string_view name) {
    if (name == "," || name == "comma")
        return ',';
    if (name == ";" || name == "semicolon")
        return ';';
    if (name == "\t" || name == "tab" || name == "\\t")
        return '\t';
    return std::nullopt;
}

// Only the first record is counted. Separators inside quotes are ignored, and a line break inside
// quotes does not end the count. For example, "a;b;c,d" counts two semicolons and one comma,
// giving ';'. With no candidate found, the result is ','.
char detectSeparator(std::string_view text) {
    text = withoutMark(text);
    std::array<int, kSeparators.size()> counts{};
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            for (std::size_t i = 0; i < kSeparators.size(); ++i)
                counts[i] += c == kSeparators[i];
    }
    auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ',' : kSeparators[std::size_t(most - counts.begin())];
}

// Quoting happens only when the cell holds the separator, a quote or a line break; quotes inside
// are doubled, so a"b is written as "a""b".
std::string quoteField(std::string_view cell, char separator) {
    if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(cell);
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Each record carries the file line it starts on. On a refusal, the records read so far are
// returned with refusal set, so callers must test refusal first. The whole text is checked for
// UTF-8 before any parsing.
std::vector<Record> parse(std::string_view text, char separator, std::optional<Refusal> &refusal) {
    text = withoutMark(text);
    std::vector<Record> records;
    if (int line = badUtf8Line(text)) {
        refusal =
            refuse(line, {},
                   "the text is not UTF-8 (spreadsheets write it when the file is saved as \"CSV UTF-8\")");
        return records;
    }
    // line counts physical lines, including newlines inside quoted cells, so later refusals point
    // at the right line.
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        Record r{line, {}};
        std::string cell;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i < text.size() && text[i] == '"') {
                int opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        // An unclosed quote is reported at the line where it opened, not at the
                        // end of the text.
                        refusal = refuse(opened, {}, "a quoted cell has no closing quote");
                        return records;
                    }
                    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                    } else if (text[i] == '"') {
                        ++i;
                        break;
                    } else {
                        // A line break inside quotes is kept in the cell exactly as written; only
                        // '\n' advances the line count.
                        line += text[i] == '\n';
                        cell += text[i++];
                    }
                }
            }
            // Unquoted text, or what follows a closing quote, up to the next separator or line end.
            while (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r')
                cell += text[i++];
            r.cells.push_back(std::move(cell));
            cell.clear();
            // A separator continues the same record. A separator at the very end still yields a
            // final empty cell, so "a," gives the cells "a" and "".
            if (i < text.size() && text[i] == separator) {
                ++i;
                continue;
            }
            // CRLF, a lone CR or a lone LF each end a record. A break at the end of the text adds
            // no empty record, because the outer loop stops at the end.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
            ++line;
            endOfRecord = true;
        }
        records.push_back(std::move(r));
    }
    return records;
}

namespace {

std::string tableLimit(const grid::Grid &g) {
    return "the table holds no more than " + std::to_string(g.rows()) + (g.rows() == 1 ? " row" : " rows");
}

} // namespace

// Export and changes both count rows with the same rule on the layout's key column, so they stop
// at the same row.
int storedRows(const grid::Grid &g, const Layout &layout) {
    return grid::rowsBeforeBlank(g, layout.key);
}

std::string write(const grid::Grid &g, const Layout &layout, const std::vector<std::string> &captions,
                  char separator) {
    // The output starts with the byte-order mark and uses CRLF line ends. captions must have one
    // entry per layout column.
    std::string out(kByteOrderMark);
    auto line = [&](auto cellOf) {
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            if (i > 0)
                out += separator;
            out += quoteField(cellOf(i), separator);
        }
        out += "\r\n";
    };
    // The caption line is written without the formula guard.
    line([&](std::size_t i) { return captions[i]; });
    // Spreadsheets would run a cell such as "=HYPERLINK(...)" that a project file holds.
    for (int row = 1, rows = storedRows(g, layout); row <= rows; ++row)
        line([&](std::size_t i) { return guardFormula(g.cell(row, layout.columns[i].column)); });
    return out;
}

// A check box takes Y or N in any case and with surrounding spaces, stored as the grid's checked
// and unchecked texts; empty stays empty. A list takes empty text or an item that matches in ASCII
// case. Other kinds pass unchanged.
std::optional<std::string> cellOfKind(const grid::Column &column, const std::string &text) {
    switch (column.kind) {
    case grid::Kind::CheckBox: {
        std::string v = lower(text::trim(text));
        if (v.empty())
            return std::string();
        if (v == "y" || v == "n")
            return std::string(v == "y" ? grid::kChecked : grid::kUnchecked);
        return std::nullopt;
    }
    case grid::Kind::List:
        // Letter case as the file readers keep it: the editor's check decides about it.
        if (text.empty() || std::any_of(column.items.begin(), column.items.end(),
                                        [&](const std::string &item) { return lower(item) == lower(text); }))
            return text;
        return std::nullopt;
    default:
        return text;
    }
}

namespace {

/// The refusal of a header cell naming no column: a cell holding the captions
/// of several columns means the file uses another separator than the one read.
Refusal unknownColumn(const std::string &header, const Layout &layout,
                      const std::vector<std::string> &captions, const std::vector<std::string> &english) {
    // Example: read with ',', the header "Name;Port" splits on ';' into Name and Port. Because
    // Name names a column, the refusal reports that the file seems separated by ";". Only the
    // first part is looked up.
    std::string name = text::trim(header);
    for (char other : kSeparators) {
        std::vector<std::string> parts = text::split(name, other);
        if (parts.size() < 2 || columnNamed(parts[0], layout, captions, english) < 0)
            continue;
        // Long headers are cut to their first 40 bytes, with a mark appended.
        std::string shown = name.size() > 40 ? name.substr(0, 40) + "\xE2\x80\xA6" : name;
        std::string sep = other == '\t' ? std::string("tab") : std::string(1, other);
        return refuse(1, {}, "\"" + shown + "\" is one column: the file seems separated by \"" + sep + "\"");
    }
    // Otherwise the trimmed header itself is named as an unknown column.
    return refuse(1, name, "this table has no such column");
}

} // namespace

// Data rows fill the grid from row 1, in file order. result.rows counts the non-blank data
// records, and result.lines holds each one's file line. Grid cells of columns the file does not
// name, and cells past a short record's end, keep their earlier text.
ReadResult read(std::string_view text, const Layout &layout, const std::vector<std::string> &captions,
                const std::vector<std::string> &englishCaptions, grid::Grid &into,
                std::optional<char> separator) {
    ReadResult result;
    std::vector<Record> records = parse(text, separator.value_or(detectSeparator(text)), result.refusal);
    if (result.refusal)
        return result;
    // No records means the text was empty, or only a byte-order mark.
    if (records.empty()) {
        result.refusal = refuse(1, {}, "the file has no header line");
        return result;
    }
    // A blank first line (or one of separators or NUL bytes) would import an empty table.
    if (blankRecord(records.front())) {
        result.refusal =
            refuse(1, {}, "the header line names no column; the first line must hold the column captions");
        return result;
    }
    // Header cell i fills layout column map[i].
    std::vector<int> map;
    for (const std::string &h : records.front().cells) {
        // Spreadsheets add empty columns at the end; they may hold nothing.
        if (text::trim(h).empty()) {
            map.push_back(-1);
            continue;
        }
        int c = columnNamed(h, layout, captions, englishCaptions);
        if (c < 0) {
            result.refusal = unknownColumn(h, layout, captions, englishCaptions);
            return result;
        }
        // Two headers can name one column, for example its caption and its attribute; only the
        // first is kept.
        if (std::find(map.begin(), map.end(), c) != map.end()) {
            result.refusal = refuse(1, text::trim(h), "the column appears twice");
            return result;
        }
        map.push_back(c);
    }
    // One check per header cell, left empty for unmapped cells; each is used only where map[i] is
    // at least 0.
    std::vector<std::optional<KindCheck>> kinds;
    for (int c : map) {
        auto &k = kinds.emplace_back();
        if (c >= 0)
            k.emplace(into.column(layout.columns[std::size_t(c)].column));
    }
    // The header is skipped. Blank lines take no row, so data lines separated by them stay
    // adjacent in the table.
    for (std::size_t k = 1; k < records.size(); ++k) {
        const Record &r = records[k];
        if (blankRecord(r))
            continue;
        // Empty cells past the header, as spreadsheets add them, hold nothing; data there would be lost.
        if (r.cells.size() > map.size() &&
            std::any_of(r.cells.begin() + std::ptrdiff_t(map.size()), r.cells.end(),
                        [](const std::string &cell) { return !cell.empty(); })) {
            // Only truly empty surplus cells pass; a cell of spaces counts as data here.
            result.refusal = refuse(r.line, {}, "the line has more cells than the header has columns");
            return result;
        }
        // rows is raised before the limit test, so on this refusal it is one more than
        // into.rows().
        int row = ++result.rows;
        if (row > into.rows()) {
            result.refusal = refuse(r.line, {}, tableLimit(into));
            return result;
        }
        result.lines.push_back(r.line);
        for (std::size_t i = 0; i < std::min(r.cells.size(), map.size()); ++i) {
            if (map[i] < 0) {
                if (!text::trim(r.cells[i]).empty()) {
                    result.refusal = refuse(
                        r.line, {}, "cell " + std::to_string(i + 1) + " has no column caption above it");
                    return result;
                }
                continue;
            }
            const Column &col = layout.columns[std::size_t(map[i])];
            // The guard is removed before the kind check, so an exported "'=x" reads back as "=x".
            std::string text = unguardFormula(r.cells[i]);
            std::optional<std::string> cell = (*kinds[i])(text);
            if (!cell) {
                result.refusal =
                    refuse(r.line, captions[std::size_t(map[i])], notOfKind(into.column(col.column), text));
                return result;
            }
            into.setCell(row, col.column, std::move(*cell));
        }
        // Checked after all of a row's cells are in. A row with an empty key would end the stored
        // rows, and the rows after it would be lost. The refusal names the key's caption, or no
        // column when the key column is not in the layout.
        if (text::trim(into.cell(row, layout.key)).empty()) {
            auto key = std::find_if(layout.columns.begin(), layout.columns.end(),
                                    [&](const Column &c) { return c.column == layout.key; });
            result.refusal =
                refuse(r.line,
                       key == layout.columns.end() ? std::string()
                                                   : captions[std::size_t(key - layout.columns.begin())],
                       "the cell is empty; the table ends at a row without it");
            return result;
        }
    }
    return result;
}

// Clipboard form: tab-separated with CRLF, with no byte-order mark and no formula guard, unlike
// write.
std::string writeBlock(const std::vector<std::vector<std::string>> &cells) {
    std::string out;
    for (const auto &row : cells) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += '\t';
            out += quoteField(row[i], '\t');
        }
        out += "\r\n";
    }
    return out;
}

namespace {

/// The cell quoted at text[i] (a quote) the way spreadsheets quote one, and
/// where it ends; nullopt when the quotes are part of the cell's own text.
std::optional<std::pair<std::string, std::size_t>> spreadsheetQuoted(std::string_view text, std::size_t i) {
    // A doubled quote reads as one quote. The closing quote must be followed by the end, a tab or
    // a line break, and the cell must hold a tab, quote or line break. Otherwise the quotes are
    // ordinary text, so "x"y is read literally. With no closing quote, nullopt is returned as
    // well.
    std::string cell;
    for (std::size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] != '"') {
            cell += text[j];
            continue;
        }
        if (j + 1 < text.size() && text[j + 1] == '"') {
            cell += '"';
            ++j;
            continue;
        }
        bool ends = j + 1 == text.size() || text[j + 1] == '\t' || text[j + 1] == '\r' || text[j + 1] == '\n';
        // Spreadsheets quote only a cell that needs it; "$VALUE$" is a cell of its own.
        if (!ends || cell.find_first_of("\t\"\r\n") == std::string::npos)
            return std::nullopt;
        return std::pair{std::move(cell), j + 1};
    }
    return std::nullopt;
}

} // namespace

std::vector<std::vector<std::string>> readBlock(std::string_view text) {
    text = withoutMark(text);
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> row;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string cell;
        // Only a cell starting with a quote is tried as quoted. After a quoted cell, text up to
        // the next tab is appended to it.
        auto quoted = text[i] == '"' ? spreadsheetQuoted(text, i) : std::nullopt;
        if (quoted) {
            cell = std::move(quoted->first);
            i = quoted->second;
        }
        while (i < text.size() && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            cell += text[i++];
        row.push_back(std::move(cell));
        // A tab that ends the text adds an empty last cell, so "a\t" gives the cells "a" and "".
        if (i < text.size() && text[i] == '\t') {
            ++i;
            if (i == text.size())
                row.emplace_back();
            else
                continue;
        }
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        out.push_back(std::move(row));
        row.clear();
    }
    // "new1\n\n": the last line end is the empty line's own, not a row to paste.
    if (out.size() > 1 && out.back().size() == 1 && out.back().front().empty())
        out.pop_back();
    return out;
}

// Trailing empty cells are cut down to at least `columns` cells, and trailing empty rows down to
// at least `rows`, each at least 1. For example, the row a,"","" with columns 2 becomes a,"". A
// 1x1 empty block is kept.
void trimBlock(std::vector<std::vector<std::string>> &block, int rows, int columns) {
    for (auto &row : block)
        while (int(row.size()) > std::max(columns, 1) && row.back().empty())
            row.pop_back();
    auto empty = [](const std::vector<std::string> &row) {
        return std::all_of(row.begin(), row.end(), [](const std::string &c) { return c.empty(); });
    };
    while (int(block.size()) > std::max(rows, 1) && empty(block.back()))
        block.pop_back();
}

namespace {

// Column 0 is never included; hidden columns are skipped.
std::vector<int> shownColumns(const grid::Grid &g, int from) {
    std::vector<int> out;
    for (int c = std::max(from, 1); c < g.columns(); ++c)
        if (!g.column(c).hidden)
            out.push_back(c);
    return out;
}

} // namespace

// Rows are clamped to 1..g.rows(). Only shown columns from first.column to last.column are copied,
// matching the column walk of pasteBlock.
std::vector<std::vector<std::string>> copyBlock(const grid::Grid &g, grid::CellPos first,
                                                grid::CellPos last) {
    std::vector<std::vector<std::string>> out;
    for (int r = std::max(first.row, 1); r <= std::min(last.row, g.rows()); ++r) {
        auto &row = out.emplace_back();
        for (int c : shownColumns(g, first.column))
            if (c <= last.column)
                row.push_back(g.cell(r, c));
    }
    return out;
}

// Block cell j goes to the j-th shown column from from.column onward. All edits go to the copy
// `after`, so a refusal leaves g untouched.
PasteResult pasteBlock(grid::Grid &g, grid::CellPos from, const std::vector<std::vector<std::string>> &block,
                       const RowLocks &rowLocks) {
    PasteResult result;
    std::vector<int> columns = shownColumns(g, from.column);
    grid::Grid after = g;
    for (std::size_t i = 0; i < block.size(); ++i) {
        int row = from.row + int(i);
        if (!g.isDataRow(row)) {
            result.refusal = refuse(row, {}, tableLimit(g));
            return result;
        }
        if (block[i].size() > columns.size()) {
            result.refusal = refuse(row, {}, "the block is wider than the columns right of the current one");
            return result;
        }
        for (std::size_t j = 0; j < block[i].size(); ++j) {
            int c = columns[j];
            const grid::Column &column = g.column(c);
            // The block's cells to the left are in: a TLS "Y" there unlocks the certificate cells.
            if (!after.editable(row, c)) {
                // An uneditable cell that would receive its current text is accepted, so a block
                // copied from the same table pastes back over locked cells.
                if (after.cell(row, c) == block[i][j])
                    continue; // the same text: nothing to change
                result.refusal = refuse(row, column.header, "the cell cannot be edited");
                return result;
            }
            std::optional<std::string> cell = cellOfKind(column, block[i][j]);
            if (!cell) {
                result.refusal = refuse(row, column.header, notOfKind(column, block[i][j]));
                return result;
            }
            after.setCell(row, c, std::move(*cell));
            // When set, rowLocks gets the working grid after each cell, before the next cell's
            // editable test.
            if (rowLocks)
                rowLocks(after, row);
            // 0 means unset; shown columns start at 1, so 0 is never a real column here.
            result.firstColumn = result.firstColumn ? std::min(result.firstColumn, c) : c;
            result.lastColumn = std::max(result.lastColumn, c);
        }
        result.lastRow = row;
    }
    g.assignCells(after);
    return result;
}

namespace {

std::string quoted(const std::string &s) {
    return "\"" + s + "\"";
}

// There must be a digit before the 'e' and the whole text must be a number: "1.23E+15" counts,
// "e5" and "E" do not.
bool scientific(std::string_view s) {
    std::size_t e = s.find_first_of("eE");
    return e != std::string_view::npos && e > 0 && isNumber(s) && s.find_first_of("0123456789") < e;
}

} // namespace

// Only text and editable-list columns are examined. The checks run in order: error value,
// scientific notation, lost leading zeros. Empty means nothing looks altered.
std::string spreadsheetSuspect(const grid::Column &column, const std::string &before,
                               const std::string &after) {
    if (column.kind != grid::Kind::Text && column.kind != grid::Kind::EditableList)
        return {};
    std::string t = text::trim(after);
    static const std::array<std::string_view, 7> errors = {"#NAME?", "#VALUE!", "#REF!", "#DIV/0!",
                                                           "#N/A",   "#NUM!",   "#NULL!"};
    if (std::find(errors.begin(), errors.end(), t) != errors.end())
        return "a spreadsheet's error value";
    if (scientific(t))
        return "a number in scientific notation, as spreadsheets show long numbers";
    // Example: before "00123" and after "123" give zeros 2, and "123" matches, so the change is
    // flagged. "0" gives npos and "123" gives 0, so neither is flagged.
    std::size_t zeros = before.find_first_not_of('0');
    if (zeros > 0 && zeros != std::string::npos && before.substr(zeros) == after)
        return "its leading zeros are gone, as spreadsheets drop them";
    return {};
}

// For example, a Cell change reads: row 3, column "Port": "80" -> "8080".
std::string Change::text() const {
    std::string out;
    switch (what) {
    case What::Cell:
        out = "row " + std::to_string(row) + ", column " + quoted(column) + ": " + quoted(before) + " -> " +
              quoted(after);
        break;
    case What::Added:
        out = "row " + std::to_string(row) + " added: " + after;
        break;
    case What::Removed:
        out = "row " + std::to_string(row) + " removed: " + before;
        break;
    case What::Emptied:
        // For Emptied, before holds the count text, such as "5 rows".
        out = "the file holds no rows: the table's " + before + " are removed";
        break;
    }
    return suspect.empty() ? out : out + "  [check: " + suspect + "]";
}

// Rows past had are Added, rows past has are Removed, and shared rows give one Cell change per
// differing column. An emptied table lists Emptied first, then a Removed entry for every old row.
std::vector<Change> changes(const grid::Grid &before, const grid::Grid &after, const Layout &layout,
                            const std::vector<std::string> &captions) {
    std::vector<Change> out;
    int had = storedRows(before, layout), has = storedRows(after, layout);
    if (has == 0 && had > 0)
        out.push_back(Change{
            Change::What::Emptied, 0, {}, std::to_string(had) + (had == 1 ? " row" : " rows"), {}, {}});
    // A whole row as "Caption "text", ..." of its non-empty cells.
    auto rowText = [&](const grid::Grid &g, int row) {
        std::string t;
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            const std::string &cell = g.cell(row, layout.columns[i].column);
            if (!cell.empty())
                t += (t.empty() ? "" : ", ") + captions[i] + " " + quoted(cell);
        }
        return t;
    };
    for (int row = 1; row <= std::max(had, has); ++row) {
        if (row > had) {
            // Before is empty, so the leading-zero test never fires; the first suspect found among
            // the columns is kept.
            Change c{Change::What::Added, row, {}, {}, rowText(after, row), {}};
            for (const Column &col : layout.columns)
                if (c.suspect.empty())
                    c.suspect = spreadsheetSuspect(after.column(col.column), {}, after.cell(row, col.column));
            out.push_back(std::move(c));
            continue;
        }
        if (row > has) {
            out.push_back(Change{Change::What::Removed, row, {}, rowText(before, row), {}, {}});
            continue;
        }
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            int c = layout.columns[i].column;
            const std::string &was = before.cell(row, c), &is = after.cell(row, c);
            if (was != is)
                out.push_back(Change{Change::What::Cell, row, captions[i], was, is,
                                     spreadsheetSuspect(after.column(c), was, is)});
        }
    }
    return out;
}

} // namespace velmoran::exchange
