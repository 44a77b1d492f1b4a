/*
 * These tests check the parameter record: it starts from fixed defaults, fillRecord writes the
 * ParGen settings at fixed byte offsets for each product type, and storeChecksum puts a byte sum
 * at offset 2044. The filled helper always fills first and stores the sum last, so every test
 * compares a finished record. Multi-byte values are read low byte first, which the checksum
 * example proves for storeChecksum.
 */
#include "core/image/record.hpp"

#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
using namespace velmoran::image;
using test::Texts;

namespace {

// The sum is stored after filling; stored before, it would cover only the initial bytes and no
// longer match computeChecksum.
ParameterRecord filled(const settings::ParGen &p, int type) {
    ParameterRecord r;
    fillRecord(r, p, type);
    r.storeChecksum();
    return r;
}

// Copies the bytes into ints so a failure prints them as numbers, not as characters.
std::vector<int> bytesAt(const ParameterRecord &r, size_t offset, size_t n) {
    return {r.bytes().begin() + offset, r.bytes().begin() + offset + n};
}

// Builds the string from a pointer and a length, so embedded zeros are kept and the zero padding
// of a text field is compared too.
std::string textAt(const ParameterRecord &r, size_t offset, size_t n) {
    return {reinterpret_cast<const char *>(r.bytes().data()) + offset, n};
}

// Low byte first: bytes 0x10, 0x27 give 0x2710, which is 10000.
uint16_t get16(const ParameterRecord &r, size_t o) {
    return uint16_t(r.bytes()[o] | r.bytes()[o + 1] << 8);
}

} // namespace

TEST(Record, InitialValuesAndChecksum) {
    ParameterRecord r;
    EXPECT_EQ(r.get32(0), 250000u);
    EXPECT_EQ(r.get32(12), 9600u);
    // Bytes 44 to 47 hold the default mask and 48 to 51 the default gateway; the Type23 test
    // writes its mask and gateway at these same offsets.
    EXPECT_EQ(bytesAt(r, 44, 8), (std::vector<int>{255, 255, 255, 0, 255, 255, 255, 255}));
    EXPECT_EQ(get16(r, 52), 10000);
    EXPECT_EQ(bytesAt(r, 436, 8), std::vector<int>(8, 8));
    // The checksum is the plain sum of every byte before its own four bytes.
    uint32_t sum = 0;
    for (size_t i = 0; i < 2044; ++i)
        sum += r.bytes()[i];
    r.storeChecksum();
    EXPECT_EQ(r.get32(2044), sum);

    // +1 on one byte gives +1 on the checksum; the documented example.
    r.bytes()[700] += 1;
    // computeChecksum only calculates; the stored value at 2044 still holds the old sum.
    EXPECT_EQ(r.computeChecksum(), sum + 1);
    ParameterRecord ex;
    ex.bytes().fill(0);
    // 0x01 plus 0xFF makes 0x100, which is stored as 00 01 00 00, low byte first.
    ex.bytes()[3] = 0x01;
    ex.bytes()[2000] = 0xFF;
    ex.storeChecksum();
    EXPECT_EQ(bytesAt(ex, 2044, 4), (std::vector<int>{0x00, 0x01, 0x00, 0x00}));

    // No ParGen.xml: the initial record, no version text.
    ParameterRecord none = filled(settings::ParGen(23), 23);
    ParameterRecord init;
    init.storeChecksum();
    EXPECT_EQ(none.bytes(), init.bytes());
}

TEST(Record, Type23FullSettings) {
    Texts t{{"Select_Product_Code", "ZR48C23-G43-B2"},
            {"PROFINET_IP1", "10"},
            {"PROFINET_IP2", "1"},
            {"PROFINET_IP3", "2"},
            {"PROFINET_IP4", "3"},
            {"PROFINET_SM1", "255"},
            {"PROFINET_SM2", "255"},
            {"PROFINET_SM3", "0"},
            {"PROFINET_SM4", "0"},
            {"PROFINET_GAT1", "10"},
            {"PROFINET_GAT2", "1"},
            {"PROFINET_GAT3", "2"},
            {"PROFINET_GAT4", "254"},
            {"PROFINET_EN_GAT", "1"},
            {"PROFINET_NB_IN", "100"},
            {"PROFINET_NB_OUT", "200"},
            {"PROFINET_NAME_STA", "station-a"},
            {"Eth_Conn_DHCP_Cable", "1"},
            {"Eth_Conn_DHCP_WiFi", "1"},
            {"Eth_Conn_Device_Name", std::string(40, 'h')},
            {"Eth_Conn_Enable_DNS", "1"},
            {"Eth_Conn_Primary_DNS1", "1"},
            {"Eth_Conn_Primary_DNS2", "1"},
            {"Eth_Conn_Primary_DNS3", "1"},
            {"Eth_Conn_Primary_DNS4", "1"}};
    ParameterRecord r = filled(test::parGenFile(t), 23);
    // Address, mask and gateway lie back to back: 40 to 43, 44 to 47 and 48 to 51.
    EXPECT_EQ(bytesAt(r, 40, 12), (std::vector<int>{10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 2, 254}));
    EXPECT_EQ(r.get32(116), 100u);
    EXPECT_EQ(r.get32(120), 200u);
    // "station-a" has 9 characters, so the 32-byte field ends in 23 zeros.
    EXPECT_EQ(textAt(r, 1012, 32), std::string("station-a") + std::string(23, '\0'));
    // The editor shows the Wi-Fi DHCP box cleared, whatever the file says; so the device gets it.
    EXPECT_EQ(get16(r, 1256), 1);
    // A 40-character name keeps 31 characters plus the closing zero.
    EXPECT_EQ(textAt(r, 1300, 32), std::string(31, 'h') + '\0');
    // Missing octets: what the editor shows for them.
    EXPECT_EQ(bytesAt(r, 1340, 4), (std::vector<int>{8, 8, 8, 8}));
    EXPECT_EQ(bytesAt(r, 1420, 4), (std::vector<int>{1, 1, 1, 1}));
    // The text at 1644 is zero-padded to 8 bytes.
    EXPECT_EQ(textAt(r, 1644, 8), std::string("1.000") + std::string(3, '\0'));
    EXPECT_EQ(r.get32(2044), r.computeChecksum());

    // Gateway switched off, DNS off, a missing number.
    t["PROFINET_EN_GAT"] = "0";
    t["Eth_Conn_Enable_DNS"] = "0";
    t.erase("PROFINET_NB_IN");
    t.erase("PROFINET_NB_OUT");
    // A name of station longer than its field keeps its first 31 characters and a closing zero.
    t["PROFINET_NAME_STA"] = std::string(30, 'a') + "bcdefghij";
    r = filled(test::parGenFile(t), 23);
    // 30 times 'a' plus "b" fills 31 characters; "cdefghij" is dropped.
    EXPECT_EQ(textAt(r, 1012, 32), std::string(30, 'a') + "b" + '\0');
    // Byte 1044 is 1012 plus 32, the first byte past the name field, and it must stay zero.
    EXPECT_EQ(r.bytes()[1044], 0) << "nothing beyond the field";
    // With the gateway off, bytes 48 to 51 hold the all-255 value of the initial record.
    EXPECT_EQ(bytesAt(r, 48, 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(bytesAt(r, 1340, 4), std::vector<int>(4, 0));
    EXPECT_EQ(bytesAt(r, 1420, 4), std::vector<int>(4, 0));
    // Both counts fall back to 1438 when their elements are missing.
    EXPECT_EQ(r.get32(116), 1438u);
    EXPECT_EQ(r.get32(120), 1438u);
}

// The test is table-driven: each case fills a record for one type and checks each listed field by
// offset, width and expected value.
TEST(Record, OtherProductTypes) {
    struct Field {
        size_t offset;
        int width; // 1, 2, 4
        uint32_t value;
    };
    struct Case {
        const char *what;
        int type;
        Texts texts;
        std::vector<Field> fields;
    };
    // A 32-bit address at 40 is read low byte first: 0x0500A8C0 gives bytes C0 A8 00 05, which is
    // 192.168.0.5. The MS/TP case expects zero at 40 and at 58.
    const Case cases[] = {
        {"Modbus master serial",
         4,
         {{"ModbusM_SERIAL", "1"},
          {"ModbusM_BAUDRATE", "4"},
          {"ModbusM_PARITY", "2"},
          {"ModbusM_STOPBITS", "1"},
          {"ModbusM_TIMEOUT", "500"}},
         {{40, 4, 0x0200FEA9},
          {97, 1, 1},
          {400, 4, 19200},
          {424, 1, 2},
          {430, 1, 2},
          {32, 4, 500},
          {36, 4, 100},
          {196, 4, 0x80000},
          {1256, 2, 0}}},
        {"Modbus master, missing baud", 4, {}, {{400, 4, 115200}, {97, 1, 0}}},
        {"Modbus slave, missing id", 5, {}, {{24, 4, 10}}},
        {"Modbus TCP master, missing times", 6, {}, {{32, 4, 1000}, {36, 4, 100}}},
        {"Modbus TCP slave, missing port", 7, {}, {{54, 2, 502}, {56, 2, 502}}},
        {"BACnet IP, missing port and identifier",
         9,
         {{"Select_Product_Code", "ZR48C09-IP-B2"}},
         {{58, 2, 47808}, {308, 4, 1}}},
        {"Modbus slave",
         5,
         {{"MODBUS_SLAVE_IDDEVICE", "17"},
          {"MODBUS_SLAVE_READ_INPUT_REGISTER", "1"},
          {"MODBUS_SLAVE_SERIAL", "1"}},
         {{24, 4, 17}, {97, 1, 0x41}, {48, 4, 0xFFFFFFFF}}},
        {"Modbus TCP slave ports",
         7,
         {{"Modbus_TCP_Slave_Port", "1502"}, {"Modbus_TCP_Slave_Read_Input_Register", "1"}},
         {{54, 2, 1502}, {56, 2, 1502}, {97, 1, 0x40}, {40, 4, 0x0500A8C0}}},
        {"BACnet IP",
         9,
         {{"Select_Product_Code", "ZR48C09-IP-G43-B2"}, {"BACnet_PORT", "47809"}, {"BACnet_DEV_IDE", "77"}},
         {{58, 2, 47809}, {308, 4, 77}, {248, 4, 0x80000}, {412, 4, 0}, {300, 4, 0}}},
        {"BACnet MS/TP with parity 1",
         9,
         {{"Select_Product_Code", "ZR48C09-MSTP-B2"},
          {"BACnet_Ser_Baudrate", "1"},
          {"BACnet_Ser_Parity", "1"},
          {"BACnet_Ser_ID", "5"},
          {"BACnet_Ser_DEV_IDE", "1234"}},
         {{412, 4, 19200},
          {400, 4, 19200},
          {427, 1, 1},
          {424, 1, 2},
          {256, 1, 5},
          {257, 1, 1},
          {270, 2, 1},
          {300, 4, 1234},
          {40, 4, 0},
          {58, 2, 0}}},
        {"M-Bus / FTP",
         400,
         {{"Meter_Baud", "5"}, {"Meter_Extention_TimeOut", "250"}},
         {{40, 4, 0x0A00A8C0},
          {408, 4, 9600},
          {426, 1, 2},
          {432, 1, 1},
          {438, 1, 8},
          {1548, 4, 0x80000},
          {1768, 4, 250},
          {1774, 1, 1}}},
        {"Programmable unit without PROFINET",
         300,
         {{"Select_Protocol_Name", "MQTT Broker"}, {"Eth_Conn_DHCP_Cable", "1"}, {"PROFINET_NB_IN", "5"}},
         {{1256, 2, 0}, {116, 4, 0}}},
        {"Programmable unit as PROFINET device",
         300,
         {{"Select_Protocol_Name", "PROFINET Slave"}, {"Eth_Conn_DHCP_Cable", "1"}, {"PROFINET_NB_IN", "5"}},
         {{1256, 2, 1}, {116, 4, 5}}},
        {"Type 17 ignores Wi-Fi DHCP", 17, {{"Eth_Conn_DHCP_WiFi", "1"}}, {{1256, 2, 0}}},
        // Elements missing from the file: what the settings editor shows for them.
        {"M-Bus without a baud rate: the editor's first entry", 400, {}, {{408, 4, 300}, {426, 1, 2}}},
        {"Modbus slave without the input-register box: ticked in the editor",
         5,
         {{"MODBUS_SLAVE_SERIAL", "0"}},
         {{97, 1, 0x40}}},
    };
    for (const auto &c : cases) {
        ParameterRecord r = filled(test::parGenFile(c.texts, c.type), c.type);
        for (const auto &f : c.fields) {
            // Width 1 reads one byte and width 2 uses get16; any other width reads 32 bits.
            uint32_t got = f.width == 1   ? r.bytes()[f.offset]
                           : f.width == 2 ? get16(r, f.offset)
                                          : r.get32(f.offset);
            // The message names the case and the offset, since many cases share one loop.
            EXPECT_EQ(got, f.value) << c.what << " at " << f.offset;
        }
    }
}
