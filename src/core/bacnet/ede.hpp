#pragma once
// The EDE export: the project's BACnet objects (BACnet_Slave.xml) as the
// semicolon-separated object list BACnet commissioning tools read, with the
// device instance and the name length taken from ParGen.xml.

#include "core/common/message.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::bacnet {

/// One exported object; the fields in the order of the file's columns.
struct TBACnet_EDE_Obj {
    std::string Keyname;
    std::string DevObjInstance;
    std::string ObjectName;
    std::string ObjectType;
    std::string ObjectInstance;
    std::string Description;
    std::string UnitCode;
};

/// BACnet object type number of a data type name (trimmed, any letter case); 0 for other names.
int objectTypeOf(std::string_view dataType);

/// A local date and time, as the file's time stamp shows it.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
/// The current local time.
LocalTime localNow();
/// "YYYY-MM-DD hh:mm:ss"; nullopt for any other text or an impossible date or time.
std::optional<LocalTime> parseLocalTime(std::string_view s);

/// The name the export writes to: the chosen name, with ".csv" appended unless
/// its last four characters are ".csv" in any letter case.
std::string edeFileName(std::string chosen);

/// What one export writes.
struct EdeContent {
    std::string text; ///< the whole file, every line ending in CR LF
    std::vector<TBACnet_EDE_Obj> objects;
};
/// The file for the project folder. Throws files::FileError when
/// BACnet_Slave.xml exists but cannot be read (a missing one gives the header
/// lines only; a missing ParGen.xml an empty device instance). The device
/// instance is the settings' typed value for the variant the product code
/// names; a damaged ParGen.xml or an unreadable instance throws files::FileError.
EdeContent edeContent(const std::filesystem::path &projectFolder, int productType, const LocalTime &now);

/// Result of BACnet_EDE_File: nullopt error when the file was written.
struct EdeOutcome {
    CheckResult error;
    int objects = 0;
};
/// Writes the file atomically; failures come back as the outcome's error.
EdeOutcome exportEde(const std::filesystem::path &projectFolder, int productType,
                     const std::filesystem::path &file, const LocalTime &now);

} // namespace velmoran::bacnet
