#pragma once
// The rows of the communication settings editor as data: which panel holds
// each, what kind of control edits which element, and the language-table text
// of its label. The form builds itself from this table, so a new setting is
// one row here, and every label it shows comes from the language table.

#include "core/settings/pargen_panels.hpp"

#include <span>
#include <string_view>

namespace velmoran::settings {

enum class RowKind {
    Edit,        ///< one-line text
    Secret,      ///< one-line text, masked
    Check,       ///< check box; the text is the box's own
    Choice,      ///< drop-down list of the element's choices
    Address,     ///< four octet boxes; element is the prefix of elements 1..4
    Gateway,     ///< check box (element) before four octet boxes (bytes prefix)
    Certificate, ///< a file name in the Certificates folder, with pick and clear
    TextBox,     ///< multi-line text
    Heading,     ///< a sub-heading; objectName names it
    Button,      ///< a push button; objectName names it
};

struct FormRow {
    Panel panel;
    RowKind kind;
    int text;                         ///< language-table index of the label (or the box's text)
    std::string_view element = {};    ///< the element edited (a prefix for Address)
    std::string_view bytes = {};      ///< Gateway: prefix of the address elements 1..4
    std::string_view objectName = {}; ///< when the control is not named after its element
};

/// Every row in panel order, panels in the order the form creates them.
/// Constant data; any thread.
std::span<const FormRow> parGenFormRows();

/// The dialog's texts that are not rows.
namespace form_text {
inline constexpr int kNumByteOut = 401;
inline constexpr int kNumByteIn = 402;
inline constexpr int kOk = 403;
inline constexpr int kCancel = 404;
inline constexpr int kShow = 405;
inline constexpr int kEthernet0 = 410;
inline constexpr int kEthernet1 = 411;
inline constexpr int kSingleInterfaceTitle = 412;
inline constexpr int kPick = 464;
inline constexpr int kClearHint = 465;
} // namespace form_text

} // namespace velmoran::settings
