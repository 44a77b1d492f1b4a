#pragma once
// JSON documents of the field-side gateways: the HTTP/REST server and its web
// server, the HTTP/REST and FTP clients and the programmable unit's sandbox.
// Each is built from the editor's own document; rules the editor's check does
// not look at are not sent.

#include "core/common/grid.hpp"
#include "core/common/json.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/http/client.hpp"
#include "core/settings/pargen.hpp"

#include <filesystem>

namespace velmoran::image {

/// httpServerConverter.json: access settings and the enabled endpoints of the editor's table.
json::Value httpServerJson(const settings::ParGen &parGen, const grid::Grid &endpoints);
/// webserver.json: the custom certificate and key texts (empty unless chosen).
json::Value webServerJson(const settings::ParGen &parGen, const std::filesystem::path &certificates);
/// httpClientConverter.json: enabled clients and their enabled rules, headers and parameters.
json::Value httpClientJson(const settings::ParGen &parGen, const http::HttpRestClient &clients,
                           const std::filesystem::path &certificates);
/// ftpClientConverter.json: enabled servers and their enabled rules that have a path.
json::Value ftpClientJson(const settings::ParGen &parGen, const ftp::FtpClient &servers,
                          const std::filesystem::path &certificates);
/// SandBox.json: the public key and the init switch.
json::Value sandBoxJson(const settings::ParGen &parGen);

} // namespace velmoran::image
