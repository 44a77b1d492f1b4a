// The device image reader over arbitrary bytes, and the differential check
// over projects generated from the input.
//
// Input byte 0, bit 7 clear: the rest is cut into the image files of the
// model byte 0 names (each led by a 16-bit little-endian length) and read
// back; the reader must report, never crash, and an image compared with
// itself changes nothing. Bit 7 set: the input seeds the project generator of
// the differential test; a project that check passes must read back as its
// editors show it (open reading faults aside), else the target aborts.
#include "../tests/core/image_differential/project_generator.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scratch.h"

using namespace velmoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int type = differential::kModels[data[0] % std::size(differential::kModels)];
    if (data[0] & 0x80) {
        std::uint64_t seed = 1469598103934665603ull;
        for (size_t i = 1; i < size; ++i)
            seed = (seed ^ data[i]) * 1099511628211ull;
        differential::Rng rng(seed);
        differential::GeneratedProject p = differential::generate(type, rng, seed % 10 >= 3);
        differential::Outcome o = differential::run(p, fuzz::scratchFolder("image") / "project");
        if (!o.refused && !o.mismatches.empty() && !differential::isOpen(p.mutation, o.mismatches)) {
            std::fprintf(stderr, "model %d, %s in %s %s \"%s\" -> \"%s\": %s\n", type,
                         differential::spellingName(p.mutation.kind), p.mutation.file.c_str(),
                         p.mutation.field.c_str(), p.mutation.before.c_str(), p.mutation.after.c_str(),
                         o.mismatches.front().c_str());
            std::abort();
        }
        return 0;
    }
    image::ImageFiles files;
    size_t at = 1;
    for (const std::string &name : image::imageFileNames(type)) {
        if (at + 2 > size)
            break;
        size_t n = std::min<size_t>(data[at] | size_t(data[at + 1]) << 8, size - at - 2);
        files[name] = std::string(reinterpret_cast<const char *>(data + at + 2), n);
        at += 2 + n;
    }
    image::ImageReading r = image::readImageFiles(files, type);
    if (!image::imageChanges(r, r).empty())
        std::abort();
    return 0;
}
