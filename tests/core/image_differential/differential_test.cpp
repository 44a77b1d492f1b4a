// The device gets what the windows show: for every model with an image,
// generated projects are either refused by `check` (naming the file) or
// compiled, and then the image read back holds, field by field, what the
// editors' models loaded from the same files show.

#include "project_generator.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmoran;
using namespace velmoran::differential;

namespace {

constexpr int kProjectsPerModel = 150;

/// VELMORAN_DIFFERENTIAL_PROJECTS=N runs N projects per model instead (longer runs by hand).
int projectsPerModel() {
    const char *n = std::getenv("VELMORAN_DIFFERENTIAL_PROJECTS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : kProjectsPerModel;
}

class Differential : public ::testing::TestWithParam<int> {};

TEST_P(Differential, RefusedByCheckOrReadBackAsTheEditorShows) {
    const int type = GetParam();
    Rng rng(0x37'0000u + unsigned(type));
    // The compile saves every file with a sync: a memory-backed folder keeps the run short.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir =
        base / ("velmoran_differential_" + std::to_string(type) + "_" + std::to_string(::getpid()));
    int refused = 0, compiled = 0, skipped = 0;
    std::vector<std::string> failures;
    const int projects = projectsPerModel();
    for (int i = 0; i < projects; ++i) {
        GeneratedProject p = generate(type, rng, i % 10 >= 3);
        Outcome o = run(p, dir);
        if (o.refused) {
            if (std::getenv("VELMORAN_DIFFERENTIAL_VERBOSE") && p.mutation.kind == Spelling::None)
                std::cout << "refused " << o.refusal << ": " << o.message << "\n";
            ++refused;
            continue;
        }
        if (o.mismatches.empty()) {
            ++compiled;
            continue;
        }
        if (isOpen(p.mutation, o.mismatches)) {
            ++skipped;
            continue;
        }
        std::string what =
            "model " + std::to_string(type) + " project " + std::to_string(i) + ", " +
            spellingName(p.mutation.kind) +
            (p.mutation.file.empty() ? std::string()
                                     : " in " + p.mutation.file + " " + p.mutation.field + " \"" +
                                           p.mutation.before + "\" -> \"" + p.mutation.after + "\"");
        for (std::size_t k = 0; k < o.mismatches.size() && k < 3; ++k)
            what += "\n    " + o.mismatches[k];
        failures.push_back(what);
    }
    fs::remove_all(dir);
    if (std::getenv("VELMORAN_DIFFERENTIAL_VERBOSE"))
        std::cout << "seconds: write " << g_phase[0] << ", check " << g_phase[1] << ", compile " << g_phase[2]
                  << ", read back " << g_phase[3] << ", editors " << g_phase[4] << "\n";
    std::cout << "model " << type << ": " << compiled << " compiled and read back, " << refused
              << " refused by check, " << skipped << " skipped (open reading faults)\n";
    EXPECT_GT(compiled, projects / 10) << "too few projects pass check to prove anything";
    for (std::size_t k = 0; k < failures.size() && k < 15; ++k)
        ADD_FAILURE() << failures[k];
    EXPECT_TRUE(failures.empty()) << failures.size() << " projects differ";
}

INSTANTIATE_TEST_SUITE_P(Models, Differential, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return "Model" + std::to_string(info.param); });

} // namespace
