#include "gui/http/HttpForms.h"

#include "gui/app/StepForms.h"
#include "gui/http/TFHTTPREST_Client.h"
#include "gui/http/TFHTTPREST_Server.h"
#include "gui/mqtt/TFTopicTemplate.h"

namespace velmoran::gui {

void registerHttpForms(StepForms &forms) {
    using shell::Document;
    // The client's template cells use the template dialog the MQTT forms share.
    forms.addEditor(Document::HttpRestClient, [](AppContext &ctx, StepForms &f, QWidget *parent) {
        return new TFHTTPREST_Client(ctx, *f.find<TFTopicTemplate>(), parent);
    });
    forms.addEditor(Document::HttpRestServer, [](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFHTTPREST_Server(ctx, parent);
    });
}

} // namespace velmoran::gui
