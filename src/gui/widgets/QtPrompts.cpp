#include "gui/widgets/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace velmoran::gui {

namespace {
QString q(const std::string &s) {
    return QString::fromStdString(s);
}

QMessageBox::Icon qtIcon(Prompts::Icon i) {
    switch (i) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

int run(QWidget *parent, const QString &caption, Prompts::Icon icon, const std::string &text,
        QMessageBox::StandardButtons buttons) {
    QMessageBox box(qtIcon(icon), caption, q(text), buttons, parent);
    return box.exec();
}
} // namespace

QWidget *QtPrompts::parent() const {
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return m_parent;
}

void QtPrompts::message(Icon icon, const std::string &text) {
    run(parent(), m_caption, icon, text, QMessageBox::Ok);
}

bool QtPrompts::confirm(const std::string &text, Icon icon) {
    return run(parent(), m_caption, icon, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

Prompts::Answer QtPrompts::askYesNoCancel(const std::string &text, Icon icon) {
    int r = run(parent(), m_caption, icon, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

std::optional<std::string> QtPrompts::openFile(const std::string &caption, const std::string &dir,
                                               const std::string &filter) {
    QString f = QFileDialog::getOpenFileName(parent(), q(caption), q(dir), q(filter));
    return f.isEmpty() ? std::nullopt : std::optional<std::string>(f.toStdString());
}

std::optional<std::string> QtPrompts::saveFile(const std::string &caption, const std::string &dir,
                                               const std::string &filter) {
    QString f = QFileDialog::getSaveFileName(parent(), q(caption), q(dir), q(filter), nullptr,
                                             QFileDialog::DontConfirmOverwrite);
    return f.isEmpty() ? std::nullopt : std::optional<std::string>(f.toStdString());
}

std::optional<std::string> QtPrompts::pickFolder(const std::string &caption, const std::string &dir) {
    QString f = QFileDialog::getExistingDirectory(parent(), q(caption), q(dir));
    return f.isEmpty() ? std::nullopt : std::optional<std::string>(f.toStdString());
}

} // namespace velmoran::gui
