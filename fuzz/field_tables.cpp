// The Modbus, Modbus TCP and BACnet access files as their editors, the check
// and the EDE export read them: a damaged or hand-made file must be refused
// with a reason or read, never crash, and what the editors read they must be
// able to check and write.
#include "core/bacnet/ede.hpp"
#include "core/bacnet/slave.hpp"
#include "core/common/files.hpp"
#include "core/modbus/access.hpp"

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

// The readers take a path (the EDE export a project folder).
const fs::path &scratch() {
    static const fs::path file = fuzz::scratchFolder("field") / "BACnet_Slave.xml";
    return file;
}

template <class F> void guarded(F read) {
    try {
        read();
    } catch (const files::FileError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fs::path &file = scratch();
    // A plain write: the atomic save's sync would slow every input down.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));

    for (modbus::Master m : {modbus::Master::Serial, modbus::Master::Tcp}) {
        guarded([&] {
            // The tables are large: one pair per master serves every input (loading blanks them first).
            static modbus::AccessTables serial(modbus::Master::Serial), tcp(modbus::Master::Tcp);
            modbus::AccessTables &t = m == modbus::Master::Tcp ? tcp : serial;
            modbus::loadAccessTables(file, t, {"topic"});
            modbus::Controllo_dati(t);
            modbus::accessXml(t, m == modbus::Master::Tcp ? 103 : 4);
        });
    }
    guarded([&] {
        static bacnet::SlaveTables t;
        bacnet::loadSlaveTables(file, t);
        bacnet::Controllo_dati(t);
        bacnet::objectNameWarning(t);
        bacnet::slaveXml(t);
    });
    guarded([&] { bacnet::edeContent(file.parent_path(), 9, {}); });
    return 0;
}
