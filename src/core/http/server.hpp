#pragma once
// The endpoints the device's HTTP/REST server answers, kept in
// HTTP_REST_Server.xml. The editor keeps no records: its table is the data,
// read from and written to the file directly. Here are the table's layout,
// the check on OK and the file's reader and writer.

#include "core/common/grid.hpp"
#include "core/common/message.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::http {

/// Data rows of the endpoint table.
inline constexpr int kEndpointRows = 512;
inline const std::vector<std::string> kServerMethods = {"GET", "POST"};

/// Columns of the table `ACG_HTTP_REST`.
enum ServerColumn {
    kSrvN = 0,
    kSrvEnable,
    kSrvEndpoint,
    kSrvMethod,
    kSrvTemplate,
    kSrvMnemonic,
    kSrvColumns
};

/// The table with its blank rows (Enable ticked, the rest empty).
grid::Grid serverGrid();
/// A blank row: its number, Enable "Y", nothing else.
void blankServerRow(grid::Grid &g, int row);

/// True when every character of the endpoint may stand in a URL path: ASCII
/// letters and digits and - . _ ~ ! $ % & ' ( ) * + , / : ; = @.
bool isEndpointText(std::string_view endpoint);

/// The check on OK (`Controllo_dati`), rows from 1 up to the first with an
/// empty endpoint, disabled rows skipped: a leading backslash (2526), a
/// character outside a URL path (2527), no method (2528); %d is the row.
CheckResult checkServer(const grid::Grid &g);

/// Fills a blank table from the file; a missing file leaves it blank. Throws
/// files::FileError (the table left blank) when the file cannot be read, is
/// not well-formed, has no HTTP_REST_Server root, holds a row without an
/// attribute the writer always writes (Enable may be missing: "Y"), or more
/// rows than the table.
void loadServer(const std::filesystem::path &file, grid::Grid &g);
/// The file's text: rows up to the one before the first with an empty
/// trimmed endpoint, disabled ones included, cells as they stand.
std::string serverXml(const grid::Grid &g, int productType);
/// Writes the file anew, atomically. Throws files::FileError.
void saveServer(const std::filesystem::path &file, const grid::Grid &g, int productType);

} // namespace velmoran::http
