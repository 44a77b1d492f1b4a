#pragma once
// The keywords the device replaces in topics and message templates at run
// time, per product type. The template dialog lists them for the user; no
// text is checked against them.

#include <string>
#include <vector>

namespace velmoran::mqtt {

/// What the template dialog is editing (its `TopicTemplate` field).
inline constexpr int kEditingTopic = 0;
inline constexpr int kEditingTemplate = 1;
/// Which table the text belongs to (its `Pub_Sub` field).
inline constexpr int kPublish = 0;
inline constexpr int kSubscribe = 1;

/// One row of the keyword table.
struct TemplateKeyword {
    std::string keyword;  ///< "$VALUE$"
    int description = -1; ///< language-table index, -1 when literal is the description
    std::string literal;  ///< description without a language-table text
    bool operator==(const TemplateKeyword &) const = default;
};

/// The keyword table (`Laod_Keywords`) for a product type, in display order.
/// topicTemplate: kEditingTemplate or kEditingTopic; workingMode: the
/// caller's working mode; pubSub: kPublish or kSubscribe. Empty when the
/// product type or the condition has no keywords.
std::vector<TemplateKeyword> Laod_Keywords(int productType, int topicTemplate, int workingMode, int pubSub);

} // namespace velmoran::mqtt
