// How fast the M-Bus decoder turns real telegrams into slaves and variables
// with their values and texts, as the scan window needs them: every valid
// wired frame of the shared corpus (records per second), and the keyed
// wireless telegrams with security mode 5 and mode 7 (decryption included).
// The corpus is found at ../shared/corpus from the repository root or where
// VELMORAN_CORPUS points; without it the benchmarks skip with a message.

#include "core/mbus/decoder.hpp"
#include "core/mbus/hex.hpp"
#include "core/mbus/wireless.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velmoran::mbus;
namespace fs = std::filesystem;

namespace {

// Returns the corpus folder, or an empty path when there is none; a non-empty VELMORAN_CORPUS is
// used alone, with no fallback to the repository path when it names no folder.
fs::path corpusDir() {
    if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
        return fs::is_directory(env) ? fs::path(env) : fs::path();
    const fs::path dir = fs::path(VELMORAN_REPO) / ".." / "shared" / "corpus";
    return fs::is_directory(dir) ? dir : fs::path();
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readText(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Finds name after a newline and before a colon, and returns the next whitespace-separated word:
// with name "mode", "\nmode: 5 x" gives "5"; a missing name gives an empty string.
std::string field(const std::string &text, const std::string &name) {
    const std::size_t at = text.find("\n" + name + ":");
    if (at == std::string::npos)
        return {};
    // The + 2 skips the newline and the colon; >> then skips any spaces before the value.
    std::istringstream words(text.substr(at + name.size() + 2));
    std::string value;
    words >> value;
    return value;
}

std::vector<std::vector<uint8_t>> wiredFrames() {
    std::vector<std::vector<uint8_t>> frames;
    const fs::path dir = corpusDir();
    if (dir.empty())
        return frames;
    // Only .hex files whose text parses and passes checkLongFrame are kept; the rest are dropped
    // without a message.
    for (const auto &e : fs::directory_iterator(dir / "mbus" / "wired"))
        if (e.path().extension() == ".hex")
            if (auto bytes = parseHex(readText(e.path())); bytes && checkLongFrame(*bytes).ok)
                frames.push_back(std::move(*bytes));
    return frames;
}

struct Keyed {
    std::vector<uint8_t> telegram;
    crypto::Key key;
};

// Keyed corpus telegrams of one security mode that decrypt.
std::vector<Keyed> keyedTelegrams(int mode) {
    std::vector<Keyed> out;
    const fs::path dir = corpusDir();
    if (dir.empty())
        return out;
    // Every file in the folder is tried, whatever its extension; one lacking either field, or with
    // a key not exactly 16 bytes long, is skipped.
    for (const auto &e : fs::directory_iterator(dir / "mbus" / "wireless")) {
        const std::string text = readText(e.path());
        const auto telegram = parseHex(field(text, "telegram_L_first_no_crc_no_trailer"));
        const auto key = parseHex(field(text, "key"));
        if (!telegram || !key || key->size() != 16)
            continue;
        Keyed k{*telegram, {}};
        // The size check above ensures exactly 16 bytes are copied.
        std::copy(key->begin(), key->end(), k.key.begin());
        TSlave_wMBus probe;
        // A trial decode with default options gives the telegram's security mode and whether it
        // stayed encrypted; only decrypted telegrams of the requested mode are kept.
        decodeWirelessTelegram(k.telegram, kNoModule, &k.key, probe, DecodeOptions());
        if (probe.SecurityMode == mode && !probe.Cripted)
            out.push_back(std::move(k));
    }
    return out;
}

void BM_WiredCorpus(benchmark::State &state) {
    const auto frames = wiredFrames();
    if (frames.empty()) {
        state.SkipWithError("shared corpus not found (../shared/corpus or VELMORAN_CORPUS)");
        return;
    }
    int64_t records = 0;
    for (auto _ : state) {
        // The options and the reserved slaves vector are made inside the loop, so their cost is
        // timed along with the decoding.
        const DecodeOptions options = DecodeOptions::host();
        std::vector<TSlave_MBus> slaves;
        slaves.reserve(frames.size());
        for (const auto &f : frames)
            Add_Wired_Slave(slaves, -1, f, options);
        for (const auto &s : slaves)
            records += static_cast<int64_t>(s.List_Var.size());
        benchmark::DoNotOptimize(slaves.data());
    }
    // records accumulates over all iterations, so this reports records per second for the whole
    // run.
    state.SetItemsProcessed(records);
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_WiredCorpus);

void wireless(benchmark::State &state, int mode) {
    const auto telegrams = keyedTelegrams(mode);
    if (telegrams.empty()) {
        state.SkipWithError("shared corpus not found (../shared/corpus or VELMORAN_CORPUS)");
        return;
    }
    int64_t records = 0;
    for (auto _ : state) {
        const DecodeOptions options = DecodeOptions::host(true);
        for (const auto &t : telegrams) {
            TSlave_wMBus slave;
            decodeWirelessTelegram(t.telegram, kNoModule, &t.key, slave, options);
            records += static_cast<int64_t>(slave.List_Var.size());
            benchmark::DoNotOptimize(slave.List_Var.data());
        }
    }
    // Items are telegrams per second; the records counter, marked kIsRate, is divided by run time
    // to give records per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(telegrams.size()));
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["telegrams"] = static_cast<double>(telegrams.size());
}

void BM_WirelessMode5(benchmark::State &state) {
    // Only telegrams that keyedTelegrams found in security mode 5 and decrypted.
    wireless(state, 5);
}
BENCHMARK(BM_WirelessMode5);

void BM_WirelessMode7(benchmark::State &state) {
    wireless(state, 7);
}
BENCHMARK(BM_WirelessMode7);

} // namespace

BENCHMARK_MAIN();
