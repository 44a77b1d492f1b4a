// The configurator's entry point: the main window first, then every dialog.

#include "cli/help.hpp"
#include "core/shell/app_folder.hpp"
#include "gui/app/AppContext.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/QtPrompts.h"

#include <QApplication>

#include <cstring>
#include <iostream>
#include <optional>

namespace {

// --help, --version and --app-dir DIR; Qt takes its own single-dash options.
// Read before the application object exists, so help works without a display.
struct Arguments {
    std::optional<std::filesystem::path> appDir;
    std::optional<int> exitNow;
};

Arguments readArguments(int argc, char **argv) {
    using namespace velmoran;
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << cli::help::guiUsage();
            a.exitNow = 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            auto p = shell::profileFor(VELMORAN_BUILD_PRODUCT_TYPE);
            std::cout << p->softwareCode << " " << p->softwareVersion << " (product type "
                      << VELMORAN_BUILD_PRODUCT_TYPE << ")\n";
            a.exitNow = 0;
        } else if (std::strcmp(argv[i], "--app-dir") == 0) {
            if (i + 1 >= argc) {
                std::cerr << "velmoran: option --app-dir needs a value\n";
                a.exitNow = 2;
            } else {
                a.appDir = argv[++i];
            }
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            std::cerr << "velmoran: unknown option " << argv[i]
                      << "\n\"velmoran --help\" lists the options.\n";
            a.exitNow = 2;
        }
        if (a.exitNow)
            return a;
    }
    return a;
}

} // namespace

int main(int argc, char **argv) {
    Arguments args = readArguments(argc, argv);
    if (args.exitNow)
        return *args.exitNow;
    QApplication app(argc, argv);
    using namespace velmoran::gui;
    auto profile = velmoran::shell::profileFor(VELMORAN_BUILD_PRODUCT_TYPE);
    QApplication::setApplicationDisplayName(QString::fromStdString(profile->softwareCode));
    // Lets the window system match the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.trevik.velmoran"));
    QtPrompts prompts;
    auto folder = velmoran::shell::chooseAppFolder(velmoran::shell::appFolderInputs(args.appDir));
    AppContext ctx(VELMORAN_BUILD_PRODUCT_TYPE, folder.app, prompts, folder.shippedData);
    TFVelmoranFirmWare main(ctx);
    main.createDialogs();
    main.show();
    return app.exec();
}
