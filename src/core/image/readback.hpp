#pragma once
// Reads a compiled device image back into named fields: the inverse of the
// compile, over the same record layout and bank-2 table layouts. Each field
// says which document and row it belongs to, its value as the editor shows
// it, and where it sits in the image. Content the reader does not know, or
// that contradicts the layout (a wrong checksum, a short bank file, a function
// code no editor writes, JSON that does not parse), is reported as a problem,
// never guessed into a value.
//
// Pure functions over bytes (plus one that loads a bin folder); any thread.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::image {

/// One field of the image. Value type.
struct ImageField {
    std::string document; ///< "Settings", "Modbus read", "BACnet objects", "M-Bus nodes", or a JSON file name
    int row = 0;          ///< 1.. for a table row (its place among the rows the device got); 0: none
    std::string field;    ///< the editor's name of the field (caption or element name), or a JSON member path
    std::string value;    ///< as the editor shows it
    std::string place;    ///< "bank1.bin @ 32 (32-bit)" or "network.json: interface_combination/name"

    /// "Modbus read row 3: Poll Time" — what the change list names.
    std::string label() const;
};

/// What the image holds, as read. Value type.
struct ImageReading {
    int productType = 0;
    std::vector<std::string> files;    ///< image files found, in reading order
    std::vector<ImageField> fields;    ///< in image order
    std::vector<std::string> problems; ///< "bank1.bin: ..." — content that was not read as a value
};

/// Image file contents by file name ("bank1.bin", "network.json", ...).
using ImageFiles = std::map<std::string, std::string>;

/// The files a product type's image may hold, in the compile's order.
std::vector<std::string> imageFileNames(int productType);

/// Reads the image from its files. A file the product type has that is absent
/// is a problem; files the type never writes are ignored.
ImageReading readImageFiles(const ImageFiles &files, int productType);

/// Loads the image files of a bin folder (each at most a few megabytes) and
/// reads them. A folder that does not exist reads as an image without files.
/// Throws files::FileError when a file is there but cannot be read.
ImageReading readImage(const std::filesystem::path &bin, int productType);

/// One difference between two readings. Value type.
struct FieldChange {
    std::string label;                 ///< ImageField::label(), or "Problem" for a problem line
    std::optional<std::string> before; ///< nullopt: not in the earlier image
    std::optional<std::string> after;  ///< nullopt: not in the later image
    /// "Modbus read row 3: Poll Time 1000 → 500"; "... (new) 500"; "... 1000 (gone)".
    std::string text() const;
};

/// What changes on the device going from before to after, field by field, in
/// the order of after (then what after no longer holds). Problems that differ are listed too.
std::vector<FieldChange> imageChanges(const ImageReading &before, const ImageReading &after);

} // namespace velmoran::image
