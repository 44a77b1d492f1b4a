// velmoran-cli image PROJECT [--against DIR]: reads PROJECT/bin back into
// named fields, or lists what changes on the device going from the image in
// DIR to the one in PROJECT/bin.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/image/readback.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

namespace {

namespace fs = std::filesystem;

// Each problem string becomes one element of a JSON array.
json::Value problemsJson(const std::vector<std::string> &problems) {
    json::Value a = json::Value::array();
    for (const auto &p : problems)
        a.push(p);
    return a;
}

// Exit code is 1 whenever the reading reported any problem, though every field found is still
// printed first.
int printReading(const Context &ctx, const image::ImageReading &r) {
    if (ctx.json) {
        json::Value fields = json::Value::array();
        for (const auto &f : r.fields)
            fields.push(json::Value::Object{{"document", f.document},
                                            {"row", f.row},
                                            {"field", f.field},
                                            {"value", f.value},
                                            {"place", f.place}});
        json::Value files = json::Value::array();
        for (const auto &f : r.files)
            files.push(f);
        printJson(json::Value::Object{{"product_type", r.productType},
                                      {"files", files},
                                      {"fields", fields},
                                      {"problems", problemsJson(r.problems)}});
    } else {
        // Text rows read "label = value  [place]".
        for (const auto &f : r.fields)
            std::cout << f.label() << " = " << f.value << "  [" << f.place << "]\n";
        for (const auto &p : r.problems)
            std::cout << "Problem: " << p << "\n";
    }
    return r.problems.empty() ? kOk : kDataError;
}

// Exit code is 1 when the images differ and 0 when equal, so scripts can test equality by exit
// code alone; before or after is null when a field exists on one side only.
int printChanges(const Context &ctx, const std::vector<image::FieldChange> &changes) {
    if (ctx.json) {
        json::Value list = json::Value::array();
        for (const auto &c : changes)
            list.push(json::Value::Object{{"field", c.label},
                                          {"before", c.before ? json::Value(*c.before) : json::Value::null()},
                                          {"after", c.after ? json::Value(*c.after) : json::Value::null()}});
        printJson(json::Value::Object{{"equal", changes.empty()}, {"changes", list}});
    } else if (changes.empty()) {
        std::cout << "No change on the device.\n";
    } else {
        for (const auto &c : changes)
            std::cout << c.text() << "\n";
    }
    return changes.empty() ? kOk : kDataError;
}

} // namespace

int cmdImage(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("image needs a PROJECT folder");
    fs::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    // Models without a device image are refused as usage before any file is read.
    if (!shell::capabilitiesOf(ctx.productType).hasDeviceImage())
        return usage("product type " + std::to_string(ctx.productType) + " has no device image");
    fs::path bin = project / shell::kBinFolder;
    std::optional<fs::path> against;
    if (auto dir = ctx.option("against")) {
        against = files::u8path(*dir);
        // --against must name an existing folder, checked before either image is read.
        if (!fs::is_directory(*against, ec))
            return usage("no folder " + *dir + " to compare with");
    }
    try {
        image::ImageReading now = image::readImage(bin, ctx.productType);
        // An empty PROJECT/bin is an error only when reading; with --against it is still compared.
        if (now.files.empty() && !against)
            return dataError(ctx,
                             "No device image in " + files::toUtf8(bin) + ": compile the project first.");
        if (!against)
            return printReading(ctx, now);
        // The image from DIR is passed first as the before side, PROJECT/bin second as the after
        // side.
        return printChanges(ctx, image::imageChanges(image::readImage(*against, ctx.productType), now));
    } catch (const files::FileError &e) {
        // A file that cannot be read becomes a data error with exit code 1, naming the file and
        // the reason.
        return dataError(ctx, "Could not read " + files::toUtf8(e.file()) + ": " + e.reason());
    }
}

} // namespace velmoran::cli
