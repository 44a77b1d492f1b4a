#pragma once
// "HTTP / REST Client Rule Headers" / "Rule Parameters": the headers or the
// query parameters of one rule in a table of 512 rows, checked on OK.

#include "core/http/client.hpp"

#include <QDialog>

#include <optional>
#include <vector>

class QPushButton;

namespace velmoran::gui {

struct AppContext;
class EditorGrid;
class TitlePanel;

class TFHTTPREST_Client_Header_Params : public QDialog {
    Q_OBJECT
public:
    TFHTTPREST_Client_Header_Params(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Shows the list modally in header (true) or parameter mode; the rows up
    /// to the first without a key on OK, nullopt on Cancel.
    std::optional<std::vector<http::THeaderParam>> edit(bool headerMode,
                                                        const std::vector<http::THeaderParam> &list);

    void Btn_OK_Click();

    bool HeaderForm = true;
    EditorGrid *ACG_HeaderParams;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;

private:
    AppContext &m_ctx;
    TitlePanel *m_title;
};

} // namespace velmoran::gui
