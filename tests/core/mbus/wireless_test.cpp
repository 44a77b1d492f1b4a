// Wireless telegrams: addresses, RSSI, the readable-payload rules, decryption
// (modes 5 and 7, extended-link-layer AES-CTR) and the status that says why a
// payload could not be read, on real telegrams of the corpus and on variants
// derived from them.

#include "core/mbus/crypto.hpp"
#include "core/mbus/wireless.hpp"
#include "mbus_test_support.hpp"

#include <fstream>
#include <sstream>

using namespace velmoran::mbus;
namespace fs = std::filesystem;
using mbus_test::hex;

namespace {

// The first word after the colon of the line that starts with name in a corpus telegram file.
std::string field(const fs::path &file, const std::string &name) {
    // Reads the corpus file line by line and returns at the first line that begins with name and
    // contains a colon, so a later line with the same prefix is never seen.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0 && line.find(':') != std::string::npos) {
            // Only the first whitespace-delimited word after the first colon is returned, because
            // the stream stops at whitespace; any further words on the line are dropped.
            std::istringstream words(line.substr(line.find(':') + 1));
            std::string value;
            words >> value;
            return value;
        }
    // A missing field is a non-fatal failure: the empty string is returned and the caller keeps
    // going with it, so one bad file does not stop the other cases.
    ADD_FAILURE() << name << " not in " << file;
    return {};
}

crypto::Key key(const std::string &hexText) {
    const auto bytes = hex(hexText);
    // Zero-initialised, so a hex text shorter than the key leaves the remaining bytes at zero
    // instead of unset.
    crypto::Key k{};
    EXPECT_EQ(bytes.size(), k.size());
    // Copies at most the key's size: a too-long text is truncated and a too-short one is partly
    // copied, while the check above still reports the size mismatch.
    std::copy_n(bytes.begin(), std::min(bytes.size(), k.size()), k.begin());
    return k;
}

struct Decoded {
    TSlave_wMBus slave;
    WirelessDecode result;
    // These point into slave.List_Var of the same Decoded, so they stay valid only while that list
    // is not reallocated or copied away from this object.
    std::vector<const TVariable_MBus *> records; // without the 0x2F placeholders
};

// Wraps decodeWirelessTelegram: a null k means no key is offered, and module defaults to
// kNoModule, so no receiver-module bytes are expected after the telegram.
Decoded decode(const std::vector<uint8_t> &telegram, const crypto::Key *k, int module = kNoModule) {
    Decoded d;
    d.result = decodeWirelessTelegram(telegram, module, k, d.slave, mbus_test::options(true));
    // Only entries flagged Real_Wireless_Var are kept; each 0x2F filler byte also becomes an entry
    // of List_Var, so the record counts in these tests would otherwise include fillers.
    for (const auto &v : d.slave.List_Var)
        if (v.Real_Wireless_Var)
            d.records.push_back(&v);
    return d;
}

// The status text combines the decryption status with the security mode, and it is the string that
// the cases below compare against.
std::string statusText(const TSlave_wMBus &s) {
    return decryptionText(s.Decryption, s.SecurityMode);
}

} // namespace

TEST(MbusWirelessCorpus, EveryKeyedTelegramDecrypts) {
    MBUS_REQUIRE_CORPUS(corpus);
    struct Case {
        const char *file;
        std::size_t records;
        const char *status;
        const char *mac;
        const char *ala;                     // manufacturer letters and identification of the meter
        const char *telegramField = nullptr; // default: the canonical telegram
    };
    const Case cases[] = {
        {"jmbus-hyd-mode5-ascii-key-tpl-only", 7, "decrypted", "none", "HYD 37689475"},
        {"jmbus-kamstrup-ell8d-aes-ctr", 3, "decrypted", "none", "KAM 63452869"},
        {"jmbus-mad-mode5-l-field-anomaly", 11, "decrypted", "none", "MAD 16475568", "telegram_as_published"},
        {"jmbus-tarent-mode5-encrypted-plus-plain-tail", 4, "decrypted", "none", "ELS 11223344"},
        // Its MAC does not verify (known from the corpus notes): the records are shown with the mismatch.
        {"jmbus-tarent-mode7-long-tpl-mac-unverified", 1, "MAC mismatch", "mismatch", "ELS 12345678"},
        {"jmbus-zri-mode5-long-tpl-radio-converter", 5, "decrypted", "none", "ZRI 49705932"},
        {"oms-vol2-annexN-mode5-partial-encryption-long-tpl", 4, "decrypted", "none", "QDS 55667788"},
        {"oms-vol2-annexN-mode5-profileA", 3, "decrypted", "none", "ELS 12345678"},
        {"oms-vol2-annexN-mode7-profileB-ell8c-afl", 3, "decrypted", "ok", "ELS 12345678"},
        {"oms-vol2-annexN-mode7-radio-adapter-ell8e-long-tpl", 3, "decrypted", "ok", "ELS 12345678"},
        {"wmbusmeters-aventieswm-mode5-long-tpl", 16, "decrypted", "none", "AAA 61070071"},
        {"wmbusmeters-caltose-mode5-compact-profile", 6, "decrypted", "none", "ZRI 80081991"},
        {"wmbusmeters-elf2-mode5-subunits-tariffs", 15, "decrypted", "none", "APA 24271170"},
        {"wmbusmeters-fhkvdataiv-mode5-compact-profile", 6, "decrypted", "none", "TCH 14542076"},
        {"wmbusmeters-issue2062-check-bytes", 1, "decrypted", "none", "KPL 12345678"},
        {"wmbusmeters-iwmtx5-ell8c-mode5", 2, "decrypted", "none", "BMT 22917370"},
        {"wmbusmeters-kadenwater-mode5-tpl-status", 9, "decrypted", "none", "VIP 19221000"},
        {"wmbusmeters-kamstrup-multical21-ell8d-aes-ctr", 5, "decrypted", "none", "KAM 76348799"},
        {"wmbusmeters-picoflux-mode5", 5, "decrypted", "none", "ECM 56544919"},
        {"wmbusmeters-rfmamb-mode5-room-sensor", 15, "decrypted", "none", "BMT 23699558"},
        {"wmbusmeters-unismart-mode5-bidir-trailing-plain", 12, "decrypted", "none", "AMX 43094"},
        {"wmbusmeters-waterstarm-ell8c-mode5-long-history", 21, "decrypted", "none", "EFE 50496629"},
        {"wmbusmeters-waterstarm-mode5-plain-tail", 6, "decrypted", "none", "DWZ 20096221"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = corpus / "mbus" / "wireless" / (std::string(c.file) + ".txt");
        // Each corpus file carries its own key, so every case decrypts with the key published with
        // it.
        const crypto::Key k = key(field(file, "key"));
        // Most cases use the canonical telegram field; a case can name another field, as the one
        // for the telegram exactly as published does.
        const Decoded d = decode(
            hex(field(file, c.telegramField ? c.telegramField : "telegram_L_first_no_crc_no_trailer")), &k);
        // A failed decode aborts the whole test at that case, because the checks after it read
        // fields of a decode that did not happen.
        ASSERT_TRUE(d.result.ok) << d.result.error;
        EXPECT_EQ(statusText(d.slave), c.status);
        EXPECT_EQ(macText(d.slave.Mac), std::string(c.mac));
        // Cripted is expected to be cleared even for the MAC-mismatch case, whose records are
        // shown although authentication failed.
        EXPECT_FALSE(d.slave.Cripted);
        EXPECT_EQ(d.records.size(), c.records);
        // Compares the meter's own application-layer identity, not the sender's link-layer
        // address, which can belong to a radio converter.
        EXPECT_EQ(d.slave.ALA_Manu_str + " " + secondaryAddressText(d.slave.ALA_Address), c.ala);
    }
}

TEST(MbusWirelessCorpus, PublishedValues) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path dir = corpus / "mbus" / "wireless";
    struct Case {
        const char *file;
        std::size_t record;
        const char *desc;
        double value;
    };
    const Case cases[] = {
        {"oms-vol2-annexN-mode5-profileA", 0, "Volume m3", 28504.27},
        {"oms-vol2-annexN-mode7-profileB-ell8c-afl", 0, "Volume m3", 28504.27},
        {"oms-vol2-annexN-mode7-radio-adapter-ell8e-long-tpl", 0, "Volume m3", 28504.27},
        {"jmbus-kamstrup-ell8d-aes-ctr", 1, "Volume m3", 474.24},
        {"jmbus-lug-negative-bcd-temperature", 4, "Return Temperature °C", -4.0},
        {"wmbusmeters-issue2062-check-bytes", 0, "Volume m3", 12345.678},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / (std::string(c.file) + ".txt");
        const std::string keyText = field(file, "key");
        // Only a 32-character key text (16 bytes in hex) is used; any other text gives an all-zero
        // key that is never passed, because the next call then offers nullptr.
        const crypto::Key k = keyText.size() == 32 ? key(keyText) : crypto::Key{};
        const Decoded d = decode(hex(field(file, "telegram_L_first_no_crc_no_trailer")),
                                 keyText.size() == 32 ? &k : nullptr);
        // Guards the index before it is dereferenced, so a short record list fails here instead of
        // reading out of range.
        ASSERT_GT(d.records.size(), c.record);
        EXPECT_EQ(d.records[c.record]->Desc_Type_Data, c.desc);
        ASSERT_TRUE(d.records[c.record]->NumValue.has_value());
        // The comparison uses the record's numeric value, already scaled by its VIF, not ValueStr,
        // so the formatting of the text does not matter.
        EXPECT_NEAR(double(*d.records[c.record]->NumValue), c.value, 1e-9);
    }
    // The radio adapter's own address stays the link-layer address.
    const Decoded adapter = decode(hex(field(dir / "oms-vol2-annexN-mode7-radio-adapter-ell8e-long-tpl.txt",
                                             "telegram_L_first_no_crc_no_trailer")),
                                   nullptr);
    // The radio adapter's own manufacturer and address stay in the link-layer fields, while the
    // meter behind it appears in the application-layer fields checked next.
    EXPECT_EQ(adapter.slave.LLA_Manu_str, "RAD");
    EXPECT_EQ(adapter.slave.LLA_Address, 0x11223344u);
    EXPECT_EQ(adapter.slave.ALA_Manu_str, "ELS");
    EXPECT_EQ(adapter.slave.ALA_DeviceType, 3);
}

// Each status, on a real telegram or one derived from it.
TEST(MbusWirelessCorpus, EachFailureHasItsStatus) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path dir = corpus / "mbus" / "wireless";
    // Builds a telegram from a named corpus file; the field defaults to the canonical telegram,
    // and a second argument selects another vector from the same file.
    auto telegram = [&](const char *name, const char *f = "telegram_L_first_no_crc_no_trailer") {
        return hex(field(dir / (std::string(name) + ".txt"), f));
    };
    auto fileKey = [&](const char *name) { return key(field(dir / (std::string(name) + ".txt"), "key")); };
    // A valid 16-byte key that differs from the corpus keys, used to make decryption fail in a
    // controlled way.
    const crypto::Key wrong = key("00112233445566778899AABBCCDDEEFF");

    auto mode3 = telegram("oms-vol2-annexN-mode5-profileA");
    // Overwrites one byte of the configuration word and leaves every other byte as sent, so only
    // the security mode changes and the right key still fails with "mode 3 not supported".
    mode3[14] = 0x23; // configuration word: mode 3
    auto shortAfl = telegram("oms-vol2-annexN-mode7-profileB-ell8c-afl");
    // The authentication layer starts at index 13 (the 8D test below moves it to 19 by inserting
    // six bytes), so keeping 20 bytes leaves only its first seven.
    shortAfl.resize(20); // ends inside the authentication layer

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        // An empty optional means no key is offered at all, which differs from offering a wrong
        // one.
        std::optional<crypto::Key> key;
        const char *status;
        bool cripted;
        std::size_t records;
        const char *mac;
    };
    const std::vector<Case> cases = {
        {"unencrypted", telegram("jmbus-lse-unencrypted-short-tpl"), std::nullopt, "not encrypted", false, 6,
         "none"},
        {"mode 5 without key", telegram("oms-vol2-annexN-mode5-profileA"), std::nullopt, "no key", true, 0,
         "none"},
        {"mode 7 without key", telegram("oms-vol2-annexN-mode7-profileB-ell8c-afl"), std::nullopt, "no key",
         true, 0, "none"},
        {"CTR without key", telegram("jmbus-kamstrup-ell8d-aes-ctr"), std::nullopt, "no key", true, 0,
         "none"},
        {"mode 5 wrong key", telegram("oms-vol2-annexN-mode5-profileA"), wrong,
         "no 2F2F after decryption (wrong key or not this mode)", true, 0, "none"},
        {"mode 5 plaintext without check bytes",
         telegram("wmbusmeters-issue2062-check-bytes", "second_telegram"),
         fileKey("wmbusmeters-issue2062-check-bytes"),
         "no 2F2F after decryption (wrong key or not this mode)", true, 0, "none"},
        {"mode 7 wrong key", telegram("oms-vol2-annexN-mode7-profileB-ell8c-afl"), wrong,
         "no 2F2F after decryption (wrong key or not this mode)", true, 0, "mismatch"},
        {"mode 7 corrupted MAC", telegram("oms-vol2-annexN-mode7-profileB-ell8c-afl", "negative_vector"),
         fileKey("oms-vol2-annexN-mode7-profileB-ell8c-afl"), "MAC mismatch", false, 3, "mismatch"},
        {"CTR wrong key", telegram("jmbus-kamstrup-ell8d-aes-ctr"), key("4E5508544202058100DFEFA06B0934AF"),
         "payload CRC mismatch", true, 0, "none"},
        {"mode 3", mode3, fileKey("oms-vol2-annexN-mode5-profileA"), "security mode 3 not supported", true, 0,
         "none"},
        {"L field cut before the encrypted blocks", telegram("jmbus-mad-mode5-l-field-anomaly"),
         fileKey("jmbus-mad-mode5-l-field-anomaly"), "telegram too short", true, 0, "none"},
        {"authentication layer cut", shortAfl, fileKey("oms-vol2-annexN-mode7-profileB-ell8c-afl"),
         "telegram too short", true, 0, "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer refers to the key held inside the case's optional, which lives through this
        // iteration.
        const Decoded d = decode(c.bytes, c.key ? &*c.key : nullptr);
        // Every failure below is reported through the decryption status with ok still true; only
        // the checks on status, Cripted, records and MAC tell the cases apart.
        ASSERT_TRUE(d.result.ok);
        EXPECT_EQ(statusText(d.slave), c.status);
        EXPECT_EQ(d.slave.Cripted, c.cripted);
        EXPECT_EQ(d.records.size(), c.records);
        EXPECT_EQ(macText(d.slave.Mac), std::string(c.mac));
    }
}

// Receivers that decrypted a telegram already deliver plaintext behind an
// encrypting header; such telegrams are read as they are, with or without key.
TEST(MbusWirelessCorpus, AlreadyDecryptedTelegramsStayReadable) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path file = corpus / "mbus" / "wireless" / "jmbus-kamstrup-compact-frame-pair.txt";
    const auto bytes = hex(field(file, "telegram_L_first_no_crc_no_trailer"));
    const crypto::Key any = key("000102030405060708090A0B0C0D0E0F");
    // Runs once without a key and once with an unrelated one: a key must not be applied to a
    // payload that is already plaintext.
    for (const crypto::Key *k : {static_cast<const crypto::Key *>(nullptr), &any}) {
        const Decoded d = decode(bytes, k);
        EXPECT_EQ(statusText(d.slave), "already decrypted");
        EXPECT_FALSE(d.slave.Cripted);
        // The same 13 records must come out in both runs, which shows the key left the payload
        // untouched.
        EXPECT_EQ(d.records.size(), 13u);
    }
}

TEST(MbusWireless, ModuleBytesGiveTheRssiAndAreNotPayload) {
    // Unencrypted short transport header, one volume record, idle filler.
    const std::string base =
        "1E 44 2D2C 78563412 01 07 7A 2A 00 0000 2F2F 04 13 E8030000 2F2F2F2F2F2F2F2F2F2F2F";
    struct Case {
        const char *tail;
        int module;
        bool hasRssi;
        int rssi;
    };
    // The tail bytes are the receiver module's trailer: with kNoModule nothing is read and RSSI
    // stays 0, and each module number reads its tail by its own rule.
    for (const Case c : {Case{"", kNoModule, false, 0}, Case{"00 44", 0, true, -70}, Case{"9C", 1, true, -49},
                         Case{"64", 1, true, 51}, Case{"00 FF", 0, true, -1}}) {
        SCOPED_TRACE(c.tail);
        const Decoded d = decode(hex(base + " " + c.tail), nullptr, c.module);
        EXPECT_EQ(d.slave.HasRssi, c.hasRssi);
        EXPECT_EQ(d.slave.RSSI, c.rssi);
        ASSERT_EQ(d.records.size(), 1u);
        // DIF 04 with VIF 0x13 is a 32-bit volume in units of 0.001 m3, so E8030000 = 1000 gives
        // "1"; the tail must not change this value.
        EXPECT_EQ(d.records[0]->ValueStr, "1");
        // 14 entries = 2 leading filler bytes + 11 trailing filler bytes + 1 record, so the module
        // tail added no entries.
        EXPECT_EQ(d.slave.List_Var.size(), 14u); // the fillers are placeholders
    }
    // The module's bytes are read whatever becomes of the payload: here a mode 7
    // payload that a wrong key does not decrypt.
    const crypto::Key wrong = key("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    const Decoded undecrypted =
        decode(hex("2B 44 2D2C 78563412 01 07 8C 20 27 90 07 0028 00 01000000 7A 2A 00 1007 "
                   "00 112233445566778899AABBCCDDEEFF00 00 3C"),
               &wrong, 0);
    // Decryption fails here, yet the RSSI below is still read from the tail, which shows that the
    // module trailer is read separately from the payload.
    EXPECT_EQ(undecrypted.slave.Decryption, DecryptionStatus::No2F2F);
    EXPECT_TRUE(undecrypted.slave.HasRssi);
    EXPECT_EQ(undecrypted.slave.RSSI, -62);

    // The ten bytes after the length end right after CI 0x00, with no payload; unlike the cut
    // telegrams above, this makes the decode itself fail, not only the status.
    const Decoded tooShort = decode(hex("0A 44 2D2C 78563412 01 07 00"), nullptr, 0);
    EXPECT_FALSE(tooShort.result.ok);
    EXPECT_EQ(tooShort.slave.Decryption, DecryptionStatus::TooShort);
}

TEST(MbusWireless, ReadablePayloadRules) {
    struct Case {
        const char *name;
        const char *telegram;
        bool cripted;
        std::size_t records;
    };
    const Case cases[] = {
        {"7A mode 0", "44 2D2C 78563412 01 07 7A 2A 00 0000 04 13 01000000", false, 1},
        {"72 mode 0", "44 2D2C 78563412 01 37 72 88776655 9344 55 08 2A 00 0000 04 13 01000000", false, 1},
        {"78 without transport header", "44 2D2C 78563412 01 07 78 04 13 01000000", false, 1},
        {"8C then 78", "44 2D2C 78563412 01 07 8C 20 27 78 04 13 01000000", false, 1},
        {"8C then 7A", "44 2D2C 78563412 01 07 8C 20 27 7A 2A 00 0000 04 13 01000000", false, 1},
        {"8E then 7A", "44 2D2C 78563412 01 07 8E 20 27 3A63 665544330A31 7A 2A 00 0000 04 13 01000000",
         false, 1},
        {"8C then an unknown CI", "44 2D2C 78563412 01 07 8C 20 27 A0 04 13 01000000", true, 0},
        {"compact frame", "44 2D2C 78563412 01 07 79 1122 3344 01000000", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = hex(c.telegram);
        // Prepends the length byte, counted before insertion, so each case lists the telegram
        // without it and its length always matches.
        bytes.insert(bytes.begin(), uint8_t(bytes.size()));
        const Decoded d = decode(bytes, nullptr);
        // None of these payloads is encrypted, yet a compact frame or an unknown CI behind 8C
        // leaves Cripted true with no records: the flag marks a payload that was not read, not
        // only encryption.
        EXPECT_EQ(d.slave.Cripted, c.cripted);
        EXPECT_EQ(d.records.size(), c.records);
        // The status stays NotEncrypted in every case, including the two unreadable ones.
        EXPECT_EQ(d.slave.Decryption, DecryptionStatus::NotEncrypted);
    }
}

// A radio module or gateway that decrypted a mode 5 or mode 7 payload leaves
// the meter's header as sent: a payload beginning with 2F 2F is read as it
// is, behind every link layer, whether a key is known or not (a key must not
// garble it), and said to be already decrypted.
TEST(MbusWireless, AlreadyDecryptedPayloadBehindEveryLinkLayer) {
    const std::string plain = "2F2F 04 13 01000000 2F2F2F2F2F2F2F2F";   // one block, check bytes first
    const std::string mode5 = "2A 00 1005 ", mode7 = "2A 00 2007 10 ";  // mode 7: two blocks announced
    const std::string afl = "90 0F 002C 25 B30A0000 0011223344556677 "; // MCL, counter, 8-byte MAC
    // CI 0x8D, then a communication-control byte and an access number, a four-byte session number
    // and a two-byte payload CRC, all zero except the header.
    const std::string ell8d = "8D 20 27 00000000 0000 ";
    // A long transport header repeats the link-layer identity, with identification, manufacturer,
    // version and device type in the same byte order.
    const std::string longTpl = "72 78563412 2D2C 01 07 ";
    struct Case {
        const char *name;
        std::string layers;
    };
    const Case cases[] = {
        {"7A mode 5", "7A " + mode5},
        {"7A mode 7", "7A " + mode7},
        {"72 mode 5", longTpl + mode5},
        {"8C then 7A mode 5", "8C 20 27 7A " + mode5},
        {"8C then 72 mode 5", "8C 20 27 " + longTpl + mode5},
        {"8D then 7A mode 5", ell8d + "7A " + mode5},
        {"8D then 72 mode 7", ell8d + longTpl + mode7},
        {"8C then AFL then 7A mode 7", "8C 20 27 " + afl + "7A " + mode7},
        {"8C then AFL then 72 mode 7", "8C 20 27 " + afl + longTpl + mode7},
        {"8D then AFL then 7A mode 5", ell8d + afl + "7A " + mode5},
        {"8D then AFL then 7A mode 7", ell8d + afl + "7A " + mode7},
        {"8D then AFL then 72 mode 7", ell8d + afl + longTpl + mode7},
    };
    const crypto::Key someKey = key("000102030405060708090A0B0C0D0E0F");
    for (const Case &c : cases)
        for (const crypto::Key *k : {static_cast<const crypto::Key *>(nullptr), &someKey}) {
            SCOPED_TRACE(std::string(c.name) + (k ? " with a key" : " without a key"));
            auto bytes = hex("44 2D2C 78563412 01 07 " + c.layers + plain);
            bytes.insert(bytes.begin(), uint8_t(bytes.size()));
            const Decoded d = decode(bytes, k);
            EXPECT_EQ(statusText(d.slave), "already decrypted");
            EXPECT_FALSE(d.slave.Cripted);
            ASSERT_EQ(d.records.size(), 1u);
            // The single record 04 13 01000000 is 1 unit of 0.001 m3, which prints as "0.001".
            EXPECT_EQ(d.records[0]->ValueStr, "0.001");
        }
}

// The mode 7 telegram of the corpus moved behind an extended link layer with
// a session number (CI 0x8D): the authentication layer follows it at index 19
// and the payload decrypts and authenticates as behind CI 0x8C.
TEST(MbusWirelessCorpus, Mode7BehindEll8dAndAuthenticationLayer) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path file = corpus / "mbus" / "wireless" / "oms-vol2-annexN-mode7-profileB-ell8c-afl.txt";
    auto bytes = hex(field(file, "telegram_L_first_no_crc_no_trailer"));
    // Confirms the corpus layout before editing: CI 0x8C at index 10, followed by its two bytes at
    // 11 and 12.
    ASSERT_EQ(bytes[10], 0x8C);
    bytes[10] = 0x8D;
    const auto session = hex("00000000 0000"); // session number (no ELL encryption), payload CRC
    // The six bytes go right after the 8C header bytes, turning it into an 8D header with a
    // session number and CRC.
    bytes.insert(bytes.begin() + 13, session.begin(), session.end());
    // The length byte must count every byte after itself, so it is recomputed after the insertion.
    bytes[0] = uint8_t(bytes.size() - 1);
    // Checks that the authentication layer moved from 13 to 19, so the decoder really finds it
    // behind the longer header.
    ASSERT_EQ(bytes[19], 0x90);
    const crypto::Key k = key(field(file, "key"));
    const Decoded d = decode(bytes, &k);
    EXPECT_EQ(statusText(d.slave), "decrypted");
    EXPECT_EQ(macText(d.slave.Mac), std::string("ok"));
    EXPECT_FALSE(d.slave.Cripted);
    ASSERT_EQ(d.records.size(), 3u);
    EXPECT_EQ(d.records[0]->ValueStr, "28504.27");
    // The same modified telegram without a key must still be recognised as encrypted rather than
    // read as plaintext.
    EXPECT_EQ(statusText(decode(bytes, nullptr).slave), "no key");
}

// A new meter has no key: its first telegram is not decrypted; after the key
// is entered the next one is. A mode 7 telegram that does not decrypt leaves
// the records of the last good one.
TEST(MbusWirelessCorpus, SlaveListAndKeys) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path file = corpus / "mbus" / "wireless" / "oms-vol2-annexN-mode7-profileB-ell8c-afl.txt";
    const auto bytes = hex(field(file, "telegram_L_first_no_crc_no_trailer"));
    std::vector<TSlave_wMBus> slaves;
    const auto o = mbus_test::options();

    // A telegram from an unknown meter adds a slave and returns its index, 0 here, even though it
    // cannot be decrypted.
    EXPECT_EQ(Decode_Wireless_Frame(slaves, bytes, kNoModule, o), 0);
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_TRUE(slaves[0].Cripted);
    EXPECT_EQ(slaves[0].Decryption, DecryptionStatus::NoKey);
    EXPECT_EQ(Find_Wireless_Slave(slaves, 0x1593, 0x12345678, 0x33, 0x03), 0);
    // Only the third argument differs from the lookup above, and the result is -1, so that value
    // is part of the match.
    EXPECT_EQ(Find_Wireless_Slave(slaves, 0x1593, 0x12345678, 0x34, 0x03), -1);

    slaves[0].Key = key(field(file, "key"));
    // Setting Key alone is not what this step relies on; Enable_Key is set with it before the next
    // telegram is decoded.
    slaves[0].Enable_Key = true;
    EXPECT_EQ(Decode_Wireless_Frame(slaves, bytes, kNoModule, o), 0);
    EXPECT_FALSE(slaves[0].Cripted);
    EXPECT_EQ(slaves[0].Decryption, DecryptionStatus::Decrypted);
    const std::size_t listed = slaves[0].List_Var.size();
    EXPECT_GT(listed, 3u);

    slaves[0].Key = key("00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(Decode_Wireless_Frame(slaves, bytes, kNoModule, o), 0);
    EXPECT_EQ(slaves[0].Decryption, DecryptionStatus::No2F2F);
    // After a failed decryption the list keeps its length from the last decrypted telegram, and no
    // second slave is created.
    EXPECT_EQ(slaves[0].List_Var.size(), listed);
    EXPECT_EQ(slaves.size(), 1u);

    // Another meter gets its own slave.
    auto other = bytes;
    // The identification is stored little-endian from index 4, so raising its lowest byte from
    // 0x78 to 0x79 gives 12345679 and a new slave at index 1.
    other[4] = 0x79; // identification 12345679
    EXPECT_EQ(Decode_Wireless_Frame(slaves, other, kNoModule, o), 1);
    // A two-byte telegram carries no address, so no slave can be found or added and the call
    // returns -1.
    EXPECT_EQ(Decode_Wireless_Frame(slaves, hex("0344"), kNoModule, o), -1);
}

TEST(MbusCrypto, CmacVectors) {
    // RFC 4493 example 2 and the session key of the OMS profile B example.
    const crypto::Key k = key("2B7E151628AED2A6ABF7158809CF4F3C");
    crypto::Block mac{};
    ASSERT_TRUE(crypto::aesCmac(k, hex("6BC1BEE22E409F96E93D7E117393172A"), mac));
    EXPECT_EQ(mac, key("070A16B46B4D4144F79BDD9DD04A287C"));
    // The second vector's key and message are those of the profile B example, and the expected MAC
    // is its session key.
    ASSERT_TRUE(crypto::aesCmac(key("000102030405060708090A0B0C0D0E0F"),
                                hex("00 B30A0000 78563412 07070707070707"), mac));
    EXPECT_EQ(mac, key("ECCF39D475D730B8284FDFDC1995D52F"));
    std::vector<uint8_t> notWhole(15);
    // 15 bytes are not a whole number of 16-byte AES blocks, so CBC decryption refuses the input
    // instead of decrypting it.
    EXPECT_FALSE(crypto::aes128CbcDecrypt(k, crypto::Block{}, notWhole));
}
