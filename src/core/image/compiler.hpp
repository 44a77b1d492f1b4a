#pragma once
// Compiles a project into the device image in its bin folder: the JSON
// documents and the bank files, in the order the product type needs them.

#include "core/common/files.hpp"
#include "core/common/json.hpp"
#include "core/common/message.hpp"
#include "core/image/field_tables.hpp"
#include "core/image/record.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/project.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmoran::image {

/// State of one compilation, handed to every section.
struct CompileContext {
    int productType = 0;
    std::filesystem::path projectFolder;
    shell::ProjectFiles files;
    std::filesystem::path bin;
    settings::ParGen parGen{0}; ///< the settings read once; every section takes its typed values
    ParameterRecord record;
    /// Bank 2 content of this compilation.
    std::vector<std::uint8_t> bank2;
    /// A table section ran: bank2.bin is written, even when its table is empty.
    bool bank2Built = false;
    /// Numbers the bank-2 tables put into the record after it is filled, before its checksum.
    std::vector<RecordCount> recordCounts;
    std::vector<std::filesystem::path> written;
    /// A file a section produced, held back until every section has succeeded.
    struct Pending {
        std::string fileName;
        std::string content;
        files::Readers readers;
    };
    /// Set: writeDocument and writeBankFile only collect; nothing reaches bin
    /// unless the whole image could be built.
    bool deferWrites = false;
    std::vector<Pending> pending;
};

/// A section's result: nullopt on success, else the message to show.
using SectionResult = CheckResult;
using Section = std::function<SectionResult(CompileContext &)>;

/// One step of a product type's compilation.
struct Step {
    std::string name;
    Section run;
};

/// Steps of a product type (protocol: Select_Protocol_Name, used by type 300).
/// Empty for a type that has no device image.
std::vector<Step> compileSteps(int productType, const std::string &protocol);

/// Result of a compilation.
struct CompileResult {
    bool ok = false;
    std::optional<Message> error; ///< why it failed; none when the type has no image
    std::vector<std::filesystem::path> written;
    settings::ParGen parGen{0}; ///< the settings compiled from (read once, handed on to the update)
    /// Certificate and key names passed to the device by name: the project has no such file.
    std::vector<std::string> byName;
};

/// "Compile device image": runs the steps of the product type over the
/// project; stops at the first failing step. Every file is written
/// atomically, so a failure never leaves a truncated file.
CompileResult compileDeviceImage(const std::filesystem::path &projectFolder, int productType);

/// The certificate and key names the compile would pass by name, found by
/// building every document of the image in memory. Sections that cannot be
/// built give no names (they are the check's own errors); a Certificates folder
/// that cannot be read throws files::FileError naming it.
std::vector<std::string> certificatesPassedByName(const std::filesystem::path &projectFolder,
                                                  int productType);

/// Writes a JSON document (compact, CR LF) into bin atomically. A number
/// member that is not a number fails with a message naming document and member.
SectionResult writeDocument(CompileContext &ctx, const std::string &fileName, const json::Value &doc,
                            files::Readers readers = files::Readers::Everyone);

/// "Write bank file": the first count bytes of the buffer into bin/fileName, atomically.
SectionResult writeBankFile(CompileContext &ctx, const std::string &fileName, const std::uint8_t *data,
                            std::size_t count);

} // namespace velmoran::image
