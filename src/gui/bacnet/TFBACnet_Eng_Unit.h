#pragma once
// "Select the BACnet Engineering Unit": picks a unit number by quantity group
// instead of typing it. One instance serves the BACnet object table's
// "Eng. Unit" cells.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFBACnet_Eng_Unit : public QDialog {
    Q_OBJECT
public:
    explicit TFBACnet_Eng_Unit(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Shows the dialog modally preset with current; the number chosen on OK,
    /// nullopt on Cancel.
    std::optional<std::string> editUnit(const std::string &current);

    /// "Select Engineering Unit": the chosen group's chosen unit into E_Selected_EU.
    void Btn_Select_EU_Click();

    QListWidget *LB_Type;
    QListWidget *LB_Unit;
    QLineEdit *E_Selected_EU;
    QLabel *L_Selected_EU_Name;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadUnits(int group);
    void showUnitName();
    /// Highlights the unit of the typed number (its group loaded); false when no list holds it.
    bool highlightUnit();

    AppContext &m_ctx;
    bool m_following = false; ///< the list follows the number: its highlight does not write it back
    TitlePanel *m_title;
    QLabel *L_Type;
    QLabel *L_Selected_EU;
    QPushButton *Btn_Select_EU;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
