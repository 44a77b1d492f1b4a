/*
 * Holds three kinds of registration in the order they arrive: form factories (with a document for
 * editors), step actions keyed by StepAction, and startup runners. createAll must run first,
 * because it records the context and parent that runStartup and run need, and it builds each form
 * and indexes editors by document. Created forms are held through QPointer, so a form destroyed
 * elsewhere reads as null.
 */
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
    // A second registration for the same action replaces the first.
    m_actions[action] = std::move(run);
}

void StepForms::addStartup(StepRunner run) {
    m_startup.push_back(std::move(run));
}

bool StepForms::runStartup() {
    // m_started makes the startup work run at most once, and nothing runs before createAll has set
    // m_ctx.
    if (m_started || !m_ctx || m_startup.empty())
        return false;
    m_started = true;
    for (const auto &run : m_startup)
        run(*m_ctx, *this);
    return true;
}

void StepForms::createAll(AppContext &ctx, QWidget *parent) {
    m_ctx = &ctx;
    m_parent = parent;
    for (const Entry &e : m_entries) {
        QDialog *form = e.make(ctx, *this, parent);
        // Stored before the next factory runs, so that a later factory's find<T>() sees this form.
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
