#include "gui/app/StepForms.h"

#include "gui/app/AppContext.h"

namespace velmoran::gui {

void StepForms::addShared(FormFactory make) {
    m_entries.push_back({std::nullopt, std::move(make)});
}

void StepForms::addEditor(shell::Document document, FormFactory make) {
    m_entries.push_back({document, std::move(make)});
}

void StepForms::addAction(shell::StepAction action, StepRunner run) {
    m_actions[action] = std::move(run);
}

void StepForms::createAll(AppContext &ctx, QWidget *parent) {
    m_ctx = &ctx;
    for (const Entry &e : m_entries) {
        QDialog *form = e.make(ctx, *this, parent);
        m_created.emplace_back(form);
        if (e.document)
            m_editors[*e.document] = form;
    }
}

QDialog *StepForms::editor(shell::Document document) const {
    auto it = m_editors.find(document);
    return it == m_editors.end() ? nullptr : it->second.data();
}

bool StepForms::openEditor(shell::Document document) {
    QDialog *form = editor(document);
    if (!form)
        return false;
    form->exec();
    return true;
}

bool StepForms::run(shell::StepAction action) {
    auto it = m_actions.find(action);
    if (it == m_actions.end() || !m_ctx)
        return false;
    it->second(*m_ctx, *this);
    return true;
}

} // namespace velmoran::gui
