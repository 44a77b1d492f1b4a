/*
 * Lays out the HTTP/REST server's endpoint table, checks its rows and moves them to and from the
 * XML file with no record type in between. loadServer sets cells from each row element's
 * attributes, and serverXml writes the cells back as they stand. kAttributes fixes both the
 * attributes' order in the file and the column each one maps to. usedRows fixes which rows the
 * check and the writer see, so both stop at the same row.
 */
#include "core/http/server.hpp"

#include "core/common/text.hpp"
#include "core/http/rules_xml.hpp"

#include <cstring>

namespace velmoran::http {

namespace fs = std::filesystem;
using grid::Column;
using grid::Kind;

namespace {

// Pairs an XML attribute name with the table column it is read into and written from.
struct Attribute {
    const char *name;
    int column;
};

// In the file's order.
constexpr Attribute kAttributes[] = {{"Enable", kSrvEnable},
                                     {"Endpoint", kSrvEndpoint},
                                     {"Method", kSrvMethod},
                                     {"Template", kSrvTemplate},
                                     {"Mnemonic", kSrvMnemonic}};

/// Rows the writer writes and the check checks.
int usedRows(const grid::Grid &g) {
    // Counts rows up to the first whose trimmed endpoint is empty: endpoints "a", "b", "", "c"
    // give 2, and row 4 is neither checked nor written.
    int r = 1;
    while (r <= g.rows() && !text::trim(g.cell(r, kSrvEndpoint)).empty())
        ++r;
    return r - 1;
}

Message rowError(int index, int row) {
    return Message::text(index, {std::to_string(row)});
}

} // namespace

grid::Grid serverGrid() {
    // Rows added to the table start with "Y" in Enable, like blankServerRow's ticked box.
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 60).withNewRowText("Y"),
                  Column(Kind::Text, 300).withCellHints(), Column(Kind::List, 80).withItems(kServerMethods),
                  Column(Kind::Text, 330).withCellHints(), Column(Kind::Text, 200).withCellHints()},
                 kEndpointRows);
    for (int r = 1; r <= g.rows(); ++r)
        blankServerRow(g, r);
    return g;
}

void blankServerRow(grid::Grid &g, int row) {
    g.blankRow(row);
    g.setChecked(row, kSrvEnable, true);
}

bool isEndpointText(std::string_view endpoint) {
    static const char kMarks[] = "-._~!$%&'()*+,/:;=@";
    // Bytes, not characters: any non-ASCII character has bytes above 127 and is refused.
    for (unsigned char c : endpoint) {
        // c != 0 is needed because strchr also finds the terminating NUL, which would otherwise
        // let a NUL byte through.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  (c != 0 && std::strchr(kMarks, c) != nullptr);
        if (!ok)
            return false;
    }
    // An empty endpoint passes, but checkServer never hands one in, since usedRows stops before
    // it.
    return true;
}

CheckResult checkServer(const grid::Grid &g) {
    for (int row = 1, rows = usedRows(g); row <= rows; ++row) {
        // Enable is compared trimmed but not upper-cased, so only a cell that trims to kChecked
        // counts as enabled.
        if (text::trim(g.cell(row, kSrvEnable)) != grid::kChecked)
            continue;
        std::string endpoint = text::trim(g.cell(row, kSrvEndpoint));
        // front() has a character to read, because usedRows counts only rows with a non-empty
        // trimmed endpoint. The backslash is tested first so that it gets its own message,
        // although isEndpointText would refuse it too.
        if (endpoint.front() == '\\')
            return rowError(2526, row);
        if (!isEndpointText(endpoint))
            return rowError(2527, row);
        if (text::trim(g.cell(row, kSrvMethod)).empty())
            return rowError(2528, row);
        // A method that is present gets 2525 when choiceOf finds no match for it among
        // kServerMethods.
        if (text::choiceOf(kServerMethods, g.cell(row, kSrvMethod)).empty())
            return rowError(2525, row);
    }
    return std::nullopt;
}

void loadServer(const fs::path &file, grid::Grid &g) {
    std::error_code ec;
    // A missing file leaves the table blank, with no error.
    if (!fs::exists(file, ec))
        return;
    detail::FileReader reader(file);
    pugi::xml_document doc = xml::loadFile(file);
    auto rows = detail::elements(reader.need(doc, "HTTP_REST_Server"));
    // The table has a fixed number of rows; more could not be shown and
    // would be lost on the next save.
    if (int(rows.size()) > g.rows())
        reader.fail("the file has " + std::to_string(rows.size()) + " rows, more than the " +
                    std::to_string(g.rows()) + " the editor can hold");
    int row = 0;
    for (pugi::xml_node n : rows) {
        ++row;
        for (const Attribute &a : kAttributes) {
            pugi::xml_attribute value = n.attribute(a.name);
            // Only Enable may be missing; it then reads as ticked.
            if (!value && a.column != kSrvEnable)
                reader.fail("row " + std::to_string(row) + " has no attribute " + a.name);
            g.setCell(row, a.column, value ? value.value() : std::string(grid::kChecked));
        }
    }
}

std::string serverXml(const grid::Grid &g, int productType) {
    int rows = usedRows(g);
    // The reserve is only a size estimate of 160 bytes per row; the string grows past it when
    // needed.
    detail::XmlStream x(128 + std::size_t(rows) * 160);
    x.open(0, "HTTP_REST_Server");
    // An empty table still writes the root, as a self-closed element, so that loadServer finds it.
    if (rows == 0) {
        x.endEmpty();
    } else {
        x.endOpen();
        for (int r = 1; r <= rows; ++r) {
            x.open(1, "row");
            for (const Attribute &a : kAttributes)
                x.attribute(a.name, g.cell(r, a.column));
            x.endEmpty();
        }
        x.close(0, "HTTP_REST_Server");
    }
    // The version comment goes after the root element.
    x.out += mqtt::detail::swVersionComment(productType);
    return std::move(x.out);
}

void saveServer(const fs::path &file, const grid::Grid &g, int productType) {
    files::writeFileAtomic(file, serverXml(g, productType));
}

} // namespace velmoran::http
