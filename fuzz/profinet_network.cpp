// The PROFINET network file as the network editor and `check` read it: a
// damaged or hand-made file must be refused with a reason or read, never
// crash, and what is read must check and write. The devices' description is
// the network tests' placement fixture, so saved slots, subslots and
// parameters are matched against a real device.
#include "core/common/files.hpp"
#include "core/profinet/network.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char *kGsdml = "GSDML-V2.4-Trevik-Placement-20240101.xml";

// The loader takes paths: each input goes to one scratch file beside a GSDML
// folder holding the fixture.
const fs::path &scratch() {
    static const fs::path file = [] {
        fs::path gsdml = fuzz::scratchFolder("pnnet") / profinet::kProjectGsdmlFolder;
        fs::create_directories(gsdml);
        std::error_code ec;
        fs::copy_file(fs::path(__FILE__).parent_path() / ".." / "tests" / "fixtures" / "profinet_network" /
                          kGsdml,
                      gsdml / kGsdml, fs::copy_options::overwrite_existing, ec);
        return fuzz::scratchFolder("pnnet") / "PROFINET_Master_Network.xml";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fs::path &file = scratch();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    try {
        profinet::PROFINET_Network net =
            profinet::loadNetwork(file, file.parent_path() / profinet::kProjectGsdmlFolder);
        net.validate();
        profinet::networkXml(net, "1");
    } catch (const files::FileError &) {
    }
    return 0;
}
