/*
 * Turns the program's arguments into a StartOptions value and applies the program-wide Qt settings
 * for a run. readStartOptions scans argv from left to right, starting from the build's product
 * type, and returns early on --help or on the first usage error. setUpApplication is then called
 * with the chosen model: it sets the desktop file name and, when that model has a profile, the
 * prompts' caption.
 */
#include "gui/app/StartOptions.h"

#include "core/common/text.hpp"
#include "core/shell/profile.hpp"
#include "gui/widgets/QtPrompts.h"

#include <QGuiApplication>

#include <string_view>

namespace velmoran::gui {

StartOptions readStartOptions(int argc, const char *const *argv, int buildProductType) {
    StartOptions o;
    o.productType = buildProductType;
    // Sets BadUsage and the message, then returns a copy of o, so an early return still carries
    // everything read before the error.
    auto refuse = [&o](std::string error) {
        o.action = StartOptions::Action::BadUsage;
        o.error = std::move(error);
        return o;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help") {
            o.action = StartOptions::Action::Help;
            return o;
        }
        if (a == "--version") {
            // Read on: "--version --product-type N" names model N.
            o.action = StartOptions::Action::Version;
            continue;
        }
        if (a == "--app-dir" || a == "--product-type") {
            // A value option given last has no value: for example "--app-dir" as argv[argc-1]
            // gives i+1 == argc and is refused.
            if (i + 1 >= argc)
                return refuse("option " + std::string(a) + " needs a value");
            std::string v = argv[++i];
            if (a == "--app-dir") {
                o.appDir = v;
                continue;
            }
            int t = text::toIntDef(v, -1);
            // Both tests must pass, so a value that is not an integer, or an integer that names no
            // defined model, is refused with the text as typed.
            if (!text::isInteger(v) || !shell::isDefinedProductType(t))
                return refuse("unknown product type \"" + v + "\"");
            o.productType = t;
        } else if (a.starts_with("--")) {
            return refuse("unknown option " + std::string(a));
        }
    }
    return o;
}

void setUpApplication(int productType, QtPrompts &prompts) {
    // Lets the window system match the window to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.trevik.velmoran"));
    // When the model has no profile, the prompts keep their caption.
    if (auto p = shell::profileFor(productType))
        prompts.setCaption(QString::fromStdString(p->softwareCode));
}

} // namespace velmoran::gui
