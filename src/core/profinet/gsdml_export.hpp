#pragma once
// The gateway's own PROFINET device description (GSDML file): the values of
// each product type, the composition of the file name, the inputs read from
// the project's communication settings and the document itself. The text is
// built line by line, not through a DOM, because engineering tools compare
// these files byte for byte: BOM, CR LF line ends, comments and the order of
// every attribute are part of the format.

#include "core/common/message.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmoran::settings {
class ParGen;
}

namespace velmoran::profinet {

/// Vendor identifier the PROFINET organisation assigned to the maker; the
/// firmware of every model reports it.
inline constexpr std::string_view kGsdmlVendorId = "0x0472";

/// What differs between the PROFINET-device models. Constant data.
struct GsdmlProduct {
    int productType;
    std::string_view fileNamePrefix; ///< fixed first part of the file name
    std::string_view deviceId;       ///< as the firmware reports it
    std::string_view productFamily;  ///< also the order number of the access point
    std::string_view dapName;        ///< text IDT_NAME_DAP1
    std::string_view dapInfo;        ///< text IDT_INFO_DAP1
    std::string_view subject;        ///< S in the module and FAP texts
};

/// Column of a product type; types without one of their own use type 23's.
const GsdmlProduct &gsdmlProduct(int productType);

// ---- file name ---------------------------------------------------------------

/// Today's date on the local clock.
std::chrono::year_month_day localToday();
/// "-YYYYMMDD.xml".
std::string gsdmlDateSuffix(std::chrono::year_month_day date);

/// Refuses a user part that could not stand inside a file name: a path
/// separator, a character no file system on the users' platforms accepts
/// (< > : " | ? *) or a control character. nullopt when it may be used.
CheckResult checkGsdmlUserPart(std::string_view userPart);

/// prefix + user part + suffix, with one "_" between prefix and user part
/// unless the user part is blank (then none) or already starts with one.
/// The user part is used as typed, blanks included.
std::string composeGsdmlFileName(std::string_view prefix, std::string_view userPart, std::string_view suffix);
/// The same with the prefix of the product type and the suffix of the date.
std::string gsdmlFileName(int productType, std::string_view userPart, std::chrono::year_month_day date);

// ---- document ----------------------------------------------------------------

/// What the description takes from the communication settings.
struct GsdmlInputs {
    int inputBytes = 1438;             ///< gateway input bytes (PROFINET_NB_IN)
    int outputBytes = 1438;            ///< gateway output bytes (PROFINET_NB_OUT)
    std::string stationName{"SERIAL"}; ///< PROFINET_NAME_STA

    bool operator==(const GsdmlInputs &) const = default;
};

/// Inputs from settings already read: a length that is missing or not a
/// number is 1438, a station name that is missing or blank is "SERIAL".
GsdmlInputs gsdmlInputs(const settings::ParGen &parGen);
/// Reads ParGen.xml (a missing file gives every default). Throws
/// files::FileError when it cannot be read, xml::ParseError when malformed.
GsdmlInputs readGsdmlInputs(const std::filesystem::path &parGenFile, int productType);

/// The whole file: UTF-8 BOM, CR LF after every line. Values are escaped so
/// that any station name gives a well-formed document; characters XML cannot
/// carry at all are left out.
std::string formatGsdml(const GsdmlInputs &inputs, int productType);
/// Writes the file atomically; throws files::FileError on failure.
void writeGsdml(const std::filesystem::path &file, const GsdmlInputs &inputs, int productType);

} // namespace velmoran::profinet
