// Wireless M-Bus decoder: layers, decryption and the record walk over any
// bytes. A corpus telegram file (its canonical telegram and key) or hex text is
// taken as such; raw input uses its first byte to pick the radio module and
// whether the test key is known.
#include "core/mbus/hex.hpp"
#include "core/mbus/wireless.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string wordAfter(std::string_view text, std::string_view name) {
    const std::size_t at = text.find(name);
    if (at == std::string_view::npos)
        return {};
    std::size_t p = at + name.size();
    while (p < text.size() && text[p] == ' ')
        ++p;
    std::size_t e = p;
    while (e < text.size() && text[e] != ' ' && text[e] != '\n' && text[e] != '\r')
        ++e;
    return std::string(text.substr(p, e - p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace velmoran::mbus;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    crypto::Key key{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                    0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    std::vector<uint8_t> telegram;
    bool useKey = true;
    int module = kNoModule;
    if (auto t = parseHex(wordAfter(text, "telegram_L_first_no_crc_no_trailer:")); t && !t->empty()) {
        telegram = *t;
        const auto k = parseHex(wordAfter(text, "key:"));
        useKey = k && k->size() == key.size();
        if (useKey)
            std::copy(k->begin(), k->end(), key.begin());
    } else if (auto h = parseHex(text); h && !h->empty()) {
        telegram = *h;
    } else if (size > 0) {
        module = data[0] % 3 - 1;
        useKey = data[0] & 4;
        telegram.assign(data + 1, data + size);
    }

    TSlave_wMBus slave;
    decodeWirelessTelegram(telegram, module, useKey ? &key : nullptr, slave, DecodeOptions());

    std::vector<TSlave_wMBus> slaves;
    const int index = Decode_Wireless_Frame(slaves, telegram, module, DecodeOptions());
    if (index >= 0) {
        slaves[std::size_t(index)].Key = key;
        slaves[std::size_t(index)].Enable_Key = true;
        Decode_Wireless_Frame(slaves, telegram, module, DecodeOptions());
    }
    return 0;
}
