#pragma once
// Which model a project belongs to. The projects of every model share one
// projects folder, so a project records its model in Velmoran_Project.xml in
// its folder (written when it is created or first saved). A project without
// that record is told by its product code: a code none of the running model's
// codes means another model's project (models 4, 5, 7 and 23 share one list,
// so their codes decide nothing among them).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::project {

/// What a project says about its model. Value type.
struct ProjectModel {
    enum class Source {
        Recorded,    ///< the record names the model
        ProductCode, ///< no record; the product code decides
        Undecided,   ///< no record, and no code or one that decides nothing for the running model
    };
    Source source = Source::Undecided;
    /// Recorded: the model. ProductCode: every model whose list holds the code. Undecided: empty.
    std::vector<int> models;
    /// True when the project belongs to the given model (Undecided: it may).
    bool fits(int productType) const;
};

/// The project's model as seen by a program of runningType.
ProjectModel projectModelOf(const std::filesystem::path &projectFolder, int runningType);

/// The recorded model; nullopt when there is no record or it cannot be read.
std::optional<int> recordedModel(const std::filesystem::path &projectFolder);
/// Writes the record (atomically). Throws files::FileError.
void recordModel(const std::filesystem::path &projectFolder, int productType);
/// Records the model unless the project has a record already; errors are
/// ignored (the record is a help, the project's files are what count).
void recordModelIfMissing(const std::filesystem::path &projectFolder, int productType);

/// "model 23 (ZR48C23)".
std::string modelName(int productType);
/// "model 4, 5, 7 or 23".
std::string modelNames(const std::vector<int> &productTypes);
/// The short text the Open dialog shows beside a project name: "model 23",
/// "model 4, 5, 7 or 23", or empty when undecided.
std::string modelLabel(const ProjectModel &model);

/// Why a program of runningType refuses the project, naming both models;
/// nullopt when the project fits (or is undecided).
std::optional<std::string> otherModelRefusal(const std::filesystem::path &projectFolder, int runningType);

} // namespace velmoran::project
