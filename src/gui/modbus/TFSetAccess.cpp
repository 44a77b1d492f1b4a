/*
 * Edits the Modbus master's read and write request tables as two grid pages of a paged table
 * editor. The public constructor supplies the serial master's texts and width. The protected one,
 * which the TCP form also uses, takes these as arguments, builds the grids for the given master
 * and keeps the texts for Set_Lang. Set_Lang runs at construction and again through the callback
 * registered under the form name.
 */
#include "gui/modbus/TFSetAccess.h"

#include "gui/app/AppContext.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QTabWidget>

namespace velmoran::gui {

using modbus::Master;

// Headers and hints are listed in column order (column 0 is the row number).
TFSetAccess::TFSetAccess(AppContext &ctx, QWidget *parent)
    : TFSetAccess(ctx, parent, "TFSetAccess", shell::Document::ModbusMasterAccess, Master::Serial,
                  {4200,
                   4201,
                   4202,
                   4214,
                   4215,
                   {{4216, -1},
                    {4217, 4243},
                    {4218, 4244},
                    {4219, 4245},
                    {4220, 4246},
                    {4221, 4247},
                    {4222, 4248},
                    {4223, 4249},
                    {4224, 4250},
                    {4225, 4251},
                    {4226, 4252},
                    {4290, 4292},
                    {4242, 4253},
                    {4227, 4254}},
                   {{4228, -1},
                    {4229, 4255},
                    {4230, 4256},
                    {4231, 4257},
                    {4232, 4258},
                    {4233, 4259},
                    {4234, 4260},
                    {4235, 4261},
                    {4236, 4262},
                    {4237, 4263},
                    {4238, 4264},
                    {4239, 4265},
                    {4240, 4266},
                    {4291, 4293},
                    {4241, 4267}}},
                  1040) {}

// The grid order here, read first and write second, must match the page indices in Set_Lang and
// the table order that modelTables returns.
TFSetAccess::TFSetAccess(AppContext &ctx, QWidget *parent, const char *formName, shell::Document document,
                         Master master, FormTexts texts, int width)
    : PagedTableEditor(ctx, formName, document, parent, "PC_Modbus",
                       {{"ACG_Read", modbus::readGrid(master)}, {"ACG_Write", modbus::writeGrid(master)}},
                       modbus::deleteQuestionText(master), true)
    , m_texts(std::move(texts)) {
    // Only the width differs between the forms; the height stays at 337.
    resize(width, 337);
    ctx.registerLanguageWindow(formName, this, [this] { Set_Lang(); });
    // Called once here so that the texts are shown before any language change triggers the
    // registered callback.
    Set_Lang();
}

void TFSetAccess::Set_Lang() {
    setWindowTitle(m_ctx.tr(m_texts.caption));
    m_title->setSubtitle(m_ctx.tr(m_texts.subtitle));
    m_buttons->setTexts(m_ctx, m_texts.buttons);
    setPageTexts(0, m_texts.readTab, m_texts.read);
    setPageTexts(1, m_texts.writeTab, m_texts.write);
}

// Hands the editor the read and write tables of the document's AccessTables model, in the same
// order as the grids.
std::vector<grid::Grid *> TFSetAccess::modelTables() {
    auto &tables = model<modbus::AccessTables>();
    return {&tables.read, &tables.write};
}

} // namespace velmoran::gui
