// The three MQTT project files as their editors and the device image compiler
// read them: a damaged or hand-made file must be refused with a reason or
// read, never crash, and what the editors read they must be able to check and
// write.
#include "core/common/files.hpp"
#include "core/common/json.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"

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

const fs::path &scratch() {
    static const fs::path file = fuzz::scratchFolder("mqtt") / "file.xml";
    return file;
}

template <class F> void guarded(F read) {
    try {
        read();
    } catch (const files::FileError &) {
    } catch (const image::UnreadableFile &) {
    } catch (const json::NumberError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fs::path &file = scratch();
    // A plain write: the atomic save's sync would slow every input down.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    const fs::path certificates = file.parent_path() / "Certificates";

    guarded([&] {
        mqtt::BrokerUsers users;
        users.Load_Configuration(file);
        users.Check_data();
        users.toXml(23);
    });
    guarded([&] {
        // The tables are large: one pair serves every input (loading blanks them first).
        static mqtt::TopicTables topics(23);
        mqtt::Load_Configuration(file, topics);
        mqtt::Controllo_dati(topics, 23);
        mqtt::topicsXml(topics.ACG_Pub, topics.ACG_Sub, topics.allowCrLf, 23);
    });
    guarded([&] {
        mqtt::BridgeList bridges;
        bridges.Load_Configuration(file);
        bridges.Check_Data();
        bridges.toXml(23);
    });
    guarded([&] { image::brokerJson({}, image::readBroker(file), {}).dump(); });
    guarded([&] { image::brokerJson({}, {}, image::readBridges(file, certificates)).dump(); });
    guarded([&] { image::clientJson(image::readClient(file, 23)).dump(); });
    return 0;
}
