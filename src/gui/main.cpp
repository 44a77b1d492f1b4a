// The configurator's entry point: the main window first, then every dialog.

#include "gui/app/AppContext.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/QtPrompts.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    using namespace velmoran::gui;
    auto profile = velmoran::shell::profileFor(VELMORAN_BUILD_PRODUCT_TYPE);
    QApplication::setApplicationDisplayName(QString::fromStdString(profile->softwareCode));
    QtPrompts prompts;
    AppContext ctx(VELMORAN_BUILD_PRODUCT_TYPE, QApplication::applicationDirPath().toStdString(), prompts);
    TFVelmoranFirmWare main(ctx);
    main.createDialogs();
    main.show();
    return app.exec();
}
