#pragma once
// "Set Template" / "Set Topic": a multi-line editor for a topic or a message
// template, with the keywords the device replaces in it. One instance serves
// every editor with template cells (topics, HTTP/REST client, FTP client).

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFTopicTemplate : public QDialog {
    Q_OBJECT
public:
    TFTopicTemplate(AppContext &ctx, QWidget *parent = nullptr);

    // Set by the caller before showing. A caller that sets only TopicTemplate
    // gets the working mode and table of the previous caller, by design.
    int TopicTemplate = 0; ///< mqtt::kEditingTemplate or mqtt::kEditingTopic
    int Working_Mode = 0;
    int Pub_Sub = 0; ///< mqtt::kPublish or mqtt::kSubscribe

    QPlainTextEdit *RE_TopicTemplate;

    /// Shows the dialog modally over text; the edited text on OK, nullopt on
    /// Cancel. Line breaks are CR LF in both, as the project files keep them.
    std::optional<std::string> editText(const std::string &text);

    /// Captions by mode, the keyword table, focus on the editor.
    void FormShow();
    /// Rebuilds the keyword table for the product type and the fields above.
    void Laod_Keywords();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void insertKeyword(int row, int column);

    AppContext &m_ctx;
    TitlePanel *m_title;
    QLabel *L_Keywords;
    QTableWidget *ACG_Keywords;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
