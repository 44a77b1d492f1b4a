// ParGen.xml as the editor, its check, and the device image compiler read it:
// a damaged or hand-made file must give a parse error or settings, never a
// crash, and whatever the editor reads it must be able to write.
#include "core/settings/pargen.hpp"
#include "core/common/json.hpp"
#include "core/common/xml.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/image/network.hpp"
#include "core/image/record.hpp"
#include "core/settings/pargen_texts.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velmoran;

namespace {

// One model of each group of elements.
constexpr int kTypes[] = {23, 4, 5, 6, 7, 9, 27, 122, 201, 300, 400};

void dump(const json::Value &v) {
    try {
        v.dump();
    } catch (const json::NumberError &) {
        // A number element that holds no number is reported to the user, not written.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view xml(reinterpret_cast<const char *>(data), size);
    try {
        for (int type : kTypes) {
            settings::ParGen s = settings::parseParGen(xml, type, "ParGen.xml");
            settings::formatParGen(s);
            // The compile runs only on settings the check passed: those never fail to fit.
            if (settings::validateParGen(s))
                continue;
            image::TNetwork n = image::readNetwork(s);
            dump(image::networkJson(n));
            dump(image::vpnJson(n));
            image::ParameterRecord r;
            image::fillRecord(r, s, type);
            auto broker = image::readBrokerSettings(s, type, "/nonexistent/Certificates");
            dump(image::brokerJson(broker, {}, {}));
        }
    } catch (const xml::ParseError &) {
    }
    return 0;
}
