// The HTTP/REST server endpoint table: its check and its file.

#include "core/common/files.hpp"
#include "core/http/http_test_support.hpp"
#include "core/http/server.hpp"
#include "core/mqtt/mqtt_test_support.hpp"

#include <gtest/gtest.h>

namespace velmoran::http {
namespace {

using mqtt::test::errorIndex;
using mqtt::test::render;
using mqtt::test::TempDir;

// Fills the five columns of one row; template and mnemonic default to empty, so a check case only
// needs to give enable, endpoint and method.
void setRow(grid::Grid &g, int row, const char *enable, const char *endpoint, const char *method,
            const char *templ = "", const char *mnemonic = "") {
    g.setCell(row, kSrvEnable, enable);
    g.setCell(row, kSrvEndpoint, endpoint);
    g.setCell(row, kSrvMethod, method);
    g.setCell(row, kSrvTemplate, templ);
    g.setCell(row, kSrvMnemonic, mnemonic);
}

TEST(HttpServerCheck, Endpoints) {
    struct Case {
        const char *endpoint;
        const char *method;
        std::optional<int> error;
    };
    // Each case pairs an endpoint and a method with the error index checkServer must report, or
    // nullopt for an accepted row: a query, a space, a '#', a non-ASCII byte or a backslash after
    // the slash expect 2527, a start other than '/' 2526, a blank method 2528 and an unknown
    // method 2525, while " post " passes trimmed and in any case.
    const Case cases[] = {
        {"/values_1%20a", "GET", std::nullopt},
        {"/a-b.c~!$&'()*+,;=:@", "POST", std::nullopt},
        {"/values?x=1", "GET", 2527},
        {"/with space", "GET", 2527},
        {"/a#b", "GET", 2527},
        {"/\xC3\xA4", "GET", 2527},
        {"/a\\b", "GET", 2527},
        {" \\values", "GET", 2526},
        {"\\", "GET", 2526},
        {"/values", " ", 2528},
        {"/values", "FOO", 2525},
        {"/values", " post ", std::nullopt},
    };
    for (const Case &c : cases) {
        grid::Grid g = serverGrid();
        // Row 1 holds a valid endpoint so the case in row 2 is reached; the check stops at the
        // first empty endpoint, so a blank row 1 would hide row 2.
        setRow(g, 1, "Y", "/first", "GET");
        setRow(g, 2, "Y", c.endpoint, c.method);
        EXPECT_EQ(errorIndex(checkServer(g)), c.error) << c.endpoint;
        // A disabled row is not checked.
        g.setCell(2, kSrvEnable, "N");
        EXPECT_EQ(checkServer(g), std::nullopt) << c.endpoint;
    }
    grid::Grid g = serverGrid();
    setRow(g, 1, "Y", "/ok", "GET");
    setRow(g, 3, "Y", "bad?", "");
    // Row 2 is still empty, so row 3's bad endpoint and empty method lie past the end the check
    // walks to.
    EXPECT_EQ(checkServer(g), std::nullopt) << "rows after the first empty endpoint are not checked";
    // Filling row 2 closes the gap; its empty method is now the first error, rendered with its row
    // number.
    setRow(g, 2, "Y", "/x", "");
    EXPECT_EQ(render(*checkServer(g)), "Error row 2!! Method must be selected");
}

TEST(HttpServerFile, WritesTheGoldenFileAndReadsItBack) {
    grid::Grid g = serverGrid();
    setRow(g, 1, "Y", "/values", "GET", "{\"v\":$VALUE$}", "first");
    // A disabled row with an invalid endpoint is still written, exactly as entered.
    setRow(g, 2, "N", "bad?", "", " keep ", "disabled, saved unchanged");
    setRow(g, 3, "Y", " /spaced ", "POST", "a<b>&\"c\"", "");
    setRow(g, 5, "Y", "/after-gap", "GET");
    std::string xml = serverXml(g, 103);
    EXPECT_EQ(xml, files::readFile(std::string(VELMORAN_FIXTURES) + "/http/server_golden.xml"));

    TempDir dir("HTTP_REST_Server.xml");
    files::writeFileAtomic(dir.file(), xml);
    grid::Grid back = serverGrid();
    loadServer(dir.file(), back);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(back.rowData(r), g.rowData(r)) << r;
    // Row 4 is empty, so row 5 lies past the gap and comes back as a blank row.
    EXPECT_EQ(back.rowData(5), serverGrid().rowData(5)) << "rows after the gap are not saved";

    grid::Grid empty = serverGrid();
    setRow(empty, 2, "Y", "/unreached", "GET");
    // Row 1 is empty, so no row is saved and only the empty root element and the version comment
    // are written.
    EXPECT_EQ(serverXml(empty, 122), "<HTTP_REST_Server />\n<!--SW_VERSION = 1.000-->\n");
}

TEST(HttpServerFile, ReaderDefaultsAndDamagedFiles) {
    TempDir dir("HTTP_REST_Server.xml");
    grid::Grid g = serverGrid();
    // Nothing has been written to the TempDir file yet, so this load reads a missing file.
    loadServer(dir.file(), g);
    EXPECT_EQ(g.rowData(1), serverGrid().rowData(1)) << "a missing file leaves the table blank";

    // Rows are taken by position whatever their name; a missing Enable reads "Y".
    dir.write(
        "<!--c--><HTTP_REST_Server><!--c--><x Endpoint=\"/a\" Method=\"GET\" Template=\"\" Mnemonic=\"m\"/>"
        "<row Enable=\"N\" Endpoint=\"/b\" Method=\"\" Template=\"t\" Mnemonic=\"\"/></HTTP_REST_Server>");
    // Loading into the grid already used above replaces rows 1 and 2 by position.
    loadServer(dir.file(), g);
    EXPECT_EQ(g.rowData(1), (std::vector<std::string>{"Y", "/a", "GET", "", "m"}));
    EXPECT_EQ(g.rowData(2), (std::vector<std::string>{"N", "/b", "", "t", ""}));

    // kEndpointRows + 1 rows, one more than the table holds; the expected message below gives
    // these as 513 against 512.
    std::string many = "<HTTP_REST_Server>";
    for (int i = 0; i <= kEndpointRows; ++i)
        many += "<row Enable=\"Y\" Endpoint=\"/a\" Method=\"GET\" Template=\"\" Mnemonic=\"\"/>";
    many += "</HTTP_REST_Server>";
    const std::pair<std::string, const char *> damaged[] = {
        {"<Other><row/></Other>", "HTTP_REST_Server is missing"},
        {"<HTTP_REST_Server><row Enable=\"Y\" Endpoint=\"/a\" Method=\"GET\" "
         "Mnemonic=\"\"/></HTTP_REST_Server>",
         "row 1 has no attribute Template"},
        {many, "513 rows, more than the 512"},
    };
    for (const auto &[xml, reason] : damaged) {
        dir.write(xml);
        grid::Grid t = serverGrid();
        // Each damaged file is loaded into a grid of its own, and the thrown FileError must name
        // the reason.
        test::expectDamaged([&] { loadServer(dir.file(), t); }, reason, xml);
    }
}

} // namespace
} // namespace velmoran::http
