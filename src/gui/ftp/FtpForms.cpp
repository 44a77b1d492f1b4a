/*
 * Registers the FTP client editor for its document. Its factory passes in the TFTopicTemplate
 * form, which an earlier registration must already have created.
 */
#include "gui/ftp/FtpForms.h"

#include "gui/app/StepForms.h"
#include "gui/ftp/TFFtp_Client.h"
#include "gui/mqtt/TFTopicTemplate.h"

namespace velmoran::gui {

void registerFtpForms(StepForms &forms) {
    forms.addEditor(shell::Document::FtpClient, [](AppContext &ctx, StepForms &f, QWidget *parent) {
        return new TFFtp_Client(ctx, *f.find<TFTopicTemplate>(), parent);
    });
}

} // namespace velmoran::gui
