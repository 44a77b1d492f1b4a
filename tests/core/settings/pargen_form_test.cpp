// The communication settings form is built from its row table: every setting
// has exactly one control, and every label is a text of the editor's section.

#include "core/settings/pargen.hpp"
#include "core/settings/pargen_form.hpp"
#include "core/shell/language.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmoran::settings {
namespace {

// Each control found in the row table is counted under its setting name. Every setting in
// allElements must end with a count of exactly one, and a name counted but never claimed by a
// setting is reported as a failure.
TEST(PargenForm, EverySettingHasOneControlAndEveryLabelItsText) {
    std::map<std::string, int> controls;
    // An address row stands for four controls, one per octet, named by the prefix plus 1 to 4. For
    // example "PROFINET_IP" counts PROFINET_IP1 to PROFINET_IP4.
    auto octets = [&](std::string_view prefix) {
        for (int i = 1; i <= 4; ++i)
            ++controls[std::string(prefix) + std::to_string(i)];
    };
    for (const FormRow &row : parGenFormRows()) {
        SCOPED_TRACE(row.text);
        EXPECT_GE(row.text, 400);
        EXPECT_LE(row.text, 964);
        EXPECT_NE(shell::LanguageTable::builtin(row.text), " ");
        switch (row.kind) {
        case RowKind::Address:
            octets(row.element);
            break;
        // A gateway row owns its own element and also the four octets named from row.bytes.
        case RowKind::Gateway:
            ++controls[std::string(row.element)];
            octets(row.bytes);
            break;
        // Headings and buttons hold no setting, but each still needs an object name.
        case RowKind::Heading:
        case RowKind::Button:
            EXPECT_TRUE(row.element.empty());
            EXPECT_FALSE(row.objectName.empty());
            break;
        default:
            ++controls[std::string(row.element)];
        }
    }
    // operator[] gives 0 for a setting no row named, so the check fails for it. Erasing each
    // setting afterwards leaves only unclaimed names for the last loop.
    for (const ElementDef &d : allElements()) {
        EXPECT_EQ(controls[std::string(d.name)], 1) << d.name;
        controls.erase(std::string(d.name));
    }
    for (const auto &[name, n] : controls)
        ADD_FAILURE() << name << " has a control but is no setting";
}

} // namespace
} // namespace velmoran::settings
