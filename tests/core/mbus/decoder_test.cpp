// The wired decoder on hand-made records and frames: values and texts of the
// VIF tables, DIF/DIFE fields, the walk's end rules and its safe forms.

#include "mbus_test_support.hpp"

#include <optional>

using namespace velmoran::mbus;
using mbus_test::hex;
using mbus_test::longFrame;

namespace {

// Keeps the listed records together with the walk's result, so a test can check both.
struct Walk {
    std::vector<TVariable_MBus> vars;
    WalkResult result;
};

// Turns the hex text, spaces included, into bytes that stay alive across the Decode_Records call;
// wireless selects which options are passed with them.
Walk walk(std::string_view payload, bool wireless = false) {
    Walk w;
    const auto bytes = hex(payload);
    w.result = Decode_Records(w.vars, bytes, mbus_test::options(wireless));
    return w;
}

} // namespace

TEST(MbusRecordValue, QuantityTextsAndScaledValues) {
    struct Case {
        const char *payload;
        const char *desc;
        const char *value; // ValueStr
        int type;          // type_data
        int vifeType;      // Type_Data_Vife
        bool number;       // NumValue is set
    };
    // Each row is one record: DIF, VIF, any VIFEs, then little-endian data. In 04 13 10270000 the
    // 32-bit value 0x2710 = 10000 is scaled by the VIF's 10^-3 m3 to 10. In 02 D9 74 D204, 0x04D2
    // = 1234 is scaled by 10^-2 from the VIF and by 10^-2 again from VIFE 0x74, giving 0.1234. In
    // 03 13 FEFFFF the 24-bit 0xFFFFFE sign-extends to -2, so -0.002. In 04 6D 32371F15 the bit
    // fields give minute 50, hour 23, day 31, month 5 and year 8.
    const Case cases[] = {
        {"04 13 10270000", "Volume m3", "10", 2, 0, true},
        {"0A 13 23F1", "Volume m3", "-0.123", 2, 0, true},
        {"02 FD17 0000", "Error Flag (Binary)", "0", 19, 18, true},
        {"04 96 3C 01000000",
         "Volume m3 - Accumulation of abs Value Only if Negative Contributions (Backward Flow)", "1", 2, 96,
         true},
        {"04 93 08 E8030000", "Volume m3 - Reserved", "1", 2, 0, true},
        {"04 AB FC 01 10000000", "Power W - At Phase L1", "16", 6, 0, true},
        {"02 D9 74 D204", "Flow Temperature °C - Moltiplicative Correction Factor: 10^(-2)", "0.1234", 12,
         103, true},
        {"02 FB 00 0A00", "Energy MWh", "1", 19, 51, true},
        {"04 FD 97 1D 00000000", "Error Flag (Binary) - Reserved", "0", 19, 18, true},
        {"02 FD 48 E608", "Electric Units Volts", "227.8", 19, 38, true},
        {"02 FD 3A 0500", "Dimensionless / No VIF", "5", 19, 37, true},
        {"04 6D 32371F15", "Time Point Date and Time (Type F)", "31/05/08 23:50", 20, 0, false},
        {"02 6C 1F15", "Time Point Date (Type G)", "31/05/08", 20, 0, false},
        {"03 6D 1E2D17", "Time Point Extended Time Point (Type J)", "23:45:30", 20, 0, false},
        {"06 6D 1E2D37 1F15 00", "Time Point Extended Date and Time Point (Type I)",
         "Monday 31/05/08 23:45:30", 20, 0, false},
        {"02 93 6A 1F15", "Volume m3 - Date(/Time) of Begin of First", "31/05/08", 2, 102, false},
        {"0D 78 03 434241", "Fabrication No", "ABC", 23, 0, false},
        {"0D 13 C2 3412", "Volume m3", "1.234", 2, 0, true},
        {"0D 13 D2 3412", "Volume m3", "-1.234", 2, 0, true},
        {"0B 5A BDEBDD", "Flow Temperature °C", "DDEBBD", 12, 0, false}, // error display, not digits
        {"03 13 FEFFFF", "Volume m3", "-0.002", 2, 0, true},
        {"06 13 FEFFFFFFFFFF", "Volume m3", "-0.002", 2, 0, true},
        {"07 03 0100000000000080", "Energy Wh", "-9223372036854775807", 0, 0, true},
        {"05 5B 0000B842", "Flow Temperature °C", "92", 12, 0, true},
        {"01 FD 1B 80", "Digital Input (Binary)", "-128", 19, 21, true},
        {"02 FC 03 48 52 25 74 1234", "Vif in following String - Moltiplicative Correction Factor: 10^(-2)",
         "133.3", 21, 103, true},
        {"01 7B 05", "Reserved", "5", 19, 0, true},
        {"04 FF 70 01000000", "Manufacturer Specific", "1", 0xFFFF, 0, true},
        {"04 93 FF 70 01000000", "Volume m3 - Next VIFEs and Data of This Block Are Manufacturer Specific",
         "0.001", 2, 107, true},
        {"02 6E 0C00", "Units for H.C.A.", "12", 22, 0, true},
        {"04 22 30000000", "On Time Hours", "48", 4, 0, true},
        // Plain decimal at both ends, never the exponent form.
        {"04 16 40420F00", "Volume m3", "1000000", 2, 0, true},
        {"04 10 01000000", "Volume m3", "0.000001", 2, 0, true},
    };
    // In 0D 78 03 434241 the three ASCII bytes are shown last byte first, as ABC. In 0B 5A BDEBDD
    // the nibbles B and D are not decimal digits, so the text becomes the bytes' hex form in
    // reverse order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const Walk w = walk(c.payload);
        ASSERT_EQ(w.vars.size(), 1u);
        const TVariable_MBus &v = w.vars[0];
        EXPECT_EQ(v.Desc_Type_Data, c.desc);
        // In 02 FD 48 E608, 0x08E6 = 2278 units of 10^-1 V gives 227.8. In 05 5B 0000B842 the data
        // is a 32-bit float, 0x42B80000 = 92.0. In 04 93 FF 70 01000000 the byte after VIFE 0xFF
        // does not scale the value, so 1 becomes 0.001.
        EXPECT_EQ(v.ValueStr, c.value);
        EXPECT_EQ(v.type_data, c.type);
        EXPECT_EQ(v.Type_Data_Vife, uint32_t(c.vifeType));
        // NumValue is unset only for the dates, times, the ASCII text and the non-digit BCD row;
        // every other row sets it.
        EXPECT_EQ(v.NumValue.has_value(), c.number);
        EXPECT_FALSE(v.errata);
    }
}

TEST(MbusRecordValue, NumberBesideTheLocaleText) {
    const auto data = hex("01000000");
    const auto vifes = std::vector<uint8_t>{};
    TVariable_MBus v;
    // The ',' separator changes only the text; NumValue keeps 0.001, which is 1 × 10^-3 from VIF
    // 0x13.
    Decode_Value(0x13, vifes, v, data, -1, 4, ',');
    EXPECT_EQ(v.ValueStr, "0,001");
    ASSERT_TRUE(v.NumValue.has_value());
    EXPECT_DOUBLE_EQ(double(*v.NumValue), 0.001);
}

TEST(MbusRecordFields, DifAndDifeFields) {
    struct Case {
        const char *payload;
        int64_t storage;
        uint32_t tariff;
        uint16_t subunit;
        uint32_t numdife;
        const char *dife;
        const char *dif;
        const char *function;
    };
    // DIF bit 6 is the lowest storage bit and bits 4 and 5 the function. Each DIFE adds four
    // storage bits, two tariff bits and one subunit bit above those before it. For C4 81 02 the
    // storage is 1 + (1 << 1) + (2 << 5) = 67. For 84 F0 60 the tariff is 3 + (2 << 2) = 11 and
    // the subunit 1 + (1 << 1) = 3. Ten B0 DIFEs give two set tariff bits each, 20 in all, which
    // is 0xFFFFF.
    const Case cases[] = {
        {"04 13 00000000", 0, 0, 0, 0, "", "$04", "Istantaneous value"},
        {"8C 10 13 00000000", 0, 1, 0, 1, "$10 ", "$8C", "Istantaneous value"},
        {"C4 81 02 13 00000000", 67, 0, 0, 2, "$81 $02 ", "$C4", "Istantaneous value"},
        {"84 40 13 00000000", 0, 0, 1, 1, "$40 ", "$84", "Istantaneous value"},
        {"84 F0 60 13 00000000", 0, 11, 3, 2, "$F0 $60 ", "$84", "Istantaneous value"},
        {"14 13 00000000", 0, 0, 0, 0, "", "$14", "Maximum value"},
        {"64 13 00000000", 1, 0, 0, 0, "", "$64", "Minimum value"},
        {"34 13 00000000", 0, 0, 0, 0, "", "$34", "Value during error state"},
        // ten DIFEs: 20 tariff bits do not fit the old 16-bit field
        {"84 B0 B0 B0 B0 B0 B0 B0 B0 B0 30 13 00000000", 0, 0xFFFFF, 0, 10,
         "$B0 $B0 $B0 $B0 $B0 $B0 $B0 $B0 $B0 $30 ", "$84", "Istantaneous value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const Walk w = walk(c.payload);
        ASSERT_EQ(w.vars.size(), 1u);
        const TVariable_MBus &v = w.vars[0];
        EXPECT_EQ(v.storage_number, c.storage);
        EXPECT_EQ(v.tarif, c.tariff);
        EXPECT_EQ(v.device, c.subunit);
        EXPECT_EQ(v.numdife, c.numdife);
        // Each DIFE byte is written as $XX followed by a space, so the text ends in a space; DIF
        // has no trailing space.
        EXPECT_EQ(v.DIFE, c.dife);
        EXPECT_EQ(v.DIF, c.dif);
        EXPECT_EQ(v.FunctionFieldStr, c.function);
    }
}

TEST(MbusRecordFields, VolumeRecordAsTheScanWindowShowsIt) {
    const Walk w = walk("04 13 10270000");
    ASSERT_EQ(w.vars.size(), 1u);
    const TVariable_MBus &v = w.vars[0];
    // totdati is the data bytes as they stand in the frame, and dato_A is their little-endian
    // value 0x2710.
    EXPECT_EQ(v.nbyte, 4u);
    EXPECT_EQ(v.DataFieldStr, "32 Bit Integer");
    EXPECT_EQ(v.descdim, "32 Bit Integer");
    EXPECT_EQ(v.totdati, "10270000");
    EXPECT_EQ(v.dato_A, 10000u);
    EXPECT_EQ(v.VIF, 0x13);
    // casovif names the VIF table: 0 here for a primary VIF, 1 after the 0xFD extension and 101
    // for a plain-text unit after 0xFC. PrinVIFE is -1 for this record, which has no VIFE.
    EXPECT_EQ(v.casovif, 0);
    EXPECT_EQ(v.vifvalue, 0x13);
    EXPECT_EQ(v.PrinVIFE, -1);
    EXPECT_EQ(v.datagiorno, "01/02/24");
    // Set even though this walk used the wired options.
    EXPECT_TRUE(v.Real_Wireless_Var);
    EXPECT_FALSE(v.Is_BCD);

    const Walk fd = walk("02 FD 97 1D 0000");
    EXPECT_EQ(fd.vars[0].casovif, 1);
    EXPECT_EQ(fd.vars[0].vifvalue, 0x97);
    EXPECT_EQ(fd.vars[0].VIFE, "$97 $1D ");

    // The text bytes 'H', 'R' and '%' are stored in reverse as %RH, and VIFE 0x74 after them still
    // applies its 10^-2 to 0x3412, giving 133.3.
    const Walk text = walk("02 FC 03 48 52 25 74 1234");
    EXPECT_EQ(text.vars[0].casovif, 101);
    EXPECT_EQ(text.vars[0].VIF_ASCII, "%RH");
    // DIF 0x0A is four BCD digits, so Is_BCD is set.
    EXPECT_TRUE(walk("0A 13 2301").vars[0].Is_BCD);
}

TEST(MbusRecordFields, VariableLengthTexts) {
    struct Case {
        const char *payload;
        const char *dataField;
        const char *descdim;
        uint32_t nbyte;
    };
    // LVAR 0x00–0xBF counts ASCII characters, 0xC0–0xCF positive BCD bytes, 0xD0–0xDF negative BCD
    // bytes and 0xE0–0xEF binary bytes. descdim writes a BCD length as bytes times two digits.
    const Case cases[] = {
        {"0D 78 03 434241", "Variable Length - ASCII String with 3characters",
         "Variable length: ASCII string with 3 characters", 3},
        {"0D 13 C2 3412", "Variable Length - Positive BCD Number with 4 digits",
         "Variable length: Positive BCD number with 2 *2 digits", 2},
        {"0D 13 D1 34", "Variable Length - Negative BCD Number with 2 digits",
         "Variable length: Negative BCD number with 1 *2 digits", 1},
        {"0D FD 0E E2 3412", "Variable Length - Binary Number with 2 Bytes",
         "Variable length: Binary number with 2 bytes", 2},
        // 4 x (LVAR - 0xEC) bytes: 0xF0 carries 16
        {"0D FD 0E F0 000102030405060708090A0B0C0D0E0F",
         "Variable Length - Floating Point Number with 16 Bytes",
         "Variable length: Floating Point number with 16 bytes", 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const Walk w = walk(c.payload);
        ASSERT_EQ(w.vars.size(), 1u);
        EXPECT_EQ(w.vars[0].DataFieldStr, c.dataField);
        EXPECT_EQ(w.vars[0].descdim, c.descdim);
        EXPECT_EQ(w.vars[0].nbyte, c.nbyte);
    }
}

TEST(MbusRecordWalk, VariableLengthKeepsTheRecordAlignment) {
    struct Case {
        const char *lvar;
        std::size_t bytes;
    };
    // The standard's counts; taking LVAR - 0xF0 bytes would walk into the data.
    for (const Case c :
         {Case{"F0", 16}, Case{"F4", 32}, Case{"F5", 48}, Case{"F6", 64}, Case{"E3", 3}, Case{"C5", 5}}) {
        SCOPED_TRACE(c.lvar);
        // Each byte is two hex digits, so 2 × bytes characters of '1' make that many 0x11 bytes.
        // The volume record after them decodes as 0.001 m3 only if the walk skipped exactly that
        // many.
        const std::string payload =
            std::string("0D FD 0E ") + c.lvar + " " + std::string(2 * c.bytes, '1') + " 04 13 01000000";
        const Walk w = walk(payload);
        ASSERT_EQ(w.vars.size(), 2u);
        EXPECT_EQ(w.vars[0].nbyte, c.bytes);
        EXPECT_EQ(w.vars[1].Desc_Type_Data, "Volume m3");
        EXPECT_EQ(w.vars[1].ValueStr, "0.001");
    }
}

TEST(MbusRecordWalk, EndRules) {
    struct Case {
        const char *name;
        const char *payload;
        bool wireless;
        std::size_t listed;
        int result;
        const char *stopReason;
    };
    // result() is 0 only in the row that ends in 1F, where more records follow in a later frame;
    // every other row gives 1. After 3F, 7F, 08 or VIF 7E, neither that record nor any after it is
    // listed. In wireless mode the three 2F fillers are listed beside the volume record, which
    // makes 4.
    const Case cases[] = {
        {"wired filler is skipped", "2F 2F 04 13 01000000 2F", false, 1, 1, ""},
        {"wireless filler is a placeholder", "2F 2F 04 13 01000000 2F", true, 4, 1, ""},
        {"more records follow", "04 13 01000000 1F AABB", false, 1, 0,
         "Errore Frame dati costruttore non analizzabili"},
        {"manufacturer data", "04 13 01000000 0F AABBCC", false, 1, 1,
         "Errore Frame dati costruttore non analizzabili"},
        {"special DIF", "04 13 01000000 3F 13 01000000", false, 1, 1, "Errore tipo di dati non analizzabili"},
        {"DIF 0x7F", "7F 13 01000000", false, 0, 1, "Errore tipo di dati non analizzabili"},
        {"selection for readout", "08 13 04 13 01000000", false, 0, 1, "Non analizabile"},
        {"any VIF", "04 7E 01000000 04 13 01000000", false, 0, 1, "Any VIF"},
        {"special function with DIFE is skipped", "8F 00 13 04 13 01000000", false, 1, 1, ""},
        {"reserved LVAR is listed and the walk goes on", "0D 13 FB 04 13 01000000", false, 2, 1, ""},
        {"empty payload", "", false, 0, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w = walk(c.payload, c.wireless);
        EXPECT_EQ(w.vars.size(), c.listed);
        EXPECT_EQ(w.result.result(), c.result);
        EXPECT_EQ(w.result.stopReason, c.stopReason);
    }
    // A wireless filler is listed as a record that is neither real nor in error, which sets it
    // apart from the volume record after it.
    const Walk filler = walk("2F 04 13 01000000", true);
    EXPECT_FALSE(filler.vars[0].Real_Wireless_Var);
    EXPECT_FALSE(filler.vars[0].errata);
    EXPECT_TRUE(filler.vars[1].Real_Wireless_Var);

    const Walk more = walk("04 13 01000000 1F AABB");
    // The two bytes after 1F are counted as manufacturer data.
    EXPECT_EQ(more.result.manufacturerDataBytes, 2u);

    const Walk reserved = walk("0D 13 FB 04 13 01000000");
    // The record with reserved LVAR 0xFB is listed in error without a value, and the volume record
    // right after it still decodes.
    EXPECT_TRUE(reserved.vars[0].errata);
    EXPECT_EQ(reserved.vars[0].sterror, "Non analizabile");
    EXPECT_EQ(reserved.vars[0].DataFieldStr, "Variable Length - Reserved");
    EXPECT_FALSE(reserved.vars[0].NumValue.has_value());
}

// Whatever the bytes say, nothing is read past the payload: the record that
// would run past it is listed with the reason and ends the walk.
TEST(MbusRecordWalk, SafeFormsEndTheWalkWithAnErroredRecord) {
    struct Case {
        const char *name;
        const char *payload;
        const char *reason;
        const char *data; // totdati of the errored record
    };
    // totdati keeps whatever data bytes were present, 0100 or 4142, and is empty when the record
    // stopped before its data. In the eleven-byte rows each 80 carries the extension bit and the
    // final 00 is the eleventh extension byte.
    const Case cases[] = {
        {"data past the end", "04 13 01000000 04 13 0100", "truncated", "0100"},
        {"missing DIFE", "04 13 01000000 84", "truncated", ""},
        {"missing VIF", "04 13 01000000 84 00", "truncated", ""},
        {"missing VIFE", "04 13 01000000 04 93", "truncated", ""},
        {"plain-text unit past the end", "04 13 01000000 02 FC 05 4142", "truncated", ""},
        {"plain-text length byte missing", "04 13 01000000 02 FC", "truncated", ""},
        {"missing LVAR", "04 13 01000000 0D 13", "truncated", ""},
        {"LVAR data past the end", "04 13 01000000 0D 78 05 4142", "truncated", "4142"},
        {"eleven DIFEs", "04 13 01000000 84 80 80 80 80 80 80 80 80 80 80 00 13 00000000", "too many DIFEs",
         ""},
        {"eleven VIFEs", "04 13 01000000 04 93 80 80 80 80 80 80 80 80 80 80 00 00000000", "too many VIFEs",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w = walk(c.payload);
        // Only the good record and the errored one are listed, and the walk still reports 1.
        ASSERT_EQ(w.vars.size(), 2u);
        EXPECT_FALSE(w.vars[0].errata);
        const TVariable_MBus &e = w.vars[1];
        EXPECT_TRUE(e.errata);
        EXPECT_EQ(e.sterror, c.reason);
        EXPECT_EQ(e.totdati, c.data);
        EXPECT_TRUE(e.ValueStr.empty());
        EXPECT_FALSE(e.NumValue.has_value());
        EXPECT_EQ(w.result.result(), 1);
    }
    // Ten extension bytes are still a record.
    EXPECT_FALSE(walk("84 80 80 80 80 80 80 80 80 80 00 13 00000000").vars[0].errata);
    EXPECT_FALSE(walk("04 93 80 80 80 80 80 80 80 80 80 00 00000000").vars[0].errata);
}

TEST(MbusHelpers, ManufacturerMediumAndNumbers) {
    // Each letter is a five-bit field plus 64: 0x2C2D splits into 11, 1 and 13, which read as K, A
    // and M. A zero field shows as ?.
    EXPECT_EQ(Trova_Man(0x2C2D), "KAM");
    EXPECT_EQ(Trova_Man(0x0421), "AAA");
    EXPECT_EQ(Trova_Man(0x0401), "A?A");
    EXPECT_EQ(Trova_Man(0x0000), "???");
    struct MediumCase {
        uint32_t code;
        const char *text;
    };
    // Codes 0, 21 and 26 all read as Other, and the texts keep their trailing space or dot as
    // given.
    for (const MediumCase c : {MediumCase{21, "Other"}, MediumCase{0, "Other"}, MediumCase{7, "Water"},
                               MediumCase{8, "Heat Cost Allocator."}, MediumCase{12, "Heat (inlet) "},
                               MediumCase{25, "A/D Converter"}, MediumCase{26, "Other"}})
        EXPECT_EQ(Medium_Text(c.code), c.text) << c.code;

    const auto negative = hex("23F1");
    // Read last byte first, 23 F1 is F123; the high nibble F marks a negative number, so the
    // result is -123.
    EXPECT_EQ(BCD_To_Int64(negative, 2), -123);
    // Read last byte first, the bytes 00 00 12 34 56 78 give 12345678.
    const auto positive = hex("785634120000");
    EXPECT_EQ(BCD_To_Int64(positive, 6), 12345678);
    // Pads to two digits but does not cut 127 down.
    EXPECT_EQ(Two_Digits(5), "05");
    EXPECT_EQ(Two_Digits(127), "127");
    // The hex digits are not padded to eight, but 0x05 still gives two digits, and the digit E
    // shows as a letter.
    EXPECT_EQ(secondaryAddressText(0x12345678), "12345678");
    EXPECT_EQ(secondaryAddressText(0x01234567), "1234567");
    EXPECT_EQ(secondaryAddressText(0x05), "05");
    EXPECT_EQ(secondaryAddressText(0x050002E5), "50002E5");
}

TEST(MbusLongFrame, EachFailedCheckHasItsReason) {
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        const char *reason; // part of the text; empty when the frame is valid
    };
    // Copies the frame and sets one byte, so each case breaks one field of an otherwise valid
    // frame.
    auto with = [](std::vector<uint8_t> f, std::size_t i, uint8_t b) {
        f[i] = b;
        return f;
    };
    // Bytes 0 and 3 are the start bytes, byte 2 is an L field, the checksum is second to last and
    // the stop byte last. longer adds one byte, so the length no longer equals L + 6.
    const auto good = longFrame("04 13 01000000");
    auto longer = good;
    longer.push_back(0x16);
    // longFrame without records is 21 bytes: four header bytes, C, A and CI, the 12-byte fixed
    // header, the checksum and the stop byte. The check needs at least 22.
    const Case cases[] = {
        {"valid", good, ""},
        {"start byte", with(good, 0, 0x10), "start bytes"},
        {"second start byte", with(good, 3, 0x10), "start bytes"},
        {"L fields", with(good, 2, good[2] + 1), "L fields differ"},
        {"L against length", longer, "does not match the frame length"},
        {"stop byte", with(good, good.size() - 1, 0x17), "stop byte"},
        {"checksum", with(good, good.size() - 2, good[good.size() - 2] + 1), "checksum"},
        {"21 bytes", longFrame(""), "below the 22"},
        {"single ack", {0xE5}, "start bytes"},
        {"empty", {}, "start bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FrameCheck check = checkLongFrame(c.frame);
        // An empty reason means the frame must pass; find of an empty string always matches, so
        // the second check then holds whatever the text says.
        EXPECT_EQ(check.ok, *c.reason == 0);
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
}

TEST(MbusLongFrame, FixedHeaderAndRecords) {
    const auto frame = longFrame("04 13 10270000 1F 00");
    // The header values checked below are the ones longFrame writes around the payload; only the
    // records come from the payload itself.
    const WiredDecode d = decodeWiredFrame(frame, mbus_test::options());
    ASSERT_TRUE(d.check.ok) << d.check.reason;
    const TSlave_MBus &s = d.slave;
    EXPECT_EQ(s.Primary_Addresss, 5);
    EXPECT_EQ(s.Secondary_Addresss, "12345678");
    EXPECT_EQ(s.Manufacture, 0x2C2Du);
    EXPECT_EQ(s.descManufacture, "KAM");
    EXPECT_EQ(s.Version, 1u);
    EXPECT_EQ(s.Medium, 7u);
    EXPECT_EQ(s.descmedium, "Water");
    EXPECT_EQ(s.Status, 0u);
    ASSERT_EQ(s.List_Var.size(), 1u);
    // The 1F record ends the walk and sets MoreRecordsFollow, and the 00 after it is not listed.
    EXPECT_TRUE(s.MoreRecordsFollow);

    // At 22 bytes the one byte after the fixed header is walked as a DIF.
    const WiredDecode minimal = decodeWiredFrame(longFrame("1F"), mbus_test::options());
    ASSERT_TRUE(minimal.check.ok);
    EXPECT_TRUE(minimal.slave.MoreRecordsFollow);
    EXPECT_TRUE(minimal.slave.List_Var.empty());
}

TEST(MbusLongFrame, FurtherFramesOfTheSameSlave) {
    std::vector<TSlave_MBus> slaves;
    const auto first = longFrame("04 13 01000000 1F");
    const auto second = longFrame("04 13 02000000 04 13 03000000");
    // An index of -1 asks for a new slave; the index returned is then passed back so that the next
    // frame's records go to that same slave.
    const AddResult a = Add_Wired_Slave(slaves, -1, first, mbus_test::options());
    EXPECT_EQ(a.index, 0);
    // endFlag is 0 while a 1F says more frames follow, and 1 once a frame ends without one; the
    // second frame's two records bring the list to 3.
    EXPECT_EQ(a.endFlag, 0);
    const AddResult b = Add_Wired_Slave(slaves, a.index, second, mbus_test::options());
    EXPECT_EQ(b.index, 0);
    EXPECT_EQ(b.endFlag, 1);
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_EQ(slaves[0].List_Var.size(), 3u);
    EXPECT_FALSE(slaves[0].MoreRecordsFollow);

    auto broken = second;
    broken.back() = 0x00;
    // With its stop byte overwritten the frame fails its check, so no slave is added and the index
    // stays -1.
    const AddResult refused = Add_Wired_Slave(slaves, -1, broken, mbus_test::options());
    EXPECT_EQ(refused.index, -1);
    EXPECT_FALSE(refused.check.ok);
    EXPECT_EQ(slaves.size(), 1u);
}
