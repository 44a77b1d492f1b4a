// CSV export and import of a full Modbus read table: every row used, every
// column filled. Each direction should stay well under 50 ms. The table holds
// 512 requests; the reader and writer alone are also measured over 1500 rows
// of the same columns.

#include "core/modbus/access.hpp"
#include "core/project/tables.hpp"
#include "core/shell/language.hpp"

#include <benchmark/benchmark.h>

using namespace velmoran;

namespace {

// All four benchmarks look up the same registered table, so export, import and the bare writer and
// reader share one column layout.
const project::ExchangeTable &readTable() {
    return *project::exchangeTable("modbus-read");
}

// Caption lookup passed to export, import and captionsOf: each CSV header is the built-in text at
// index i.
std::string english(int i) {
    return shell::LanguageTable::builtin(i);
}

/// rows requests that pass the check, in g.
void fill(grid::Grid &g, int rows) {
    // Row r gets slave id 1 + r % 247, so ids run 2 to 247 and then wrap (r = 246 gives 247, r =
    // 247 gives 1), and position (r * 2) % 1498, so r = 5 gives 10 and r = 749 wraps to 0.
    auto c = modbus::readColumns(modbus::Master::Serial);
    for (int r = 1; r <= rows; ++r) {
        std::string n = std::to_string(r);
        // The mnemonic holds a comma and double quotes, so every row makes the writer quote the
        // field and the reader unescape it.
        for (auto [column, text] : {std::pair{c.enable, std::string("Y")},
                                    {c.slaveId, std::to_string(1 + r % 247)},
                                    {c.type, std::string("Holding Register")},
                                    {c.address, n},
                                    {c.nPoint, std::string("1")},
                                    {c.pollTime, std::string("1000")},
                                    {c.maxError, std::string("3")},
                                    {c.position, std::to_string((r * 2) % 1498)},
                                    {c.swap, std::string("N")},
                                    {c.swapWord, std::string("N")},
                                    {c.mnemonic, "Boiler " + n + ", \"flow\" temperature"}})
            g.setCell(r, column, text);
    }
}

// Fills rows 1 through g.rows() of the default model's grid, so every row the table holds is used.
std::unique_ptr<project::DocumentModel> fullModel() {
    auto model = project::documentType(shell::Document::ModbusMasterAccess)->defaults(1);
    grid::Grid &g = readTable().grid(*model);
    fill(g, g.rows());
    return model;
}

void ExportFullTable(benchmark::State &state) {
    // Built before the loop so only the export is timed.
    auto model = fullModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(project::exportTable(readTable(), *model, english));
}
BENCHMARK(ExportFullTable)->Unit(benchmark::kMillisecond);

void ImportFullTableWithChecks(benchmark::State &state) {
    auto model = fullModel();
    // Exported once; every iteration imports the same text into the same model.
    std::string csv = project::exportTable(readTable(), *model, english);
    for (auto _ : state) {
        // A refusal ends the run with its text, so a rejected import is reported rather than
        // timed.
        if (auto refused = project::importTable(readTable(), *model, 1, csv, english)) {
            state.SkipWithError(refused->text().c_str());
            break;
        }
    }
}
BENCHMARK(ImportFullTableWithChecks)->Unit(benchmark::kMillisecond);

/// The writer and reader over 1500 rows of the table's columns.
grid::Grid rows1500() {
    grid::Grid g = modbus::readGrid(modbus::Master::Serial);
    // The grid needs 1500 rows before fill writes rows 1 to 1500.
    g.setRows(1500);
    fill(g, 1500);
    return g;
}

void Write1500Rows(benchmark::State &state) {
    grid::Grid g = rows1500();
    auto captions = exchange::captionsOf(readTable().layout, english);
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange::write(g, readTable().layout, captions));
}
BENCHMARK(Write1500Rows)->Unit(benchmark::kMillisecond);

void Read1500Rows(benchmark::State &state) {
    grid::Grid g = rows1500();
    auto captions = exchange::captionsOf(readTable().layout, english);
    std::string csv = exchange::write(g, readTable().layout, captions);
    for (auto _ : state) {
        // A fresh 1500-row grid each iteration, so every read lands in the same empty target;
        // building it is part of the timed loop.
        grid::Grid into = modbus::readGrid(modbus::Master::Serial);
        into.setRows(1500);
        auto r = exchange::read(csv, readTable().layout, captions, captions, into);
        // The run fails unless all 1500 written rows are read back.
        if (r.refusal || r.rows != 1500) {
            state.SkipWithError("not read");
            break;
        }
    }
}
BENCHMARK(Read1500Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
