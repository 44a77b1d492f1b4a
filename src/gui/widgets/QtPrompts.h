#pragma once
// Prompts shown with Qt message boxes and file dialogs.

#include "core/common/prompts.hpp"

#include <QString>

class QWidget;

namespace velmoran::gui {

/// The program's prompts; boxes are parented to the active window.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget *fallbackParent = nullptr)
        : m_parent(fallbackParent) {}
    /// The caption of the message boxes (the product's software code).
    void setCaption(const QString &caption) { m_caption = caption; }
    void message(Icon icon, const std::string &text) override;
    bool confirm(const std::string &text, Icon icon) override;
    bool confirmDefaultNo(const std::string &text, Icon icon) override;
    bool confirmList(const std::string &text, const std::vector<std::string> &items) override;
    Answer askYesNoCancel(const std::string &text, Icon icon) override;
    std::optional<std::string> openFile(const std::string &caption, const std::string &dir,
                                        const std::string &filter) override;
    std::optional<std::string> saveFile(const std::string &caption, const std::string &dir,
                                        const std::string &filter) override;
    std::optional<std::string> pickFolder(const std::string &caption, const std::string &dir) override;

private:
    QWidget *parent() const;
    QWidget *m_parent;
    QString m_caption;
};

} // namespace velmoran::gui
