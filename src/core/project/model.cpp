/*
 * Works out which product type a project folder belongs to. A readable record file decides first.
 * Failing that, the product code in the communication settings is matched against every defined
 * type's code list, and the code decides only when the match cannot be confused with a model that
 * shares codes. fits and otherModelRefusal turn the result into the text that refuses opening a
 * folder of another model.
 */
#include "core/project/model.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/profile.hpp"
#include "core/shell/project.hpp"

#include <algorithm>

namespace velmoran::project {

namespace fs = std::filesystem;

namespace {

// The list's codes are upper-cased before comparing; the caller has already trimmed and
// upper-cased code, so the match ignores case.
bool listHolds(int productType, const std::string &code) {
    const std::vector<std::string> codes = settings::productCodes(productType);
    return std::any_of(codes.begin(), codes.end(),
                       [&](const std::string &c) { return text::upper(c) == code; });
}

} // namespace

// An undecided project fits every type.
bool ProjectModel::fits(int productType) const {
    return source == Source::Undecided ||
           std::find(models.begin(), models.end(), productType) != models.end();
}

// Any exception, whether a read error or a damaged record, counts as no record, so projectModelOf
// falls back to the product code. A non-integer or undefined type counts as no record as well.
std::optional<int> recordedModel(const fs::path &projectFolder) {
    std::optional<std::string> bytes;
    try {
        bytes = files::readOrdinaryFileIn(projectFolder, shell::kModelRecordFile);
        if (!bytes)
            return std::nullopt;
        pugi::xml_document doc = xml::loadString(*bytes, projectFolder / shell::kModelRecordFile);
        std::string t = text::trim(xml::childText(xml::root(doc), "Product_Type"));
        int type = text::toIntDef(t, -1);
        if (!text::isInteger(t) || !shell::isDefinedProductType(type))
            return std::nullopt;
        return type;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void recordModel(const fs::path &projectFolder, int productType) {
    pugi::xml_document doc;
    auto profile = shell::profileFor(productType);
    pugi::xml_node root =
        xml::beginDocument(doc, "Velmoran_Project", profile ? profile->softwareVersion : "");
    xml::addText(root, "Product_Type", std::to_string(productType));
    xml::saveAtomic(doc, projectFolder / shell::kModelRecordFile);
}

// symlink_status makes a link count as present without following it. A failed write is ignored, so
// recording stays optional.
void recordModelIfMissing(const fs::path &projectFolder, int productType) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(projectFolder / shell::kModelRecordFile, ec)))
        return;
    try {
        recordModel(projectFolder, productType);
    } catch (const files::FileError &) {
    }
}

// Worked examples, with running type 5 and no sharing: holders {5} decides {5}; {7} decides {7}
// and is refused; {5,7} stays undecided; {} stays undecided. If every holder shares a code list
// with 5, the result is undecided unless the holders are just {5}.
ProjectModel projectModelOf(const fs::path &projectFolder, int runningType) {
    ProjectModel m;
    if (auto recorded = recordedModel(projectFolder)) {
        m.source = ProjectModel::Source::Recorded;
        m.models = {*recorded};
        return m;
    }
    std::optional<std::string> code = shell::readProductCode(shell::ProjectFiles::in(projectFolder).parGen, runningType);
    const std::string c = code ? text::upper(text::trim(*code)) : std::string();
    if (c.empty())
        return m;
    std::vector<int> holders;
    for (int type : shell::definedProductTypes())
        if (listHolds(type, c))
            holders.push_back(type);
    // Models that offer one list of codes cannot be told apart by it.
    const bool shared = std::all_of(holders.begin(), holders.end(),
                                    [&](int t) { return settings::shareCodeList(t, runningType); });
    const bool ours = std::find(holders.begin(), holders.end(), runningType) != holders.end();
    // A code decides only when no other model shares it; a code of no list at all is the
    // communication settings' own error, not a model.
    if (holders.empty() || (ours && holders.size() > 1) || (shared && !(ours && holders.size() == 1)))
        return m;
    m.source = ProjectModel::Source::ProductCode;
    m.models = std::move(holders);
    return m;
}

std::string modelName(int productType) {
    auto profile = shell::profileFor(productType);
    std::string name = "model " + std::to_string(productType);
    if (profile && !profile->softwareCode.empty())
        name += " (" + profile->softwareCode + ")";
    return name;
}

// For {3,4,5} the result is "model 3, 4 or 5"; for {3} it is "model 3".
std::string modelNames(const std::vector<int> &types) {
    std::string out = "model ";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i)
            out += i + 1 == types.size() ? " or " : ", ";
        out += std::to_string(types[i]);
    }
    return out;
}

std::string modelLabel(const ProjectModel &model) {
    return model.models.empty() ? std::string() : modelNames(model.models);
}

std::optional<std::string> otherModelRefusal(const fs::path &projectFolder, int runningType) {
    ProjectModel m = projectModelOf(projectFolder, runningType);
    if (m.fits(runningType))
        return std::nullopt;
    const std::string theirs = m.models.size() == 1 ? modelName(m.models[0]) : modelNames(m.models);
    const std::string why = m.source == ProjectModel::Source::Recorded
                                ? "its record " + std::string(shell::kModelRecordFile) + " says so"
                                : "its product code is one of that model's codes";
    fs::path folder = projectFolder;
    // A path with a trailing separator has an empty filename, so the parent gives the folder name:
    // "/a/proj/" becomes "proj".
    if (folder.filename().empty())
        folder = folder.parent_path();
    return "The configuration " + files::toUtf8(folder.filename()) + " belongs to " + theirs + " (" + why +
           "); this program is " + modelName(runningType) +
           ". It is not opened, compiled or changed for another model.";
}

} // namespace velmoran::project
