/*
 * Builds the lookup tables that turn meter-bus VIF and VIFE codes into a text, a scaled flag with
 * a power-of-ten exponent, and a numeric code. There is one table for primary VIFs, one each for
 * the 0xFD and 0xFB extensions, and one of combinable VIFE suffixes. Each builder fills its table
 * range by range through two helpers, so a later call overwrites an earlier one for the same
 * codes. The two extension builders rely on this by first marking all 128 codes Reserved. Each
 * table is built once, on first use, in a function-local static and then handed out by reference.
 */
#include "core/mbus/vif_tables.hpp"

#include <initializer_list>

namespace velmoran::mbus::tables {

namespace {

// A range whose value is scaled by 10^(n + offset), n counting from the range's first code.
void scaled(Table &t, int lo, int hi, const char *text, int offset, int code) {
    // The exponent rises by one per code: Volume m3 at 0x10 to 0x17 with offset -6 gives 10^-6 at
    // 0x10 and 10^-3 at 0x13. Every code of the range shares the one numeric code.
    for (int x = lo; x <= hi; ++x)
        t[x] = Entry{text, true, static_cast<int8_t>(x - lo + offset), static_cast<int16_t>(code)};
}

// A range with one text per code (or one text for all) and no scale.
void plain(Table &t, int lo, int hi, std::initializer_list<const char *> texts, int code) {
    // With one text, every code gets it. Otherwise texts needs hi - lo + 1 entries indexed by x -
    // lo: in plain(t, 0x20, 0x23, …), 0x22 gets the third text. Entries are unscaled with exponent
    // 0.
    for (int x = lo; x <= hi; ++x)
        t[x] = Entry{texts.size() == 1 ? *texts.begin() : texts.begin()[x - lo], false, 0,
                     static_cast<int16_t>(code)};
}

// Fills 0x00 to 0x7F, one range after another. Each range carries one category code, e.g. 0 for
// every Energy Wh code.
Table buildPrimary() {
    Table t;
    // 0x00 means 10^-3 Wh and 0x07 means 10^4 Wh.
    scaled(t, 0x00, 0x07, "Energy Wh", -3, 0);
    scaled(t, 0x08, 0x0F, "Energy J", 0, 1);
    scaled(t, 0x10, 0x17, "Volume m3", -6, 2);
    scaled(t, 0x18, 0x1F, "Mass kg", -3, 3);
    plain(t, 0x20, 0x23, {"On Time Seconds", "On Time Minutes", "On Time Hours", "On Time Days"}, 4);
    plain(t, 0x24, 0x27,
          {"Operating Time Seconds", "Operating Time Minutes", "Operating Time Hours", "Operating Time Days"},
          5);
    scaled(t, 0x28, 0x2F, "Power W", -3, 6);
    scaled(t, 0x30, 0x37, "Power J/h", 0, 7);
    scaled(t, 0x38, 0x3F, "Volume Flow m3/h", -6, 8);
    scaled(t, 0x40, 0x47, "Volume Flow ext. m3/min", -7, 9);
    scaled(t, 0x48, 0x4F, "Volume Flow ext. m3/s", -9, 10);
    scaled(t, 0x50, 0x57, "Mass Flow kg/h", -3, 11);
    // The temperature and pressure ranges span only four codes, so their exponent runs from -3 to
    // 0.
    scaled(t, 0x58, 0x5B, "Flow Temperature °C", -3, 12);
    scaled(t, 0x5C, 0x5F, "Return Temperature °C", -3, 13);
    scaled(t, 0x60, 0x63, "Temperature Difference K", -3, 14);
    scaled(t, 0x64, 0x67, "External Temperature °C", -3, 15);
    scaled(t, 0x68, 0x6B, "Pressure bar", -3, 16);
    plain(t, 0x6C, 0x6D, {""}, 20); // the text depends on the data field
    plain(t, 0x6E, 0x6E, {"Units for H.C.A."}, 22);
    plain(t, 0x6F, 0x6F, {""}, -1);
    plain(t, 0x70, 0x73,
          {"Averaging Duration Seconds", "Averaging Duration Minutes", "Averaging Duration Hours",
           "Averaging Duration Days"},
          17);
    plain(t, 0x74, 0x77,
          {"Actuality Duration Seconds", "Actuality Duration Minutes", "Actuality Duration Hours",
           "Actuality Duration Days"},
          18);
    plain(t, 0x78, 0x78, {"Fabrication No"}, 23);
    plain(t, 0x79, 0x79, {"Identification"}, 24);
    plain(t, 0x7A, 0x7A, {"Bus Address"}, 25);
    plain(t, 0x7B, 0x7B, {"Reserved"}, 19); // replaced by the 0xFB table when a VIFE follows
    plain(t, 0x7C, 0x7C, {"Vif in following String"}, 21);
    plain(t, 0x7D, 0x7D, {"Reserved"}, 19); // replaced by the 0xFD table when a VIFE follows
    plain(t, 0x7E, 0x7E, {"Any VIF"}, -1);
    plain(t, 0x7F, 0x7F, {"Manufacturer Specific"}, -1);
    return t;
}

// All codes start as Reserved with code 0, so gaps such as 0x23 and 0x76 to 0x7F keep that. The
// scaled ranges and single entries then overwrite their own codes.
Table buildFD() {
    Table t;
    plain(t, 0x00, 0x7F, {"Reserved"}, 0);
    scaled(t, 0x00, 0x03, "Credit of (currency units)", -3, 1);
    scaled(t, 0x04, 0x07, "Debit of (currency units)", -3, 2);
    const char *singles[] = {"Unique message Identification",
                             "Device Type",
                             "Manufacturer",
                             "Parameter Set Identification",
                             "Model Version",
                             "Hardware Version Number",
                             "Metrology (Firmware) Version Number",
                             "Other Software Version Number",
                             "Customer LOcation",
                             "Customer",
                             "Access Code User",
                             "Access Code Operator",
                             "Access Code System Operator",
                             "Access Code Developer",
                             "Password",
                             "Error Flag (Binary)",
                             "Error Mask"};
    // The 17 texts fill 0x08 to 0x18, numbered 3 to 19: 0x08 gets 3 and 0x18 (Error Mask) gets 19.
    for (int i = 0; i < 17; ++i)
        plain(t, 0x08 + i, 0x08 + i, {singles[i]}, 3 + i);
    plain(t, 0x19, 0x19, {"Security Key"}, 126);
    plain(t, 0x1A, 0x1A, {"Digital Output (Binary)"}, 20);
    plain(t, 0x1B, 0x1B, {"Digital Input (Binary)"}, 21);
    plain(t, 0x1C, 0x1C, {"Baudrate [Baud]"}, 22);
    plain(t, 0x1D, 0x1D, {"Responce Delay Time [Bit-Times]"}, 23);
    plain(t, 0x1E, 0x1E, {"Retry"}, 24);
    plain(t, 0x1F, 0x1F, {"Remote Control (Device Specific e.g. Gas Value)"}, 127);
    plain(t, 0x20, 0x20, {"First Storage Number for Cyclic Storage"}, 25);
    plain(t, 0x21, 0x21, {"Last Storage Number for Cyclic Storage"}, 26);
    plain(t, 0x22, 0x22, {"Size of Storage Block"}, 27);
    plain(t, 0x24, 0x27,
          {"Storage Interval Second(s)", "Storage Interval Minute(s)", "Storage Interval Hour(s)",
           "Storage Interval Day(s)"},
          28);
    plain(t, 0x28, 0x28, {"Storage Interval Month(s)"}, 29);
    plain(t, 0x29, 0x29, {"Storage Interval Year(s)"}, 30);
    plain(t, 0x2A, 0x2A, {"Operator Specific Data"}, 128);
    plain(t, 0x2B, 0x2B, {"Time Point Second (0 to 59)"}, 129);
    plain(t, 0x2C, 0x2F,
          {"Duration Since Last Readout Second(s)", "Duration Since Last Readout Minute(s)",
           "Duration Since Last Readout Hour(s)", "Duration Since Last Readout Day(s)"},
          31);
    plain(t, 0x30, 0x30, {"Start (Date/Time) of Tariff"}, 32);
    plain(t, 0x31, 0x33,
          {"Duration of Tariff Minute(s)", "Duration of Tariff Hour(s)", "Duration of Tariff Day(s)"}, 33);
    plain(t, 0x34, 0x37,
          {"Period of Tariff Second(s)", "Period of Tariff Minute(s)", "Period of Tariff Hour(s)",
           "Period of Tariff Day(s)"},
          34);
    plain(t, 0x38, 0x38, {"Period of Tariff Month(s)"}, 35);
    plain(t, 0x39, 0x39, {"Period of Tariff Year(s)"}, 36);
    plain(t, 0x3A, 0x3A, {"Dimensionless / No VIF"}, 37);
    plain(t, 0x3B, 0x3B, {"Data Container for Wireless M-Bus Protocol"}, 130);
    plain(t, 0x3C, 0x3F,
          {"Period of Nominal Data Transmissions Second(s)", "Period of Nominal Data Transmissions Minute(s)",
           "Period of Nominal Data Transmissions Hour(s)", "Period of Nominal Data Transmissions Day(s)"},
          131);
    // Sixteen codes each, so volts run from 10^-9 at 0x40 to 10^6 at 0x4F, and amperes from 10^-12
    // at 0x50 to 10^3 at 0x5F.
    scaled(t, 0x40, 0x4F, "Electric Units Volts", -9, 38);
    scaled(t, 0x50, 0x5F, "Electric Units A", -12, 39);
    const char *counters[] = {"Reset Counter",
                              "Cumulation Counter",
                              "Control Signal",
                              "Day of Week",
                              "Week Number",
                              "Time Point of Day Change",
                              "State of Parameter Activation",
                              "Special Supplier Information"};
    // 0x60 to 0x67, numbered 40 to 47.
    for (int i = 0; i < 8; ++i)
        plain(t, 0x60 + i, 0x60 + i, {counters[i]}, 40 + i);
    plain(t, 0x68, 0x6B,
          {"Duration Since Last Cumulation Hour(s)", "Duration Since Last Cumulation Day(s)",
           "Duration Since Last Cumulation Month(s)", "Duration Since Last Cumulation Year(s)"},
          48);
    plain(t, 0x6C, 0x6F,
          {"Operating Time Battery Hour(s)", "Operating Time Battery Day(s)",
           "Operating Time Battery Month(s)", "Operating Time Battery Year(s)"},
          49);
    plain(t, 0x70, 0x70, {"Date and Time of Battery Change"}, 50);
    plain(t, 0x71, 0x71, {"RF Level Units: dBm"}, 132);
    plain(t, 0x72, 0x72, {"Daylight Savings (Beginning, Ending, Deviation) Data Type K"}, 133);
    plain(t, 0x73, 0x73, {"Listening Window Management Data Type L"}, 134);
    plain(t, 0x74, 0x74, {"Remaining Battery Life Time (Days)"}, 135);
    plain(t, 0x75, 0x75, {"Number Times the Meter Was Stopped"}, 136);
    return t;
}

// Same Reserved-first fill as the 0xFD table. Many ranges here are only two codes wide: Energy MWh
// gives 10^-1 at 0x00 and 10^0 at 0x01.
Table buildFB() {
    Table t;
    plain(t, 0x00, 0x7F, {"Reserved"}, 0);
    scaled(t, 0x00, 0x01, "Energy MWh", -1, 51);
    scaled(t, 0x02, 0x03, "Reactive Energy kVARh", 0, 137);
    scaled(t, 0x04, 0x05, "Apparent Energy kVAh", 0, 138);
    scaled(t, 0x08, 0x09, "Energy GJ", -1, 52);
    scaled(t, 0x0C, 0x0F, "Energy MCal", -1, 139);
    // Unlike the primary table's Volume m3, this one starts at 10^2, so 0x11 means 10^3 m3.
    scaled(t, 0x10, 0x11, "Volume m3", 2, 53);
    scaled(t, 0x14, 0x17, "Reactive Power kVAR", -3, 140);
    scaled(t, 0x18, 0x19, "Volume t", 2, 54);
    scaled(t, 0x1A, 0x1B, "Relative Humidity %", -1, 141);
    plain(t, 0x20, 0x20, {"Volume Feet 3"}, 142);
    const char *volumes[] = {"Volume 0,1 Feet 3",
                             "Volume 0,1 American Gallon",
                             "Volume 1 American Gallon",
                             "Volume Flow 0,001 American Gallon/min",
                             "Volume Flow 1 American Gallon/min",
                             "Volume Flow 1 American Gallon/h"};
    // 0x21 to 0x26, numbered 55 to 60; 0x20 was given its own code just above.
    for (int i = 0; i < 6; ++i)
        plain(t, 0x21 + i, 0x21 + i, {volumes[i]}, 55 + i);
    scaled(t, 0x28, 0x29, "Power MW", -1, 61);
    plain(t, 0x2A, 0x2A, {"Phase U-U (Volt. to Volt.)"}, 143);
    plain(t, 0x2B, 0x2B, {"Phase U-I (Volt. to Current)"}, 144);
    scaled(t, 0x2C, 0x2F, "Frequency Hz", -3, 145);
    scaled(t, 0x30, 0x31, "Power GJ/h", -1, 62);
    scaled(t, 0x34, 0x37, "Apparent Power kVA", -3, 146);
    scaled(t, 0x58, 0x5B, "Flow Temperature °F", -3, 63);
    scaled(t, 0x5C, 0x5F, "Return Temperature °F", -3, 64);
    scaled(t, 0x60, 0x63, "Temperature Difference °F", -3, 65);
    scaled(t, 0x64, 0x67, "External Temperature °F", -3, 66);
    scaled(t, 0x70, 0x73, "Cold / Warm Temperature Limit °F", -3, 67);
    scaled(t, 0x74, 0x77, "Cold / Warm Temperature Limit °C", -3, 68);
    scaled(t, 0x78, 0x7F, "Cum. Max. of Active Power W", -3, 69);
    return t;
}

// Suffixes indexed by the VIFE's low seven bits. Codes not named below, such as 0x08 to 0x0A and
// 0x10 to 0x14, stay as the array was constructed.
std::array<Combinable, 128> buildCombinable() {
    std::array<Combinable, 128> t;
    // Writes only suffix and code; the date, scaled and exponent fields are set separately where a
    // code needs them.
    auto set = [&t](int x, const char *suffix, int code) {
        t[x].suffix = suffix;
        t[x].code = static_cast<int16_t>(code);
    };
    const char *errors[] = {" - None",
                            " - Too Many DIFEs",
                            " - Storage Number not Implemented",
                            " - Unit Number not Implemented",
                            " - Tariff Number not Implemented",
                            " - Function not Implemented",
                            " - Data Class not Implemented",
                            " - Data Size not Implemented"};
    // 0x00 to 0x07 are error suffixes numbered 108 to 115.
    for (int i = 0; i < 8; ++i)
        set(i, errors[i], 108 + i);
    set(0x0B, " - Too Many VIFEs", 116);
    set(0x0C, " - Illegal VIF-Group", 117);
    set(0x0D, " - Illegal VIF-Exponent", 118);
    set(0x0E, " - VIF / DIF Mismatch", 119);
    set(0x0F, " - Unimplemented Action", 120);
    set(0x15, " - No Data Available (Undefined Value)", 121);
    set(0x16, " - Data Overflow", 122);
    set(0x17, " - Data Underflow", 123);
    set(0x18, " - Data Error", 124);
    set(0x1C, " - Premature End of Record", 125);
    const char *per[] = {" - Per Second", " - Per Minute", " - Per Hour", " - Per Day",
                         " - Per Week",   " - Per Month",  " - Per Year", " - Per Revolution / Measurement"};
    // 0x20 to 0x27 are per-time suffixes numbered 70 to 77. Each input-channel pair and
    // output-channel pair that follows shares one code.
    for (int i = 0; i < 8; ++i)
        set(0x20 + i, per[i], 70 + i);
    set(0x28, " - Increment per Input Pulse on Input Channel 0", 78);
    set(0x29, " - Increment per Input Pulse on Input Channel 1", 78);
    set(0x2A, " - Increment per Output Pulse on Output Channel 0", 79);
    set(0x2B, " - Increment per Output Pulse on Output Channel 1", 79);
    const char *perUnit[] = {
        " - Per Liter",    " - Per m3",          " - Per kg", " - Per K (Kelvin)",
        " - Per kWh",      " - Per GJ",          " - Per kW", " - Per (K*l)(Kelvin * Litre)",
        " - Per V (Volt)", " - Per (A) (Ampere)"};
    for (int i = 0; i < 10; ++i)
        set(0x2C + i, perUnit[i], 80 + i);
    set(0x36, " - Multiplied by s", 90);
    set(0x37, " - Multiplied by s / V", 91);
    set(0x38, " - Multiplied by s / A", 92);
    set(0x39, " - Start Date (/Time) of", 93);
    set(0x3A, " - VIF Contains Uncorrect Unit or Value at Metering Conditions Instead of Converted Unit", 94);
    set(0x3B, " - Accumulation Only if Positive Contributions (Forward Flow Contribution)", 95);
    set(0x3C, " - Accumulation of abs Value Only if Negative Contributions (Backward Flow)", 96);
    set(0x3D, " - Reserved for Alternate non-metric Unit System (according to Annex C)", 147);
    set(0x3E, " - Value at Base Conditions", 148);
    // One pass per limit: the first letter picks base 0x40 for Lower or 0x48 for Upper, and
    // offsets 0, 1, 2, 3, 6 and 7 get matching texts. Offsets 4 and 5 are not set in this loop.
    for (const char *limit : {"Lower", "Upper"}) {
        const int base = limit[0] == 'L' ? 0x40 : 0x48;
        const bool lower = base == 0x40;
        set(base, lower ? " - Lower Limit Value" : " - Upper Limit Value", 97);
        set(base + 1, lower ? " - # of Exceeds of Lower Limit" : " - # of Exceeds of Upper Limit", 98);
        set(base + 2,
            lower ? " - Date(/Time) of Begin of First Lower Limit Exceed"
                  : " - Date(/Time) of Begin of First Upper Limit Exceed",
            99);
        set(base + 3,
            lower ? " - Date(/Time) of End of First Lower Limit Exceed"
                  : " - Date(/Time) of End of First Upper Limit Exceed",
            99);
        set(base + 6,
            lower ? " - Date(/Time) of Begin of Last Lower Limit Exceed"
                  : " - Date(/Time) of Begin of Last Upper Limit Exceed",
            99);
        set(base + 7,
            lower ? " - Date(/Time) of End of Last Lower Limit Exceed"
                  : " - Date(/Time) of End of Last Upper Limit Exceed",
            99);
        // The begin and end entries are flagged as dates: 0x42, 0x43, 0x46, 0x47, 0x4A, 0x4B, 0x4E
        // and 0x4F.
        for (int d : {2, 3, 6, 7})
            t[base + d].date = true;
    }
    const char *durations[] = {" - Duration 00 of First Lower Limit Exceed",
                               " - Duration 01 of First Lower Limit Exceed",
                               " - Duration 02 of First Lower Limit Exceed",
                               " - Duration 03 of First Lower Limit Exceed",
                               " - Duration 00 of Last Lower Limit Exceed",
                               " - Duration 01 of Last Lower Limit Exceed",
                               " - Duration 02 of Last Lower Limit Exceed",
                               " - Duration 03 of Last Lower Limit Exceed",
                               " - Duration 00 of First Upper Limit Exceed",
                               " - Duration 01 of First Upper Limit Exceed",
                               " - Duration 02 of First Upper Limit Exceed",
                               " - Duration 03 of First Upper Limit Exceed",
                               " - Duration 00 of Last Upper Limit Exceed",
                               " - Duration 01 of Last Upper Limit Exceed",
                               " - Duration 02 of Last Upper Limit Exceed",
                               " - Duration 03 of Last Upper Limit Exceed",
                               " - Duration 00 of First",
                               " - Duration 01 of First",
                               " - Duration 02 of First",
                               " - Duration 03 of First",
                               " - Duration 00 of Last",
                               " - Duration 01 of Last",
                               " - Duration 02 of Last",
                               " - Duration 03 of Last"};
    // 24 texts fill 0x50 to 0x67. The first 16, which name a lower or upper limit, take code 100;
    // the last 8 take 101.
    for (int i = 0; i < 24; ++i)
        set(0x50 + i, durations[i], i < 16 ? 100 : 101);
    set(0x68, " - Value During Lower Limit Exceed", 149);
    set(0x6C, " - Value During Upper Limit Exceed", 149);
    set(0x69, " - Leakage Values", 150);
    set(0x6D, " - Overflow Values", 151);
    set(0x6A, " - Date(/Time) of Begin of First", 102);
    set(0x6B, " - Date(/Time) of End of First", 102);
    set(0x6E, " - Date(/Time) of Begin of Last", 102);
    set(0x6F, " - Date(/Time) of End of Last", 102);
    // The four begin and end codes set just above are flagged as dates.
    for (int d : {0x6A, 0x6B, 0x6E, 0x6F})
        t[d].date = true;
    const char *factors[] = {
        " - Moltiplicative Correction Factor: 10^(-6)", " - Moltiplicative Correction Factor: 10^(-5)",
        " - Moltiplicative Correction Factor: 10^(-4)", " - Moltiplicative Correction Factor: 10^(-3)",
        " - Moltiplicative Correction Factor: 10^(-2)", " - Moltiplicative Correction Factor: 10^(-1)",
        " - Moltiplicative Correction Factor: 10^(0)",  " - Moltiplicative Correction Factor: 10^(1)"};
    // Multiplicative factors, all marked scaled: the exponent is i - 6, so 0x70 gives 10^-6 and
    // 0x77 gives 10^1, matching their texts.
    for (int i = 0; i < 8; ++i) {
        set(0x70 + i, factors[i], 103);
        t[0x70 + i].scaled = true;
        t[0x70 + i].exponent = static_cast<int8_t>(i - 6);
    }
    const char *constants[] = {" - Additive Correction Constant: 10^(-3) * Unit of VIF",
                               " - Additive Correction Constant: 10^(-2) * Unit of VIF",
                               " - Additive Correction Constant: 10^(-1) * Unit of VIF",
                               " - Additive Correction Constant: 10^(0) * Unit of VIF"};
    // Additive constants, marked scaled: 0x78 gives 10^-3, up to 0x7B with 10^0.
    for (int i = 0; i < 4; ++i) {
        set(0x78 + i, constants[i], 104);
        t[0x78 + i].scaled = true;
        t[0x78 + i].exponent = static_cast<int8_t>(i - 3);
    }
    set(0x7C, "", -1); // the following VIFE carries the text
    set(0x7D, " - Multiplicative Cerrection Factor: 10^(3)", 105);
    // 0x7D is the only factor above 10^1, with exponent 3.
    t[0x7D].scaled = true;
    t[0x7D].exponent = 3;
    set(0x7E, " - Future Value", 106);
    set(0x7F, " - Next VIFEs and Data of This Block Are Manufacturer Specific", 107);
    return t;
}

} // namespace

// Built on the first call; the language initialises a function-local static once, and later calls
// return the same table.
const Table &primary() {
    static const Table t = buildPrimary();
    return t;
}

const Table &extensionFD() {
    static const Table t = buildFD();
    return t;
}

const Table &extensionFB() {
    static const Table t = buildFB();
    return t;
}

const std::array<Combinable, 128> &combinable() {
    static const std::array<Combinable, 128> t = buildCombinable();
    return t;
}

// The top bit of the VIFE is masked off first, so 0x81 and 0x01 both give "At Phase L1". 0x01 to
// 0x07 index the seven phase texts, 0x10 gives the absolute count, and anything else gives
// Reserved.
const char *phaseSuffix(uint8_t vife) {
    static const char *phases[] = {" - At Phase L1",
                                   " - At Phase L2",
                                   " - At Phase L3",
                                   " - At Neutral (N)",
                                   " - Between Phase L1 and L2",
                                   " - Between Phase L2 and L3",
                                   " - Between Phase L3 and L1"};
    const uint8_t x = vife & 0x7F;
    if (x >= 1 && x <= 7)
        return phases[x - 1];
    if (x == 0x10)
        return " - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)";
    return " - Reserved";
}

// Data field codes 2, 3, 4 and 6 pick the date or time type, e.g. 4 gives Type F; any other code
// gives an empty text.
const char *timePointText(int dataField) {
    switch (dataField) {
    case 2:
        return "Time Point Date (Type G)";
    case 4:
        return "Time Point Date and Time (Type F)";
    case 3:
        return "Time Point Extended Time Point (Type J)";
    case 6:
        return "Time Point Extended Date and Time Point (Type I)";
    default:
        return "";
    }
}

} // namespace velmoran::mbus::tables
