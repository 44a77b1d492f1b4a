// The wired decoder against real frames with published results: every frame
// that another decoder printed is compared fact by fact (identification,
// manufacturer, medium, record count, function, storage, tariff, subunit,
// scaled value, time points). Where this decoder deliberately differs, the
// difference is listed below with its reason; an unlisted difference fails,
// and so does a listed one that no longer occurs.

#include "mbus_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

using namespace velmoran::mbus;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Deliberate divergences: "<frame>#<record> <fact>" or "<frame> <fact>".
const std::map<std::string, std::string> &divergences() {
    static const std::map<std::string, std::string> list = {
        // Invalid BCD: nibbles A-E in error-state values are a display pattern, shown as hex digits with
        // no number; the other decoder reads them as digits and prints a number such as 13131113.
        {"ELS_Elster-F96-Plus#4 value", "invalid BCD"},
        {"ELS_Elster-F96-Plus#5 value", "invalid BCD"},
        {"abb_f95#2 value", "invalid BCD"},
        {"abb_f95#3 value", "invalid BCD"},
        // Fixed data structure (CI 0x73): the fixed header of the variable structure is read (the CI is
        // not examined), so only the identification number is comparable.
        {"manual_frame2 frame", "CI 0x73 fixed data structure"},
        {"sen_pollusonic_2 frame", "CI 0x73 fixed data structure"},
        // Type F with the invalid bit: the fields are shown as sent; the other decoder prints 1900-01-00.
        {"REL-Relay-Padpuls2#1 value", "type F invalid bit"},
        // Type F year 127 (all year bits set) is printed as sent; the other decoder makes it 2027.
        {"landis+gyr_ultraheat_t230#32 value", "type F year 127"},
        // Date VIFEs (here 0x6F "Date(/Time) of End of Last") make the value a type F date; the other
        // decoder prints the raw number scaled by the VIF.
        {"landis+gyr_ultraheat_t230#19 value", "date VIFE"},
        {"landis+gyr_ultraheat_t230#20 value", "date VIFE"},
        {"landis+gyr_ultraheat_t230#21 value", "date VIFE"},
        {"landis+gyr_ultraheat_t230#22 value", "date VIFE"},
        // VIF 0x7B without a VIFE is listed as "Reserved" with the value as read; the other decoder's
        // normalised output drops the record's body.
        {"sen_pollutherm#2 body", "VIF 0x7B without extension"},
        // Manufacturer field 0: letters outside A..Z print "?", the other decoder prints "@".
        {"electricity-meter-2 manufacturer", "manufacturer 0 prints ???"},
    };
    return list;
}

int mediumCode(const std::string &libmbusText) {
    if (libmbusText.starts_with("Warm water")) // the degree sign is stored in two encodings
        return 6;
    static const std::map<std::string, int> codes = {{"Other", 0},
                                                     {"Oil", 1},
                                                     {"Electricity", 2},
                                                     {"Gas", 3},
                                                     {"Heat: Outlet", 4},
                                                     {"Water", 7},
                                                     {"Heat Cost Allocator", 8},
                                                     {"Heat: Inlet", 12},
                                                     {"Heat / Cooling load meter", 13},
                                                     {"Bus/System", 14},
                                                     {"Cold water", 22},
                                                     {"Breaker: Electricity", 0x20}};
    auto it = codes.find(libmbusText);
    return it == codes.end() ? -1 : it->second;
}

// Factor from this decoder's quantity to the base unit the published values use.
double unitFactor(const std::string &desc) {
    struct Unit {
        const char *prefix;
        double factor;
    };
    static const Unit units[] = {
        {"Energy MWh", 1e6},
        {"Energy GJ", 1e9},
        {"Power MW", 1e6},
        {"Power GJ/h", 1e9},
        {"On Time Minutes", 60},
        {"On Time Hours", 3600},
        {"On Time Days", 86400},
        {"Operating Time Minutes", 60},
        {"Operating Time Hours", 3600},
        {"Operating Time Days", 86400},
        {"Averaging Duration Minutes", 60},
        {"Averaging Duration Hours", 3600},
        {"Averaging Duration Days", 86400},
        {"Actuality Duration Minutes", 60},
        {"Actuality Duration Hours", 3600},
        {"Actuality Duration Days", 86400},
    };
    for (const Unit &u : units)
        if (desc.rfind(u.prefix, 0) == 0)
            return u.factor;
    return 1;
}

// dd/mm/yy[ hh:mm] of this decoder against yyyy-mm-dd[Thh:mm...] of the other.
bool sameTimePoint(const std::string &ours, const std::string &theirs) {
    if (theirs.size() < 10 || ours.size() < 8)
        return false;
    const std::string date = ours.substr(0, 2) == theirs.substr(8, 2) &&
                                     ours.substr(3, 2) == theirs.substr(5, 2) &&
                                     ours.substr(6, 2) == theirs.substr(2, 2)
                                 ? "ok"
                                 : "";
    if (date.empty())
        return false;
    if (ours.size() >= 14 && theirs.size() >= 16)
        return ours.substr(9, 5) == theirs.substr(11, 5);
    return true;
}

struct Published {
    std::string id, manufacturer, medium;
    struct Record {
        std::string function, storage, tariff, device, quantity, value;
    };
    std::vector<Record> records;
};

Published readPublished(const fs::path &xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(xml.c_str(), pugi::parse_default, pugi::encoding_latin1)) << xml;
    Published p;
    auto root = doc.child("MBusData");
    auto info = root.child("SlaveInformation");
    p.id = info.child_value("Id");
    p.manufacturer = info.child_value("Manufacturer");
    p.medium = info.child_value("Medium");
    for (auto r : root.children("DataRecord")) {
        const std::string function = r.child_value("Function");
        if (function == "Manufacturer specific" || function == "More records follow")
            continue; // data after DIF 0x0F/0x1F: not a record here
        p.records.push_back({function, r.child_value("StorageNumber"),
                             r.child("Tariff") ? r.child_value("Tariff") : "0",
                             r.child("Device") ? r.child_value("Device") : "0", r.child_value("Quantity"),
                             r.child_value("Value")});
    }
    return p;
}

bool sameFunction(const std::string &ours, const std::string &theirs) {
    if (theirs == "Instantaneous value" || theirs == "Actual value")
        return ours == "Istantaneous value";
    if (theirs == "Maximum value" || theirs == "Minimum value")
        return ours == theirs;
    return theirs == "Value during error state" && ours == theirs;
}

std::optional<double> number(const std::string &s) {
    char *end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size())
        return std::nullopt;
    return d;
}

// Every difference between this decoder and the published output of one frame.
std::vector<std::string> compare(const std::string &name, const TSlave_MBus &s, const Published &p) {
    std::vector<std::string> diffs;
    auto diff = [&](const std::string &what) { diffs.push_back(name + what); };
    if (std::stoul(s.Secondary_Addresss, nullptr, 16) != std::stoul(p.id, nullptr, 16))
        diff(" identification");
    if (s.descManufacture != p.manufacturer)
        diff(" manufacturer");
    if (mediumCode(p.medium) != int(s.Medium))
        diff(" medium");
    if (s.List_Var.size() != p.records.size()) {
        diff(" records");
        return diffs;
    }
    for (std::size_t i = 0; i < p.records.size(); ++i) {
        const TVariable_MBus &v = s.List_Var[i];
        const Published::Record &r = p.records[i];
        const std::string at = "#" + std::to_string(i);
        if (r.function.empty()) {
            diff(at + " body");
            continue;
        }
        if (!sameFunction(v.FunctionFieldStr, r.function))
            diff(at + " function");
        if (std::to_string(v.storage_number) != r.storage || std::to_string(v.tarif) != r.tariff ||
            std::to_string(v.device) != r.device)
            diff(at + " storage/tariff/subunit");
        const auto theirs = number(r.value);
        if (r.quantity.rfind("Time point", 0) == 0) {
            if (!sameTimePoint(v.ValueStr, r.value))
                diff(at + " value");
        } else if (theirs && v.NumValue) {
            const double ours = double(*v.NumValue) * unitFactor(v.Desc_Type_Data);
            if (std::fabs(ours - *theirs) > 1e-6 * std::max(1.0, std::fabs(*theirs)))
                diff(at + " value");
        } else if (theirs.has_value() != v.NumValue.has_value() &&
                   v.Desc_Type_Data.find("ASCII") == std::string::npos) {
            // A text on one side only: the other decoder prints strings and hex dumps as text too.
            if (!(v.dimension == 13 && !theirs))
                diff(at + " value");
        }
    }
    return diffs;
}

} // namespace

TEST(MbusWiredCorpus, PublishedFramesDecodeToTheSameFacts) {
    MBUS_REQUIRE_CORPUS(corpus);
    const fs::path dir = corpus / "mbus" / "wired";
    std::set<std::string> found;
    int frames = 0;
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".norm.xml") || file.starts_with("err-"))
            continue;
        const std::string name = file.substr(0, file.size() - std::string(".norm.xml").size());
        SCOPED_TRACE(name);
        ++frames;
        const auto bytes = mbus_test::hex(readText(dir / (name + ".hex")));
        const WiredDecode d = decodeWiredFrame(bytes, mbus_test::options());
        ASSERT_TRUE(d.check.ok) << d.check.reason;
        const Published published = readPublished(entry.path());
        if (divergences().count(name + " frame")) {
            found.insert(name + " frame");
            EXPECT_EQ(std::stoul(d.slave.Secondary_Addresss, nullptr, 16),
                      std::stoul(published.id, nullptr, 16));
            continue;
        }
        for (const std::string &diff : compare(name, d.slave, published)) {
            if (divergences().count(diff))
                found.insert(diff);
            else
                ADD_FAILURE() << "unlisted difference: " << diff;
        }
    }
    EXPECT_EQ(frames, 52);
    for (const auto &[key, why] : divergences())
        EXPECT_TRUE(found.count(key)) << "listed divergence no longer occurs: " << key << " (" << why << ")";
}

// Frames the other decoder refuses: refused here by the frame checks, or
// decoded up to the record that cannot be read, which carries the reason.
TEST(MbusWiredCorpus, ErrorFramesAreRefusedOrFlagged) {
    MBUS_REQUIRE_CORPUS(corpus);
    struct Case {
        const char *file;
        const char *outcome; // part of the refusal, or the errored record's reason
    };
    const Case cases[] = {
        {"err-application_busy", "below the 22"},   {"err-error", "below the 22"},
        {"err-too_many_readouts", "below the 22"},  {"err-unspecified_error", "below the 22"},
        {"err-too_short_header", "below the 22"},   {"err-premature_end_of_data1", "truncated"},
        {"err-premature_end_of_dif1", "truncated"}, {"err-premature_end_of_dif2", "truncated"},
        {"err-premature_end_of_vif1", "truncated"}, {"err-premature_end_of_var_vif1", "truncated"},
        {"err-too_long_var_vif", "truncated"},      {"err-too_many_dife", "too many DIFEs"},
        {"err-too_many_vife", "too many VIFEs"},    {"unsupported-invalid_length", "below the 22"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes =
            mbus_test::hex(readText(corpus / "mbus" / "wired" / (std::string(c.file) + ".hex")));
        const WiredDecode d = decodeWiredFrame(bytes, mbus_test::options());
        if (!d.check.ok) {
            EXPECT_NE(d.check.reason.find(c.outcome), std::string::npos) << d.check.reason;
            continue;
        }
        ASSERT_FALSE(d.slave.List_Var.empty());
        const TVariable_MBus &last = d.slave.List_Var.back();
        EXPECT_TRUE(last.errata);
        EXPECT_EQ(last.sterror, c.outcome);
    }
}
