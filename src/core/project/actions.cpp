/*
 * Runs the project's actions: compiling the device image, preparing and writing the update's
 * parameter files, and exporting the PROFINET XML file. Each action turns a thrown
 * files::FileError or a failed result into a Message in its outcome, so callers never see the
 * exception. compileProject runs the editors' checks before it compiles under ProjectLock.
 * writeUpdateParameters takes the same lock and verifies the bin files before it writes, using the
 * request that prepareUpdate builds.
 */
#include "core/project/actions.hpp"

#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/image/manifest.hpp"
#include "core/profinet/gsdml_export.hpp"
#include "core/project/documents.hpp"
#include "core/project/lock.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"

namespace velmoran::project {

namespace fs = std::filesystem;

std::string byNameWarning(const std::string &name) {
    return "Warning: certificate or key \"" + name +
           "\" is passed to the device by name: the project's Certificates folder has no such file.";
}

// The file is shown in UTF-8 before the reason; writeFailure below builds the same text for
// writes, and the catch blocks in this file use both.
std::string readFailure(const fs::path &file, const std::string &reason) {
    return "Could not read " + files::toUtf8(file) + ": " + reason;
}

std::string writeFailure(const fs::path &file, const std::string &reason) {
    return "Could not write " + files::toUtf8(file) + ": " + reason;
}

namespace {

/// A check's failure as the compile reports it: the editor's message, then the editor and its file.
Message refusedByCheck(const DocumentFailure &failed) {
    // Only the suffix grows, so the editor's own message and its other fields reach the caller
    // unchanged, followed by a line naming the editor and the file it refuses.
    Message m = failed.message;
    m.suffix += "\nThe device image was not compiled: " + std::string(failed.type->editor) + " refuses " +
                files::toUtf8(failed.file) + ".";
    return m;
}

} // namespace

CompileOutcome compileProject(const fs::path &projectFolder, int productType) {
    CompileOutcome out;
    const shell::Capabilities &caps = shell::capabilitiesOf(productType);
    if (!caps.hasDeviceImage()) {
        out.hasImage = false;
        out.error = Message::lit("Product type " + std::to_string(productType) + " has no device image.");
        return out;
    }
    // The editors' checks come first: what they refuse never reaches bin.
    if (auto failed = checkDocuments(projectFolder, productType, &out.warnings)) {
        out.error = refusedByCheck(*failed);
        return out;
    }
    image::CompileResult r;
    try {
        // One writer at a time in the project, bin included.
        ProjectLock lock(projectFolder);
        r = image::compileDeviceImage(projectFolder, productType);
    } catch (const files::FileError &e) {
        out.error =
            Message::lit("The device image was not compiled: " + files::toUtf8(e.file()) + ": " + e.reason());
        return out;
    }
    out.ok = r.ok;
    out.error = r.error;
    // This gives a failed compile a message even when it reports none, so a caller can show error
    // whenever ok is false.
    if (!r.ok && !out.error)
        out.error = Message::lit("The device image was not compiled.");
    out.written = std::move(r.written);
    out.settings = std::move(r.parGen);
    out.byName = std::move(r.byName);
    return out;
}

update::UpdateRequest prepareUpdate(const UpdateInputs &in) {
    update::UpdateRequest rq;
    rq.productType = in.productType;
    rq.appFolder = in.appFolder;
    rq.mastersFolder = in.mastersFolder;
    rq.projectFolder = in.projectFolder;
    // The address the check accepted, without the blanks around it or its fields.
    rq.deviceAddress = checks::trimmedIPv4(in.deviceAddress);
    rq.optionIndex = in.optionIndex;
    rq.readBack = in.readBack;
    // Settings the caller passes in are used as they are; otherwise the project's parGen file is
    // read leniently. rq.parGen must be set before the next line, because bacnetVariant derives
    // the BACnet type from it.
    rq.parGen = in.settings ? *in.settings
                            : settings::readParGenLenient(shell::ProjectFiles::in(rq.projectFolder).parGen,
                                                          in.productType);
    rq.bacnetType = in.bacnetType ? *in.bacnetType : update::bacnetVariant(in.productType, *rq.parGen);
    rq.firmwareFolder = update::GetPathToTestExe();
    if (in.compiled) {
        // This is filled only when a compiled list is given, and it holds bare file names with
        // their folders stripped.
        rq.imageFiles.emplace();
        for (const auto &f : *in.compiled)
            rq.imageFiles->push_back(files::toUtf8(f.filename()));
    }
    return rq;
}

UpdateFilesOutcome writeUpdateParameters(const update::UpdateRequest &request) {
    UpdateFilesOutcome out;
    try {
        ProjectLock lock(request.projectFolder);
        // Only a whole image goes to the device: what a killed compile left half old, half new is refused.
        update::UpdatePlan plan = update::planUpdate(request);
        // The boot file's folder counts as bin; only files sent from that folder are checked, by
        // name, against the image.
        const fs::path bin = plan.bootFile.parent_path();
        std::vector<std::string> sent;
        for (const fs::path &f : update::filesSent(plan))
            if (f.parent_path() == bin)
                sent.push_back(files::toUtf8(f.filename()));
        if (auto wrong = image::verifyImage(bin, sent)) {
            out.error = Message::lit("The update files were not written: " + *wrong);
            return out;
        }
        out.plan = update::writeUpdateFiles(request);
    } catch (const files::FileError &e) {
        // Without both files the update program would send stale or no data.
        out.error = Message::lit(writeFailure(e.file(), e.reason()) + "\nThe update was not started.");
        return out;
    }
    // The boot file is reported as written only when the plan needs it; the updater file always
    // is.
    if (out.plan.needKinetis)
        out.written.push_back(out.plan.bootFile);
    out.written.push_back(out.plan.updaterFile);
    out.ok = true;
    return out;
}

GsdmlOutcome exportGsdml(const fs::path &projectFolder, int productType, const fs::path &target) {
    GsdmlOutcome out;
    profinet::GsdmlInputs inputs;
    try {
        inputs = profinet::readGsdmlInputs(shell::ProjectFiles::in(projectFolder).parGen, productType);
    } catch (const files::FileError &e) {
        // A damaged settings file would silently describe the wrong device.
        out.error =
            Message::lit(readFailure(e.file(), e.reason()) + "\n" + files::toUtf8(e.file().filename()) +
                         " could not be read: the PROFINET XML file was not written.");
        return out;
    }
    try {
        std::error_code ec;
        // An empty parent means the target is a bare file name in the current folder, so no folder
        // is created for it.
        if (!target.parent_path().empty())
            fs::create_directories(target.parent_path(), ec);
        profinet::writeGsdml(target, inputs, productType);
    } catch (const files::FileError &e) {
        out.error = Message::lit(writeFailure(e.file(), e.reason()));
        return out;
    }
    out.ok = true;
    out.written.push_back(target);
    // These fields are copied only on success, once the file is written.
    out.stationName = inputs.stationName;
    out.inputBytes = inputs.inputBytes;
    out.outputBytes = inputs.outputBytes;
    return out;
}

} // namespace velmoran::project
