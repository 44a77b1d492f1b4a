// The HTTP/REST client and server files and the FTP client file as their
// editors and `check` read them: a damaged or hand-made file must be refused
// with a reason or read, never crash, and what is read must check and write.
#include "core/common/files.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/http/client.hpp"
#include "core/http/server.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

// The readers take a path: each input goes into one file of a folder that
// lives as long as the run.
struct Scratch {
    Scratch()
        : folder(fs::temp_directory_path() / ("velmoran_fuzz_http_ftp_" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

template <class F> void readOrRefuse(F f) {
    try {
        f();
    } catch (const files::FileError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Scratch scratch;
    const fs::path file = scratch.folder / "input.xml";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));

    readOrRefuse([&] {
        http::HttpRestClient clients;
        clients.Load_HTTP_REST_Client_Configuration(file);
        clients.validate();
        clients.toXml(222);
    });
    readOrRefuse([&] {
        // The table is large: one serves every input (it is blanked first).
        static grid::Grid table = http::serverGrid();
        static const grid::Grid blank = http::serverGrid();
        table.assignCells(blank);
        http::loadServer(file, table);
        http::checkServer(table);
        http::serverXml(table, 103);
    });
    readOrRefuse([&] {
        ftp::FtpClient servers;
        servers.Load_Configuration(file);
        servers.validate();
        servers.toXml(400);
    });
    return 0;
}
