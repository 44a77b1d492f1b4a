// The configurator's entry point: the main window first, then every dialog.

#include "cli/help.hpp"
#include "core/common/files.hpp"
#include "core/shell/app_folder.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StartOptions.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/QtPrompts.h"

#include <QApplication>
#include <QProcess>

#include <iostream>

int main(int argc, char **argv) {
    using namespace velmoran;
    using namespace velmoran::gui;
    // The action is decided before any QApplication exists, so help, version and usage errors
    // print to the console without starting the GUI.
    const StartOptions args = readStartOptions(argc, argv, VELMORAN_BUILD_PRODUCT_TYPE);
    switch (args.action) {
    case StartOptions::Action::Help:
        std::cout << cli::help::guiUsage();
        return 0;
    case StartOptions::Action::Version: {
        // The version line names the profile of the requested product type, not of the build
        // default.
        auto p = shell::profileFor(args.productType);
        std::cout << p->softwareCode << " " << p->softwareVersion << " (product type " << args.productType
                  << ")\n";
        return 0;
    }
    case StartOptions::Action::BadUsage:
        std::cerr << "velmoran: " << args.error << "\n\"velmoran --help\" lists the options.\n";
        // Exit code 2 marks bad usage; help and version return 0.
        return 2;
    case StartOptions::Action::Run:
        break;
    }
    QApplication app(argc, argv);
    QtPrompts prompts;
    setUpApplication(args.productType, prompts);
    auto folder = shell::chooseAppFolder(shell::appFolderInputs(args.appDir));
    // AppContext is built from the product type, the chosen app folder, the prompts object and the
    // shipped data, so those come first.
    AppContext ctx(args.productType, folder.app, prompts, folder.shippedData);
    // Starts a fresh copy of this executable with the new product type and the same app folder,
    // then quits this one. The folder is captured by value, so the lambda needs nothing from this
    // scope later.
    ctx.restartAs = [appDir = folder.app](int productType) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                {"--product-type", QString::number(productType), "--app-dir",
                                 QString::fromStdString(files::toUtf8(appDir))});
        QCoreApplication::quit();
    };
    TFVelmoranFirmWare main(ctx);
    main.createDialogsAfterFirstPaint();
    main.show();
    // Returns the event loop's exit code, for example after restartAs has called quit.
    return app.exec();
}
