#include "core/mbus/wireless.hpp"

#include "core/mbus/decoder.hpp"

#include <algorithm>
#include <cstring>

namespace velmoran::mbus {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

uint16_t le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::size_t macLength(uint8_t authenticationType) {
    switch (authenticationType) {
    case 3:
        return 2;
    case 4:
        return 4;
    case 5:
        return 8;
    case 6:
    case 8:
        return 12;
    case 7:
        return 16;
    default:
        return 0;
    }
}

// Address of the application layer: manufacturer, identification, version,
// device type at the given offsets of a long transport header or the link layer.
void setAla(TSlave_wMBus &s, const uint8_t *id, const uint8_t *manufacturer, uint8_t version, uint8_t type) {
    s.ALA_Address = le32(id);
    s.ALA_Manufacturer = le16(manufacturer);
    s.ALA_Manu_str = Trova_Man(s.ALA_Manufacturer);
    s.ALA_Version = version;
    s.ALA_DeviceType = type;
}

// The layers between the link layer and the records, as far as they could be read.
struct Layers {
    DecryptionStatus status = DecryptionStatus::NotEncrypted;
    int mode = 0;
    MacCheck mac = MacCheck::None;
    std::size_t records = npos; // first record byte; npos when the payload cannot be read
    bool keepPrevious = false;  // mode 7 without check bytes: the slave keeps its records
};

class TelegramReader {
public:
    TelegramReader(std::vector<uint8_t> &buf, const crypto::Key *key, TSlave_wMBus &slave)
        : b(buf)
        , n(buf.size())
        , key(key)
        , slave(slave) {}

    Layers read() {
        std::size_t pos = 10;
        const uint8_t ci = b[pos];
        if (ci >= 0x8C && ci <= 0x8F && !extendedLinkLayer(pos))
            return out;
        if (pos < n && b[pos] == 0x90 && !authenticationLayer(pos))
            return out;
        if (pos >= n)
            return fail(DecryptionStatus::TooShort);
        transportLayer(pos);
        return out;
    }

private:
    Layers fail(DecryptionStatus s) {
        out.status = s;
        out.records = npos;
        return out;
    }

    // CI 0x8C-0x8F: communication control, access number, [destination address], [session number and
    // payload CRC]. With an encrypting session number the rest is AES-CTR under the slave's key.
    bool extendedLinkLayer(std::size_t &pos) {
        static const std::size_t lengths[] = {2, 6, 10, 14};
        const uint8_t ci = b[pos];
        const std::size_t length = lengths[ci - 0x8C];
        const bool session = ci == 0x8D || ci == 0x8F;
        const std::size_t next = pos + 1 + length + (session ? 2 : 0);
        if (next >= n) {
            fail(DecryptionStatus::TooShort);
            return false;
        }
        if (session) {
            const std::size_t sn = pos + 1 + length - 4;
            const std::size_t crcAt = pos + 1 + length;
            const int encryption = b[sn + 3] >> 5;
            auto crcMatches = [&] {
                return crypto::crc13757(std::span(b).subspan(crcAt + 2)) == le16(&b[crcAt]);
            };
            if (encryption == 1 && crcMatches()) { // a receiver decrypted it already
                out.mode = 1;
                out.status = DecryptionStatus::AlreadyDecrypted;
            } else if (encryption == 1) {
                out.mode = 1;
                if (!key) {
                    fail(DecryptionStatus::NoKey);
                    return false;
                }
                crypto::Block iv{};
                std::memcpy(iv.data(), &b[2], 8);
                iv[8] = b[pos + 1] & ~0x10; // the hop bit is not part of the counter
                std::memcpy(&iv[9], &b[sn], 4);
                crypto::aes128Ctr(*key, iv, std::span(b).subspan(crcAt));
                if (!crcMatches()) {
                    fail(DecryptionStatus::PayloadCrcMismatch);
                    return false;
                }
                out.status = DecryptionStatus::Decrypted;
            } else if (encryption > 1) {
                out.mode = encryption;
                fail(DecryptionStatus::ModeNotSupported);
                return false;
            }
        }
        pos = next;
        return true;
    }

    // CI 0x90: length, fragmentation control and the fields it announces.
    bool authenticationLayer(std::size_t &pos) {
        if (pos + 3 >= n) {
            fail(DecryptionStatus::TooShort);
            return false;
        }
        const std::size_t end = pos + 2 + b[pos + 1];
        const uint16_t fcl = le16(&b[pos + 2]);
        std::size_t p = pos + 4;
        auto field = [&](int bit, std::size_t length) {
            if (!(fcl & (1u << bit)))
                return npos;
            const std::size_t at = p;
            p += length;
            return at;
        };
        const std::size_t mcl = field(13, 1);
        field(9, 2); // key information
        mcr = field(11, 4);
        const std::size_t authentication = mcl != npos && mcl < n ? macLength(b[mcl] & 0x0F) : 0;
        mac = field(10, authentication);
        ml = field(12, 2);
        if (p > end || end >= n) {
            fail(DecryptionStatus::TooShort);
            return false;
        }
        if (mac != npos && authentication == 0)
            mac = npos;
        mclAt = mcl;
        macLen = authentication;
        pos = end;
        return true;
    }

    void transportLayer(std::size_t pos) {
        const uint8_t ci = b[pos];
        if (ci == 0x78) {
            out.records = pos + 1;
            return;
        }
        if (ci != 0x7A && ci != 0x72) {
            out.records = npos; // a layout the record walk cannot follow
            return;
        }
        const bool longHeader = ci == 0x72;
        const std::size_t header = longHeader ? 13 : 5;
        if (pos + header > n) {
            fail(DecryptionStatus::TooShort);
            return;
        }
        const std::size_t acc = pos + (longHeader ? 9 : 1);
        if (longHeader)
            setAla(slave, &b[pos + 1], &b[pos + 5], b[pos + 7], b[pos + 8]);
        slave.Status = b[acc + 1];
        const uint16_t cw = le16(&b[acc + 2]);
        out.mode = (cw >> 8) & 0x1F;
        std::size_t start = pos + header;
        if (out.mode == 0) {
            out.records = start;
            return;
        }
        if (out.mode != 5 && out.mode != 7) {
            fail(DecryptionStatus::ModeNotSupported);
            return;
        }
        if (out.mode == 7)
            start += 1 + ((cw & 0x2000) ? 4 : 0); // configuration extension [+ four bytes]
        // A radio module or gateway that decrypted the payload leaves the header as the meter sent
        // it, and may have cut the padding: the check bytes alone say that it is plaintext.
        if (start + 2 <= n && b[start] == 0x2F && b[start + 1] == 0x2F) {
            out.status = DecryptionStatus::AlreadyDecrypted;
            out.records = start;
            return;
        }
        const std::size_t blocks = 16 * ((cw >> 4) & 0x0F);
        if (start + std::max<std::size_t>(blocks, 2) > n) {
            fail(DecryptionStatus::TooShort);
            return;
        }
        const std::span<uint8_t> encrypted = std::span(b).subspan(start, blocks);
        if (!key) {
            fail(DecryptionStatus::NoKey);
            return;
        }
        // The meter's own address: from the long header when there is one (a radio
        // adapter's link-layer address is not the meter's), else from the link layer.
        const uint8_t *id = longHeader ? &b[pos + 1] : &b[4];
        if (out.mode == 5) {
            crypto::Block iv;
            if (longHeader) {
                std::memcpy(&iv[0], &b[pos + 5], 2);
                std::memcpy(&iv[2], &b[pos + 1], 4);
                iv[6] = b[pos + 7];
                iv[7] = b[pos + 8];
            } else {
                std::memcpy(&iv[0], &b[2], 8);
            }
            std::fill(iv.begin() + 8, iv.end(), b[acc]);
            crypto::aes128CbcDecrypt(*key, iv, encrypted);
        } else {
            if (mcr == npos) {
                fail(DecryptionStatus::ModeNotSupported); // no message counter to derive the key from
                return;
            }
            const crypto::Key kenc = derive(0x00, id);
            if (mac != npos)
                out.mac = macMatches(derive(0x01, id), pos) ? MacCheck::Ok : MacCheck::Mismatch;
            crypto::aes128CbcDecrypt(kenc, crypto::Block{}, encrypted);
        }
        if (b[start] != 0x2F || b[start + 1] != 0x2F) {
            fail(DecryptionStatus::No2F2F);
            out.keepPrevious = out.mode == 7;
            return;
        }
        out.status =
            out.mac == MacCheck::Mismatch ? DecryptionStatus::MacMismatch : DecryptionStatus::Decrypted;
        out.records = start;
    }

    // Session key: AES-CMAC over the derivation constant, the message counter,
    // the meter's identification and seven bytes 0x07.
    crypto::Key derive(uint8_t constant, const uint8_t *id) const {
        uint8_t input[16];
        input[0] = constant;
        std::memcpy(&input[1], &b[mcr], 4);
        std::memcpy(&input[5], id, 4);
        std::fill(std::begin(input) + 9, std::end(input), uint8_t(0x07));
        crypto::Key k{};
        crypto::aesCmac(*key, input, k);
        return k;
    }

    // MAC over the message control, the counter, [the length] and the bytes from the
    // transport CI to the end, as sent (before decryption).
    bool macMatches(const crypto::Key &kmac, std::size_t tpl) const {
        std::vector<uint8_t> input;
        input.reserve(7 + n - tpl);
        input.push_back(b[mclAt]);
        input.insert(input.end(), &b[mcr], &b[mcr] + 4);
        if (ml != npos)
            input.insert(input.end(), &b[ml], &b[ml] + 2);
        input.insert(input.end(), b.begin() + static_cast<std::ptrdiff_t>(tpl), b.end());
        crypto::Block full{};
        crypto::aesCmac(kmac, input, full);
        return std::equal(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(macLen), &b[mac]);
    }

    std::vector<uint8_t> &b;
    const std::size_t n;
    const crypto::Key *key;
    TSlave_wMBus &slave;
    Layers out;
    std::size_t mclAt = npos, mcr = npos, mac = npos, ml = npos, macLen = 0;
};

} // namespace

std::string decryptionText(DecryptionStatus status, int mode) {
    switch (status) {
    case DecryptionStatus::NotEncrypted:
        return "not encrypted";
    case DecryptionStatus::Decrypted:
        return "decrypted";
    case DecryptionStatus::AlreadyDecrypted:
        return "already decrypted";
    case DecryptionStatus::NoKey:
        return "no key";
    case DecryptionStatus::No2F2F:
        return "no 2F2F after decryption (wrong key or not this mode)";
    case DecryptionStatus::MacMismatch:
        return "MAC mismatch";
    case DecryptionStatus::PayloadCrcMismatch:
        return "payload CRC mismatch";
    case DecryptionStatus::ModeNotSupported:
        return "security mode " + std::to_string(mode) + " not supported";
    case DecryptionStatus::TooShort:
        return "telegram too short";
    }
    return {};
}

const char *macText(MacCheck mac) {
    switch (mac) {
    case MacCheck::Ok:
        return "ok";
    case MacCheck::Mismatch:
        return "mismatch";
    case MacCheck::None:
        break;
    }
    return "none";
}

std::size_t moduleTrailingBytes(int moduleType) {
    return moduleType == 0 ? 2 : moduleType == 1 ? 1 : 0;
}

WirelessDecode decodeWirelessTelegram(std::span<const uint8_t> telegram, int moduleType,
                                      const crypto::Key *key, TSlave_wMBus &slave,
                                      const DecodeOptions &options) {
    WirelessDecode result;
    const std::size_t trailing = moduleTrailingBytes(moduleType);
    if (telegram.size() < 11 + trailing) {
        result.error = "telegram too short: " + std::to_string(telegram.size()) +
                       " bytes, the link-layer header " + "and CI field need " +
                       std::to_string(11 + trailing);
        slave.Decryption = DecryptionStatus::TooShort;
        return result;
    }
    result.ok = true;
    // Decryption works in place on a copy: the caller's bytes stay as received.
    std::vector<uint8_t> b(telegram.begin(), telegram.end() - static_cast<std::ptrdiff_t>(trailing));

    slave.Message_Type = b[1];
    slave.LLA_Manufacturer = le16(&b[2]);
    slave.LLA_Manu_str = Trova_Man(slave.LLA_Manufacturer);
    slave.LLA_Address = le32(&b[4]);
    slave.LLA_Version = b[8];
    slave.LLA_DeviceType = b[9];
    setAla(slave, &b[4], &b[2], b[8], b[9]);
    slave.CI = b[10];
    slave.Status = 0;
    int8_t rssi = 0;
    if (trailing) {
        const uint8_t r = telegram.back();
        rssi = moduleType == 0 ? static_cast<int8_t>(-int(r) - 2) : static_cast<int8_t>(int8_t(r) / 2 + 1);
    }

    const Layers layers = TelegramReader(b, key, slave).read();
    slave.Decryption = layers.status;
    slave.SecurityMode = layers.mode;
    slave.Mac = layers.mac;
    slave.MoreRecordsFollow = false;
    // The radio module's bytes belong to this reception, whatever becomes of the payload.
    slave.RSSI = rssi;
    slave.HasRssi = trailing > 0;
    if (layers.keepPrevious) {
        slave.Cripted = true;
        return result;
    }
    slave.List_Var.clear();
    slave.DateTime = std::chrono::system_clock::now();
    if (layers.records == npos) {
        slave.Cripted = true;
        return result;
    }
    slave.Cripted = false;
    DecodeOptions wireless = options;
    wireless.wireless = true;
    result.walk =
        Decode_Records(slave.List_Var, std::span<const uint8_t>(b).subspan(layers.records), wireless);
    result.recordsDecoded = true;
    slave.MoreRecordsFollow = result.walk.moreRecordsFollow;
    return result;
}

int Find_Wireless_Slave(const std::vector<TSlave_wMBus> &slaves, uint16_t manufacturer, uint32_t address,
                        uint8_t version, uint8_t deviceType) {
    for (std::size_t i = 0; i < slaves.size(); ++i) {
        const TSlave_wMBus &s = slaves[i];
        if (s.ALA_Manufacturer == manufacturer && s.ALA_Address == address && s.ALA_Version == version &&
            s.ALA_DeviceType == deviceType)
            return static_cast<int>(i);
    }
    return -1;
}

int Decode_Wireless_Frame(std::vector<TSlave_wMBus> &slaves, std::span<const uint8_t> telegram,
                          int moduleType, const DecodeOptions &options) {
    // Identify the meter from what can be read without a key.
    TSlave_wMBus seen;
    if (!decodeWirelessTelegram(telegram, moduleType, nullptr, seen, options).ok)
        return -1;
    const int index = Find_Wireless_Slave(slaves, seen.ALA_Manufacturer, seen.ALA_Address, seen.ALA_Version,
                                          seen.ALA_DeviceType);
    if (index < 0) {
        slaves.push_back(std::move(seen)); // no key has been entered for a new meter yet
        return static_cast<int>(slaves.size() - 1);
    }
    TSlave_wMBus &slave = slaves[std::size_t(index)];
    if (!slave.Enable_Key) {
        const crypto::Key key = slave.Key;
        const int32_t slot = slave.RadioCrafts_Ind_Tab_Decript;
        const bool enable = slave.Enable;
        const bool refused = slave.Key_Refused;
        slave = std::move(seen);
        slave.Key = key;
        slave.RadioCrafts_Ind_Tab_Decript = slot;
        slave.Enable = enable;
        slave.Key_Refused = refused;
        return index;
    }
    const crypto::Key key = slave.Key;
    decodeWirelessTelegram(telegram, moduleType, &key, slave, options);
    // An address read from a decrypted header must not make the meter a stranger next time.
    slave.ALA_Manufacturer = seen.ALA_Manufacturer;
    slave.ALA_Manu_str = seen.ALA_Manu_str;
    slave.ALA_Address = seen.ALA_Address;
    slave.ALA_Version = seen.ALA_Version;
    slave.ALA_DeviceType = seen.ALA_DeviceType;
    return index;
}

} // namespace velmoran::mbus
