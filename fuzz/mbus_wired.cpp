// Wired M-Bus decoder: long-frame checks and the record walk over any bytes.
// Input is hex text (as the corpus and fixtures hold frames) or raw bytes; raw
// bytes are also wrapped into a frame with a valid checksum and walked as a
// payload directly, so that mutations reach the records.
#include "core/mbus/decoder.hpp"
#include "core/mbus/hex.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace velmoran::mbus;
    const auto parsed = parseHex(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::vector<uint8_t> bytes = parsed ? *parsed : std::vector<uint8_t>(data, data + size);
    DecodeOptions options;
    decodeWiredFrame(bytes, options);

    for (bool wireless : {false, true}) {
        std::vector<TVariable_MBus> vars;
        options.wireless = wireless;
        Decode_Records(vars, bytes, options);
    }

    if (bytes.size() <= 240) {
        std::vector<uint8_t> body = {0x08, 0x05, 0x72, 0x78, 0x56, 0x34, 0x12, 0x2D,
                                     0x2C, 0x01, 0x07, 0x55, 0x00, 0x00, 0x00};
        body.insert(body.end(), bytes.begin(), bytes.end());
        std::vector<uint8_t> frame = {0x68, uint8_t(body.size()), uint8_t(body.size()), 0x68};
        uint8_t sum = 0;
        for (uint8_t b : body)
            sum = uint8_t(sum + b);
        frame.insert(frame.end(), body.begin(), body.end());
        frame.push_back(sum);
        frame.push_back(0x16);
        std::vector<TSlave_MBus> slaves;
        const AddResult first = Add_Wired_Slave(slaves, -1, frame, options);
        Add_Wired_Slave(slaves, first.index, frame, options);
    }
    return 0;
}
