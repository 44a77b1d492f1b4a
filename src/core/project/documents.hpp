#pragma once
// The project's files as one registry: each document has its file name, a
// present-for-this-type test, and load / validate / write in one house shape.
// A missing file loads as the editor's defaults; a file that cannot be read
// throws files::FileError (xml::ParseError for a damaged one), which the
// editor turns into the damaged-file question; every write is atomic.
//
// The editors, `velmoran-cli check` and ProjectFiles use this table; a new
// project file is one more entry in documents.cpp.

#include "core/common/damaged.hpp"
#include "core/common/message.hpp"
#include "core/shell/capabilities.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmoran::project {

/// One loaded document. Owned by its editor (or by a check); one thread at a time.
class DocumentModel {
public:
    virtual ~DocumentModel() = default;
    /// The editor's check on OK; the first failure.
    virtual CheckResult validate() const = 0;
    /// What the editor warns about on OK without refusing it (icon Warning); the first such note.
    virtual CheckResult warning() const { return std::nullopt; }
    /// Writes the whole file atomically; throws files::FileError.
    virtual void write(const std::filesystem::path &file) const = 0;
};

/// A registered document kind. Constant data.
struct DocumentType {
    shell::Document id;
    std::string_view fileName; ///< in the project folder
    std::string_view editor;   ///< the step that edits it, as the check names it
    /// The file's content (a missing file: the defaults). Throws files::FileError.
    std::unique_ptr<DocumentModel> (*load)(const std::filesystem::path &file, int productType);
    /// The editor's defaults (no file).
    std::unique_ptr<DocumentModel> (*defaults)(int productType);
};

/// Every registered document, in the order the check runs them.
const std::vector<DocumentType> &documentTypes();
/// The registration of a document; nullptr while its editor is not built.
const DocumentType *documentType(shell::Document id);
/// File name of any project document (registered or not yet).
std::string_view fileNameOf(shell::Document id);
/// True when the product type's project has the document (protocol: the programmable unit's).
bool presentFor(shell::Document id, int productType, std::string_view protocol = {});

/// The model type a document's load gives, for editors that need it.
template <class Model> class TypedModel : public DocumentModel {
public:
    template <class... A>
    explicit TypedModel(A &&...a)
        : value(std::forward<A>(a)...) {}
    Model value;
};

/// The first document of a project whose editor's check fails.
struct DocumentFailure {
    const DocumentType *type = nullptr;
    std::filesystem::path file;
    Message message; ///< the editor's message (or why the file cannot be read)
};
/// Every registered document's check over its file in the project folder, in
/// the registry's order: what `velmoran-cli check` reports and what the
/// compile refuses. A missing file is checked as the editor's defaults; a
/// file that cannot be read fails with its reason. The warnings of the documents
/// that passed (messages that do not stop the check) go to `warnings` when given.
std::optional<DocumentFailure> checkDocuments(const std::filesystem::path &projectFolder, int productType,
                                              std::vector<DocumentFailure> *warnings = nullptr);

/// Loads with the damaged-file rule: on a file that cannot be parsed, the
/// error is returned beside the defaults so the caller can ask the user.
struct Loaded {
    std::unique_ptr<DocumentModel> model;
    std::optional<files::FileError> damaged;
};
Loaded loadOrDefaults(const DocumentType &type, const std::filesystem::path &file, int productType);

/// Saves in the house shape, holding the project's lock: a file changed on
/// disk since the guard's markLoaded is refused (files::FileError naming it);
/// a damaged file the editor started over is kept as "<name>.damaged" first,
/// then the new file is written atomically. A failure throws files::FileError
/// and leaves the old file as it was.
void save(const DocumentModel &model, const std::filesystem::path &file, files::DamagedFileGuard &guard);

} // namespace velmoran::project
