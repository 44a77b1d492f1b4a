/*
 * Implements Prompts with Qt. Messages and confirmations go through run, which builds a modal
 * QMessageBox with the shared caption and the mapped icon. List confirmation uses a dialog of its
 * own with a scrolling list. The file and folder pickers wrap the QFileDialog static calls and
 * turn the empty string of a cancelled dialog into nullopt. Every prompt is parented by parent(),
 * which tries the active modal widget, then the active window, then the fallback given at
 * construction.
 */
#include "gui/widgets/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace {
// QString::fromStdString reads the bytes as UTF-8.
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
    // Reached only for a value outside the enum, since each enumerator returns above.
    return QMessageBox::NoIcon;
}

// With byDefault left at NoButton, QMessageBox picks its own default button. exec returns the
// clicked standard button as an int.
int run(QWidget *parent, const QString &caption, Prompts::Icon icon, const std::string &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault = QMessageBox::NoButton) {
    QMessageBox box(qtIcon(icon), caption, q(text), buttons, parent);
    if (byDefault != QMessageBox::NoButton)
        box.setDefaultButton(byDefault);
    return box.exec();
}
} // namespace

// The modal widget comes first, so a prompt raised while a dialog is open is parented to that
// dialog rather than to the window beneath it.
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

// Only Yes gives true; any other result gives false.
bool QtPrompts::confirm(const std::string &text, Icon icon) {
    return run(parent(), m_caption, icon, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Same as confirm, but No is the default button, so Enter answers No.
bool QtPrompts::confirmDefaultNo(const std::string &text, Icon icon) {
    return run(parent(), m_caption, icon, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool QtPrompts::confirmList(const std::string &text, const std::vector<std::string> &items) {
    // A list may run to thousands of lines: it scrolls in a box of its own, not in a message box.
    QDialog d(parent());
    d.setObjectName("ConfirmList");
    d.setWindowTitle(m_caption);
    auto *v = new QVBoxLayout(&d);
    auto *label = new QLabel(q(text), &d);
    label->setObjectName("L_Question");
    label->setWordWrap(true);
    v->addWidget(label);
    auto *list = new QListWidget(&d);
    list->setObjectName("LB_Items");
    for (const std::string &item : items)
        list->addItem(q(item));
    list->setMinimumSize(560, 220);
    v->addWidget(list, 1);
    // Yes maps to accepted and No to rejected, so exec returns Accepted only for Yes.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &d);
    // Enter does not apply what the user may not have read.
    buttons->button(QDialogButtonBox::No)->setDefault(true);
    v->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.resize(720, 420);
    return d.exec() == QDialog::Accepted;
}

Prompts::Answer QtPrompts::askYesNoCancel(const std::string &text, Icon icon) {
    // Any result other than Yes or No, such as Escape or closing the box, maps to Cancel.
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
    // DontConfirmOverwrite makes Qt return an existing file without asking whether to replace it.
    QString f = QFileDialog::getSaveFileName(parent(), q(caption), q(dir), q(filter), nullptr,
                                             QFileDialog::DontConfirmOverwrite);
    return f.isEmpty() ? std::nullopt : std::optional<std::string>(f.toStdString());
}

std::optional<std::string> QtPrompts::pickFolder(const std::string &caption, const std::string &dir) {
    QString f = QFileDialog::getExistingDirectory(parent(), q(caption), q(dir));
    return f.isEmpty() ? std::nullopt : std::optional<std::string>(f.toStdString());
}

} // namespace velmoran::gui
