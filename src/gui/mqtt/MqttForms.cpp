/*
 * Registers the MQTT step forms: three editors, each keyed by its document, and one topic-template
 * dialog that the editors share.
 */
#include "gui/mqtt/MqttForms.h"

#include "gui/app/StepForms.h"
#include "gui/mqtt/TFMQTT_Bridges.h"
#include "gui/mqtt/TFMQTT_Broker.h"
#include "gui/mqtt/TFMQTT_Set_Topic.h"
#include "gui/mqtt/TFTopicTemplate.h"

namespace velmoran::gui {

void registerMqttForms(StepForms &forms) {
    using shell::Document;
    forms.addEditor(Document::MqttBroker, [](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFMQTT_Broker(ctx, parent);
    });
    // One template dialog for every editor with template cells.
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFTopicTemplate(ctx, parent); });
    // The Set Topic editor takes the shared template dialog by reference from find, and that
    // result is dereferenced without a null check, so this factory relies on the addShared
    // registration above.
    forms.addEditor(Document::MqttSetTopic, [](AppContext &ctx, StepForms &f, QWidget *parent) {
        return new TFMQTT_Set_Topic(ctx, *f.find<TFTopicTemplate>(), parent);
    });
    forms.addEditor(Document::MqttBridges, [](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFMQTT_Bridges(ctx, parent);
    });
}

} // namespace velmoran::gui
