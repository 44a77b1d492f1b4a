#pragma once
// "Set Communication": the editor of the project's ParGen.xml. Two tabs of
// collapsible panels - general settings and the field side - showing only
// what the product type and the chosen product code call for.

#include "core/common/damaged.hpp"
#include "core/settings/pargen.hpp"
#include "core/settings/pargen_form.hpp"
#include "core/settings/pargen_panels.hpp"

#include <QDialog>
#include <optional>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace velmoran::gui {

struct AppContext;
class CategoryPanel;
class TitlePanel;

class TFParGen : public QDialog {
    Q_OBJECT
public:
    TFParGen(AppContext &ctx, QWidget *parent = nullptr);

    /// Reads ParGen.xml into the controls (a damaged file may be replaced by
    /// the defaults when the user agrees); false when the editor should not open.
    bool FormShow();
    /// Reads the file, then runs the dialog.
    int exec() override;

    /// Shows, orders and numbers the panels of the active tab and applies
    /// every visibility and enabling rule.
    void Show_Panels();
    /// Validates and writes the file; closes on success.
    void Btn_OK_Click();

    /// The settings as the controls hold them.
    settings::ParGen settingsFromControls() const;
    void settingsToControls(const settings::ParGen &s);

    CategoryPanel *panel(settings::Panel p) const { return m_panels.at(p); }
    /// The control of an element (line edit, check box, combo box or text box).
    QWidget *control(std::string_view element) const;
    QTabBar *tabBar() const { return CT_BusSelection; }

    /// Set by every change; nothing else reads it.
    bool Is_Change = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Every panel, then the rows of the settings form table.
    void buildPanels();
    void addFormRow(CategoryPanel *p, const settings::FormRow &row);
    CategoryPanel *addPanel(settings::Panel p, QVBoxLayout *group);

    // Rows bound to elements; each registers its control and row.
    QLineEdit *editRow(CategoryPanel *p, const QString &label, const std::string &element,
                       bool secret = false);
    QCheckBox *checkRow(CategoryPanel *p, const QString &text, const std::string &element);
    QComboBox *comboRow(CategoryPanel *p, const QString &label, const std::string &element,
                        const char *objectName = nullptr);
    /// Four octet boxes prefix1..prefix4, in the panel's "." order.
    QWidget *octetBox(CategoryPanel *p, const std::string &prefix);
    void octetRow(CategoryPanel *p, const QString &label, const std::string &prefix,
                  QLabel **labelOut = nullptr);
    /// Gateway check box in the label column, then the gateway octets.
    void gatewayRow(CategoryPanel *p, const QString &text, const std::string &flag,
                    const std::string &prefix);
    void fileRow(CategoryPanel *p, const QString &label, const std::string &element);
    void textBoxRow(CategoryPanel *p, const QString &label, const std::string &element, int lines);

    void setRowVisible(const std::string &key, bool visible);
    bool checked(const std::string &element) const;
    QComboBox *combo(const std::string &element) const;
    void changed(bool rerunPanels);
    void arrange(QVBoxLayout *group, const std::vector<settings::PanelSlot> &stack,
                 std::initializer_list<settings::Panel> all);
    /// Rows, locks and forced values from the settings' rules.
    void applyRules();
    void pickCertificate(const std::string &element);
    void generateKeys();
    void showField(const std::string &element);

    AppContext &m_ctx;
    int m_type;
    TitlePanel *m_title = nullptr;
    QLabel *m_noSettings[2] = {}; ///< general and field tab: "no settings" when no panel is shown
    QTabBar *CT_BusSelection = nullptr;
    QScrollArea *CPG_MQTT = nullptr;
    QScrollArea *CPG = nullptr;
    QVBoxLayout *m_general = nullptr;
    QVBoxLayout *m_field = nullptr;
    QPushButton *Btn_OK = nullptr;
    QPushButton *Btn_Cancel = nullptr;
    QLabel *L_Eth0 = nullptr;
    QLabel *L_Eth1 = nullptr;
    QLabel *m_ipLabel[2] = {};
    QLabel *m_maskLabel[2] = {};
    QString m_ipText[2], m_maskText[2]; ///< their texts without DHCP
    std::map<std::string, QLabel *> m_addressLabels;

    std::map<settings::Panel, CategoryPanel *> m_panels;
    std::map<std::string, QWidget *, std::less<>> m_controls;
    std::map<std::string, QWidget *> m_rows;
    /// Octet boxes of each panel in "." order.
    std::map<CategoryPanel *, std::vector<QLineEdit *>> m_octets;
    std::vector<QWidget *> m_eth1Rows;
    files::DamagedFileGuard m_guard;
    /// The settings last shown: a choice the file spells in no known way
    /// shows no entry and is saved back as written until one is chosen.
    std::optional<settings::ParGen> m_shown;
    bool m_updating = false;
};

} // namespace velmoran::gui
