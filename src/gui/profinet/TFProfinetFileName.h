#pragma once
// "PROFINET XML File Name": the user's part of the GSDML file name between
// the model's fixed prefix and the date, and the export that follows it.

#include "core/profinet/gsdml_export.hpp"

#include <QDialog>

#include <chrono>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFProfinetFileName : public QDialog {
    Q_OBJECT
public:
    /// The date suffix is fixed here, once: a program left running past
    /// midnight keeps the day it was started on.
    TFProfinetFileName(AppContext &ctx, QWidget *parent = nullptr,
                       std::chrono::year_month_day date = profinet::localToday());
    void Set_Lang();
    /// OK: composes Name_File_XML; stays open on a user part that cannot be
    /// part of a file name.
    void Btn_OK_Click();

    /// The composed file name, set when the dialog closes with OK.
    std::string Name_File_XML;
    const std::string &dateSuffix() const { return m_suffix; }

private:
    AppContext &m_ctx;
    std::string m_prefix;
    std::string m_suffix;
    TitlePanel *m_title;
    QLabel *L_Select;
    QLabel *L_Fixed_Prefix;
    QLabel *L_User;
    QLabel *L_Fixed_Suffix;
    QLabel *L_Prefix;
    QLineEdit *E_XML_User;
    QLabel *L_Suffix;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

/// The "PROFINET XML" step: the file-name dialog, the folder (the name picked
/// in the save dialog only selects the folder), the overwrite question, then
/// the file from the project's communication settings. Errors are shown;
/// nothing is written unless every step agrees.
void Export_Profinet_XML(AppContext &ctx, TFProfinetFileName &dialog);

} // namespace velmoran::gui
