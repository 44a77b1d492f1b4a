// The GSDML reader on the largest shared-corpus file, against a plain parse
// of the same bytes, and the catalog load of the whole corpus on one and two
// worker threads. Targets: the full model (with its text index) costs at most
// twice the plain parse (BM_DecodeModel against BM_PlainParse, and the two
// alternated in BM_DecodeOverParse); two workers load the catalog at least 1.6
// times as fast as one. BM_HostileDevice: what `profinet-device --json` does
// for each hostile description (65,536 slots; thousands of timing values),
// well under a second each (also subslots and value lists multiplied over
// hundreds of slots; BM_HostileHugeValueList reports the peak memory, under
// 200 MB). BM_HostileNetworkCheck: `check` of a project
// holding the first of them, well under a second.

#include "core/profinet/gsdml.hpp"
#include "core/common/files.hpp"
#include "core/profinet/catalog.hpp"
#include "core/profinet/device_json.hpp"
#include "core/profinet/network.hpp"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char *kNoCorpus =
    "shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)";

/// The corpus's GSDML files, sorted; empty when the corpus is absent.
const std::vector<fs::path> &corpusFiles() {
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> out;
        fs::path dir;
        if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
            dir = env;
        else
            dir = fs::path(VELMORAN_SOURCE_DIR) / ".." / "shared" / "corpus";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir / "gsdml", ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".xml")
                out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

struct Largest {
    std::string name, bytes;
};

const Largest &largest() {
    static const Largest l = [] {
        Largest out;
        const auto &files = corpusFiles();
        auto it = std::max_element(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
            return fs::file_size(a) < fs::file_size(b);
        });
        if (it != files.end())
            out = {it->filename().string(), files::readFile(*it)};
        return out;
    }();
    return l;
}

/// The largest file, or null (and the benchmark skipped) without the corpus.
const Largest *largestOrSkip(benchmark::State &state) {
    if (largest().bytes.empty()) {
        state.SkipWithError(kNoCorpus);
        return nullptr;
    }
    return &largest();
}

void BM_DecodeModel(benchmark::State &state) {
    const Largest *file = largestOrSkip(state);
    if (!file)
        return;
    for (auto _ : state) {
        profinet::TGSDML g;
        if (!g.Decode_GSDML_Bytes(file->bytes, file->name)) {
            state.SkipWithError(g.Error().c_str());
            return;
        }
        benchmark::DoNotOptimize(g.GetString_ExternalTextList("none"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->bytes.size()));
    state.SetLabel(file->name);
}
BENCHMARK(BM_DecodeModel)->Unit(benchmark::kMillisecond);

void BM_PlainParse(benchmark::State &state) {
    const Largest *file = largestOrSkip(state);
    if (!file)
        return;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(file->bytes.data(), file->bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->bytes.size()));
    state.SetLabel(file->name);
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

/// Both of the above, alternated within each iteration so both see the same
/// machine: on a shared or throttled machine the ratio of two separate runs
/// wanders by more than the margin being checked. Reports the median ratio.
void BM_DecodeOverParse(benchmark::State &state) {
    const Largest *file = largestOrSkip(state);
    if (!file)
        return;
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(file->bytes.data(), file->bytes.size()));
        }
        auto t1 = Clock::now();
        {
            profinet::TGSDML g;
            benchmark::DoNotOptimize(g.Decode_GSDML_Bytes(file->bytes, file->name));
        }
        auto t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() /
                         std::chrono::duration<double>(t1 - t0).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                     ratios.end());
    state.counters["decode_over_parse"] = ratios[ratios.size() / 2];
    state.SetLabel(file->name);
}
BENCHMARK(BM_DecodeOverParse)->Unit(benchmark::kMillisecond);

void BM_CatalogLoad(benchmark::State &state) {
    const auto &files = corpusFiles();
    if (files.empty()) {
        state.SkipWithError(kNoCorpus);
        return;
    }
    for (auto _ : state) {
        profinet::DeviceCatalog catalog;
        catalog.fill(profinet::decodeCatalogFiles(files, static_cast<unsigned>(state.range(0))));
        benchmark::DoNotOptimize(catalog.Show_Catalog());
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_CatalogLoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Decode, build the device of access point "DAP 1" and write it as JSON.
void BM_HostileDevice(benchmark::State &state, const char *name) {
    fs::path folder = fs::path(VELMORAN_SOURCE_DIR) / "tests" / "fixtures" / "gsdml_hostile";
    for (auto _ : state) {
        auto g = std::make_shared<profinet::TGSDML>();
        if (!g->Decode_GSDML(folder, name)) {
            state.SkipWithError(g->Error().c_str());
            return;
        }
        int index = g->Process().DeviceAccessPointList->Get_Index_DevAccPointItem("DAP 1");
        auto device = profinet::newDevice(g, g->AccessPoints()[static_cast<std::size_t>(index)]);
        std::string text = profinet::deviceJson("DAP 1", *device);
        state.counters["bytes"] = static_cast<double>(text.size());
    }
}
BENCHMARK_CAPTURE(BM_HostileDevice, wide_slots, "GSDML-V2.4-Trevik-WideSlots-20240101.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDevice, many_clocks, "GSDML-V2.4-Trevik-ManyClocks-20240101.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDevice, many_subslots, "GSDML-V2.4-Trevik-ManySubslots-20240101.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDevice, many_assigns, "GSDML-V2.4-Trevik-ManyAssigns-20240101.xml")
    ->Unit(benchmark::kMillisecond);

/// The process's peak resident memory so far, in MB: an upper bound for every case run before.
double peakRssMb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

/// A value list of 200,000 entries named by the 50 parameters of a module
/// used in 200 slots, built in memory: read, built and written as
/// `profinet-device --json` does, under a second and 200 MB (peak_rss_mb).
void BM_HostileHugeValueList(benchmark::State &state) {
    std::string bytes = files::readFile(fs::path(VELMORAN_SOURCE_DIR) / "tests" / "fixtures" /
                                        "gsdml_hostile" / "GSDML-V2.4-Trevik-ManyAssigns-20240101.xml");
    std::string assigns;
    for (int i = 0; i < 200000; ++i)
        assigns += "<Assign Content=\"" + std::to_string(i % 200) + "\" TextId=\"T_V\"/>";
    auto from = bytes.find("<Assignments>") + 13, to = bytes.find("</Assignments>");
    bytes.replace(from, to - from, assigns);
    for (auto _ : state) {
        auto g = std::make_shared<profinet::TGSDML>();
        if (!g->Decode_GSDML_Bytes(bytes, "GSDML-V2.4-Trevik-HugeList-20240101.xml")) {
            state.SkipWithError(g->Error().c_str());
            return;
        }
        auto device = profinet::newDevice(g, g->AccessPoints().front());
        std::string text = profinet::deviceJson("DAP 1", *device);
        state.counters["bytes"] = static_cast<double>(text.size());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_HostileHugeValueList)->Unit(benchmark::kMillisecond);

/// What `velmoran-cli check` does with a project whose network holds the
/// description of 65,536 slots: load the network file and validate it.
void BM_HostileNetworkCheck(benchmark::State &state) {
    const fs::path project =
        fs::temp_directory_path() / ("bench_gsdml_network_" + std::to_string(::getpid()));
    const fs::path gsdmlFolder = project / profinet::kProjectGsdmlFolder;
    const fs::path file = project / "PROFINET_Master_Network.xml";
    std::string reason;
    auto g = profinet::copyIntoProject(fs::path(VELMORAN_SOURCE_DIR) / "tests" / "fixtures" /
                                           "gsdml_hostile" / "GSDML-V2.4-Trevik-WideSlots-20240101.xml",
                                       gsdmlFolder, reason);
    if (!g) {
        state.SkipWithError(reason.c_str());
        return;
    }
    {
        profinet::PROFINET_Network net;
        net.devices.push_back(profinet::newDevice(g, g->AccessPoints().front()));
        profinet::saveNetwork(net, file, "1.000");
    }
    for (auto _ : state) {
        profinet::PROFINET_Network net = profinet::loadNetwork(file, gsdmlFolder);
        benchmark::DoNotOptimize(net.validate());
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    std::error_code ec;
    fs::remove_all(project, ec);
}
BENCHMARK(BM_HostileNetworkCheck)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Measure the code, not the kernel: freed memory stays in the process, so
    // no iteration pays for faulting fresh pages in (otherwise whichever
    // benchmark runs first in a process pays it, and ratios depend on order).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
