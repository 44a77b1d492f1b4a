/*
 * Builds a project's EDE object list and file text. It reads the device instance and the name
 * length from ParGen.xml, loads the read and write tables from BACnet_Slave.xml, and turns each
 * filled row into one object. It then renders fixed header lines followed by one
 * semicolon-separated line per object, each ending in CR LF. exportEde writes that text atomically
 * and turns a files::FileError into the outcome's message instead of throwing. localNow and
 * parseLocalTime supply the time that the time stamp line shows.
 */
#include "core/bacnet/ede.hpp"

#include "core/bacnet/object_types.hpp"
#include "core/bacnet/slave.hpp"
#include "core/common/files.hpp"
#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/settings/pargen.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <array>
#include <cstdio>
#include <ctime>

namespace velmoran::bacnet {

namespace fs = std::filesystem;

namespace {

/// A field text that cannot shift the file's columns: ";" and line breaks become blanks.
std::string field(std::string_view s) {
    // Characters are replaced in place, so the length stays the same and a later cut to the name
    // length counts the same characters. For example, "a;b" becomes "a b".
    std::string out(s);
    for (char &c : out)
        if (c == ';' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

/// What ParGen.xml says about the device: instance and name length.
struct Device {
    // Stays empty when ParGen.xml is missing, which leaves an empty second column in every object
    // line; nameLength keeps 16 unless the settings' flag raises it.
    std::string instance;
    std::size_t nameLength = 16;
};

Device readDevice(const fs::path &parGen, int productType) {
    Device d;
    std::error_code ec;
    // The error_code form means a failed existence test is treated as a missing file, not thrown;
    // the defaults then apply.
    if (!fs::exists(parGen, ec))
        return d;
    // A damaged file refuses the export: its instance would be guessed.
    settings::ParGen s = settings::readParGen(parGen, productType);
    // The product code as the check and the image read it: an MS/TP device
    // answers with its serial instance.
    bool serial = !settings::isBacnetIpCode(s.text("Select_Product_Code"));
    // The product code picks the element: a code that isBacnetIpCode rejects reads the serial
    // instance, any other reads the IP one.
    const char *element = serial ? "BACnet_Ser_DEV_IDE" : "BACnet_DEV_IDE";
    if (!s.readable(element))
        throw files::FileError(parGen, std::string(element) + " \"" + s.text(element) +
                                           "\" is not a device instance; the settings check refuses it");
    // The typed value as plain decimal text, used in every line and in each Keyname.
    d.instance = std::to_string(s.number(element));
    if (s.flag("BACnet_Desc_Chars_Limit"))
        d.nameLength = 32;
    return d;
}

std::string twoDigits(int v) {
    // The buffer has room for wider or negative values: 7 gives "07", while 123 prints in full and
    // is not cut.
    std::array<char, 8> b{};
    std::snprintf(b.data(), b.size(), "%02d", v);
    return b.data();
}

std::string timestamp(const LocalTime &t) {
    // Gives hh:mm:ss followed by dd/mm/ and the year. The day comes before the month, and the year
    // is not padded.
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " " +
           twoDigits(t.day) + "/" + twoDigits(t.month) + "/" + std::to_string(t.year);
}

} // namespace

int objectTypeOf(std::string_view dataType) {
    const ObjectType *type = objectTypeNamed(dataType);
    // 0 stands for any name objectTypeNamed does not know, so such rows still export, with type 0.
    return type ? type->edeType : 0;
}

LocalTime localNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm. Its year counts from 1900 and its month from 0, so both
    // are shifted into calendar form here.
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<LocalTime> parseLocalTime(std::string_view s) {
    // Exactly YYYY-MM-DD hh:mm:ss.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    // Returns -1 when any character in the span is not a digit, so "+1" or " 1" fail the range
    // test below rather than being read as 1.
    auto num = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (s[i] < '0' || s[i] > '9')
                return -1;
        return text::toIntDef(s.substr(at, n), -1);
    };
    LocalTime t{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
    // February is listed with 29 days, and the leap rule below rejects the 29th in other years.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not, 2024 is.
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.year < 0 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] ||
        (t.month == 2 && t.day == 29 && !leap) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

std::string edeFileName(std::string chosen) {
    // Takes the last four characters, or the whole name when it is shorter. So "a.CsV" is kept,
    // "data" becomes "data.csv" and "ab" becomes "ab.csv".
    std::string_view tail = std::string_view(chosen).substr(chosen.size() < 4 ? 0 : chosen.size() - 4);
    if (text::upper(tail) != ".CSV")
        chosen += ".csv";
    return chosen;
}

EdeContent edeContent(const fs::path &projectFolder, int productType, const LocalTime &now) {
    Device device = readDevice(projectFolder / "ParGen.xml", productType);
    EdeContent c;
    // The objects as the editor and the image read them, with the instance
    // numbers the device announces (the image's, not a count per type).
    SlaveTables tables(device.nameLength == 32);
    loadSlaveTables(projectFolder / "BACnet_Slave.xml", tables);
    // Counted first because write objects number on from the read ones. With 3 read rows, read
    // instances are 1 to 3 and write row 1 gets 4.
    const int readRows = grid::rowsBeforeBlank(tables.read, kDataType);
    for (bool write : {false, true}) {
        const grid::Grid &g = write ? tables.write : tables.read;
        // Rows are 1-based and stop at the first row with a blank Data Type. Rows after such a gap
        // are not exported.
        for (int r = 1, rows = grid::rowsBeforeBlank(g, kDataType); r <= rows; ++r) {
            TBACnet_EDE_Obj o;
            o.DevObjInstance = device.instance;
            // Separators are blanked before the cut to nameLength, and Description reuses the cut
            // name.
            o.ObjectName = text::left(field(g.cell(r, kMnemonic)), device.nameLength);
            o.ObjectType = std::to_string(objectTypeOf(g.cell(r, kDataType)));
            o.ObjectInstance = std::to_string(objectInstance(write, r, readRows));
            // For example, device "100", name "Temp" and instance "4" give "100_Temp_4".
            o.Keyname = device.instance + "_" + o.ObjectName + "_" + o.ObjectInstance;
            o.Description = o.ObjectName;
            o.UnitCode = field(g.cell(r, kEngUnit));
            c.objects.push_back(std::move(o));
        }
    }

    const std::string domain(shell::kMakerDomain);
    std::string hardware;
    // The hardware code appears only where the product's capabilities ask for it; otherwise
    // PROJECT_NAME reads domain, two dashes, then the folder name.
    if (shell::capabilitiesOf(productType).fieldTables.edeHardwareCode)
        if (std::optional<shell::Profile> p = shell::profileFor(productType))
            hardware = p->hardwareCode;
    std::string &out = c.text;
    auto line = [&out](const std::string &s) { out += s + "\r\n"; };
    // Header lines are padded with semicolons to the seven columns of the object lines.
    line("PROJECT_NAME; " + domain + "-" + hardware + "-" + field(files::toUtf8(projectFolder.filename())) +
         ";;;;;;");
    line("VERSION_OF_REFERENCEFILE;1.0;;;;;;");
    line("TIMESTAMP_OF_LAST_CHANGE;" + timestamp(now) + ";;;;;;");
    line("AUTHOR_OF_LAST_CHANGE;" + domain + ";;;;;;");
    line("VERSION_OF_LAYOUT;2;;;;;;");
    line("# mandatory;mandatory;mandatory;mandatory;mandatory;optional;optional;");
    line("# keyname;device obj.-instance;object-name;object-type;object-instance;description;unit-code;");
    for (const TBACnet_EDE_Obj &o : c.objects)
        line(o.Keyname + ";" + o.DevObjInstance + ";" + o.ObjectName + ";" + o.ObjectType + ";" +
             o.ObjectInstance + ";" + o.Description + ";" + o.UnitCode + ";");
    return c;
}

EdeOutcome exportEde(const fs::path &projectFolder, int productType, const fs::path &file,
                     const LocalTime &now) {
    EdeOutcome r;
    // Only files::FileError is caught; anything else thrown by the content build or the write
    // reaches the caller.
    try {
        EdeContent c = edeContent(projectFolder, productType, now);
        files::writeFileAtomic(file, c.text, files::Readers::Everyone, files::Links::Follow);
        // The count is set only after the write succeeded, so a failed export reports 0 objects.
        r.objects = int(c.objects.size());
    } catch (const files::FileError &e) {
        r.error = Message::lit("The file " + files::toUtf8(e.file()) + " cannot be written or read (" +
                               e.reason() + ")");
    }
    return r;
}

} // namespace velmoran::bacnet
