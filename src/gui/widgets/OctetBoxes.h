#pragma once
// The four boxes of a dotted IPv4 address: each takes a number 0 to 255, and
// a '.' typed in one moves on to the next (it is never typed), so typing a
// whole address such as 127.0.0.1 fills the four boxes.

#include <QString>

#include <optional>
#include <span>

class QLineEdit;

namespace velmoran::gui {

/// Sets up the boxes (left to right); their parent owns what this adds.
void makeOctetBoxes(std::span<QLineEdit *const, 4> boxes);

/// The dotted address the boxes hold; nullopt (and the focus on the first bad
/// box) when one is empty or outside 0..255.
std::optional<QString> octetAddress(std::span<QLineEdit *const, 4> boxes);

} // namespace velmoran::gui
