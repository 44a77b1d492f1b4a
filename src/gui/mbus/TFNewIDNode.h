#pragma once
// "New Node ID": the ID of a node pasted into the M-Bus network, checked
// against the nodes of the same addressing kind.

#include "core/mbus/network.hpp"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFNewIDNode : public QDialog {
    Q_OBJECT
public:
    explicit TFNewIDNode(AppContext &ctx, QWidget *parent = nullptr);

    /// Shows the edit of kind and waits; the accepted ID text, nullopt when cancelled.
    std::optional<std::string> Ask(mbus::NewIdKind kind, const mbus::NodeList &nodes);
    /// Checks the ID; on success the dialog closes with OK, else the error is shown.
    void Btn_OK_Click();

    QLineEdit *E_ID_Primary;
    QLineEdit *E_ID_Secondary;
    QLineEdit *E_wMBus_Add;

private:
    QLineEdit *edit() const;

    AppContext &m_ctx;
    TitlePanel *m_title;
    QLabel *L_ID_Primary;
    QLabel *L_ID_Secondary;
    QLabel *L_wMBus_Add;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
    mbus::NewIdKind m_kind = mbus::NewIdKind::Primary;
    const mbus::NodeList *m_nodes = nullptr;
};

} // namespace velmoran::gui
