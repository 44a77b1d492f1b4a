// Reading a compiled device image back, and the compile with its checks, for
// a project of each model with the largest tables its editors accept. Both
// should stay well under 50 ms.

#include "core/bacnet/slave.hpp"
#include "core/common/files.hpp"
#include "core/image/readback.hpp"
#include "core/mbus/network.hpp"
#include "core/modbus/access.hpp"
#include "core/project/actions.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/project.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

// Fills every row from 1 to rows(); only write tables get the on-change and on-command flags, and
// only TCP tables an address and port.
void fillModbus(grid::Grid &g, const modbus::AccessColumns &c, bool write, bool tcp) {
    for (int r = 1; r <= g.rows(); ++r) {
        std::string n = std::to_string(r);
        g.setCell(r, c.enable, "Y");
        if (tcp) {
            g.setCell(r, c.ip, "127.0.0." + std::to_string(1 + r % 250));
            g.setCell(r, c.port, "502");
        }
        // Slave ids stay within 1 to 247: r = 246 gives 247 and r = 247 wraps to 1.
        g.setCell(r, c.slaveId, std::to_string(1 + r % 247));
        g.setCell(r, c.type, "Holding Register");
        g.setCell(r, c.address, n);
        g.setCell(r, c.nPoint, "1");
        g.setCell(r, c.pollTime, "1000");
        if (write) {
            g.setCell(r, c.onChange, "Y");
            g.setCell(r, c.onCmd, "N");
        }
        g.setCell(r, c.maxError, "3");
        // Positions step by 2 and wrap at 1498: r = 748 gives 1496 and r = 749 gives 0.
        g.setCell(r, c.position, std::to_string((r * 2) % 1498));
        g.setCell(r, c.bit, "0");
        g.setCell(r, c.swap, "N");
        g.setCell(r, c.swapWord, "N");
        g.setCell(r, c.mnemonic, "Boiler " + n);
    }
}

// Each table is filled with master m's own column layout, and the TCP fields go in only when m is
// Master::Tcp.
std::string modbusFile(int type, modbus::Master m) {
    modbus::AccessTables t(m);
    fillModbus(t.read, modbus::readColumns(m), false, m == modbus::Master::Tcp);
    fillModbus(t.write, modbus::writeColumns(m), true, m == modbus::Master::Tcp);
    return modbus::accessXml(t, type);
}

std::string bacnetFile() {
    bacnet::SlaveTables t(false);
    // The two tables together hold as many objects as one table has rows.
    for (int r = 1; r <= t.rows() / 2; ++r)
        for (grid::Grid *g : {&t.read, &t.write}) {
            // Row r is filled in both tables; the read table takes Analog Input objects and the
            // write table Analog Value.
            g->setCell(r, bacnet::kDataType, g == &t.read ? "Analog Input" : "Analog Value");
            g->setCell(r, bacnet::kEngUnit, "62");
            // Positions step by 4, the kLength value set below, and wrap at 1496: r = 373 gives
            // 1492 and r = 374 gives 0.
            g->setCell(r, bacnet::kPosition, std::to_string((r * 4) % 1496));
            g->setCell(r, bacnet::kStartBit, "0");
            g->setCell(r, bacnet::kLength, "4");
            g->setCell(r, bacnet::kSwap, "N");
            g->setCell(r, bacnet::kSwapWord, "N");
            g->setCell(r, bacnet::kMnemonic, "Object " + std::to_string(r));
        }
    return bacnet::slaveXml(t);
}

std::string mbusFile() {
    mbus::NodeList nodes;
    // 70 meters of 5 four-byte values fill the gateway's output buffer.
    for (int n = 1; n <= 70; ++n) {
        // Primary ids run from 1 to 70, and every variable of every node has the same Type_Of_Data
        // and Dimension.
        mbus::TNodo node;
        node.Node_ID_Primary = n;
        node.Description = "Meter " + std::to_string(n);
        for (int v = 0; v < 5; ++v) {
            mbus::TVariabile var;
            var.Type_Of_Data = 2;
            var.Dimension = 2;
            node.Var_List.push_back(var);
        }
        nodes.push_back(node);
    }
    return mbus::networkXml(nodes);
}

/// A project of the model in a memory-backed folder (the compile syncs every file it writes).
struct BenchProject {
    fs::path dir;
    int type;
    explicit BenchProject(int productType)
        : type(productType) {
        std::error_code ec;
        // /dev/shm is used when it exists, else the system temp folder; the name holds the model
        // and the process id, so concurrent runs get separate folders.
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("velmoran_bench_image_" + std::to_string(type) + "_" + std::to_string(::getpid()));
        // A leftover folder of the same name is cleared first; errors go to ec and are ignored,
        // while create_directories below throws if the folder cannot be made.
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        auto put = [&](const char *name, const std::string &content) {
            files::writeFileAtomic(dir / name, content);
        };
        settings::ParGen parGen(type);
        // The key is set only for models whose settings have that entry.
        if (parGen.present("SandBox_Public_SSH_Key"))
            parGen.set("SandBox_Public_SSH_Key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIbench");
        put("ParGen.xml", settings::formatParGen(parGen));
        // Each model gets at most one table file besides ParGen.xml: 4 the serial Modbus master,
        // 103 the TCP one, 9 the BACnet slave and 400 the M-Bus network.
        if (type == 4)
            put("ModbusM_SetAccess.xml", modbusFile(type, modbus::Master::Serial));
        if (type == 103)
            put("ModbusTCPM_SetAccess.xml", modbusFile(type, modbus::Master::Tcp));
        if (type == 9)
            put("BACnet_Slave.xml", bacnetFile());
        if (type == 400)
            put("M_Bus.xml", mbusFile());
    }
    // Errors go to ec, so a failed cleanup never throws from the destructor.
    ~BenchProject() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The product types that ReadBack and CompileWithChecks are each run with, one argument per entry,
// through models().
constexpr int kModels[] = {4, 5, 7, 9, 23, 103, 122, 222, 300, 400};

void CompileWithChecks(benchmark::State &state) {
    // The project is built once, outside timing, and every iteration compiles the same folder
    // again.
    BenchProject p(int(state.range(0)));
    for (auto _ : state) {
        project::CompileOutcome r = project::compileProject(p.dir, p.type);
        if (!r.ok) {
            // The first failure ends the benchmark, reporting the error's literal when there is
            // one, else "not compiled".
            state.SkipWithError((r.error ? r.error->literal : std::string("not compiled")).c_str());
            return;
        }
    }
}

void ReadBack(benchmark::State &state) {
    BenchProject p(int(state.range(0)));
    // Compiled once before timing, so the loop measures reading the image alone.
    if (!project::compileProject(p.dir, p.type).ok) {
        state.SkipWithError("the project was not compiled");
        return;
    }
    std::size_t fields = 0;
    for (auto _ : state) {
        image::ImageReading r = image::readImage(p.dir / shell::kBinFolder, p.type);
        // fields keeps the count from the last reading; any problem ends the run, reporting the
        // first one.
        fields = r.fields.size();
        if (!r.problems.empty()) {
            state.SkipWithError(r.problems.front().c_str());
            return;
        }
    }
    state.counters["fields"] = double(fields);
}

void models(benchmark::internal::Benchmark *b) {
    for (int t : kModels)
        b->Arg(t);
}

BENCHMARK(ReadBack)->Apply(models)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileWithChecks)->Apply(models)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
